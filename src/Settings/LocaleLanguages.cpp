// Languages of locales, from one table of Windows primary language ids and ISO 639 codes.
#include "Settings/LocaleLanguages.h"

#include "qlib/TextTools.h"

#include <cstdlib>

namespace {

// One language's Windows primary id, ISO codes and English name; lookups take the first matching
// row.
struct TLocaleLanguage {
    uint32_t PrimaryId;    // Windows primary language id
    // FindByLocaleName never compares an empty language, so an empty code never matches.
    const char* Code2;     // ISO 639-1 (empty when the language has none)
    const char* Code3;     // ISO 639-2, terminology form
    const char* Name;      // English name
};

// Where Windows gives several languages one primary id (0x1A, 0x14, 0x2E) the first row is
// the one an id alone names.
constexpr TLocaleLanguage LocaleLanguages[] = {
    {0x01, "ar", "ara", "Arabic"},       {0x02, "bg", "bul", "Bulgarian"},
    {0x03, "ca", "cat", "Catalan"},      {0x04, "zh", "zho", "Chinese"},
    {0x05, "cs", "ces", "Czech"},        {0x06, "da", "dan", "Danish"},
    {0x07, "de", "deu", "German"},       {0x08, "el", "ell", "Greek"},
    {0x09, "en", "eng", "English"},      {0x0A, "es", "spa", "Spanish"},
    {0x0B, "fi", "fin", "Finnish"},      {0x0C, "fr", "fra", "French"},
    {0x0D, "he", "heb", "Hebrew"},       {0x0E, "hu", "hun", "Hungarian"},
    {0x0F, "is", "isl", "Icelandic"},    {0x10, "it", "ita", "Italian"},
    {0x11, "ja", "jpn", "Japanese"},     {0x12, "ko", "kor", "Korean"},
    {0x13, "nl", "nld", "Dutch"},        {0x14, "no", "nor", "Norwegian"},
    {0x14, "nb", "nob", "Norwegian Bokmal"}, {0x14, "nn", "nno", "Norwegian Nynorsk"},
    {0x15, "pl", "pol", "Polish"},       {0x16, "pt", "por", "Portuguese"},
    {0x17, "rm", "roh", "Romansh"},      {0x18, "ro", "ron", "Romanian"},
    {0x19, "ru", "rus", "Russian"},      {0x1A, "hr", "hrv", "Croatian"},
    {0x1A, "sr", "srp", "Serbian"},      {0x1A, "bs", "bos", "Bosnian"},
    {0x1B, "sk", "slk", "Slovak"},       {0x1C, "sq", "sqi", "Albanian"},
    {0x1D, "sv", "swe", "Swedish"},      {0x1E, "th", "tha", "Thai"},
    {0x1F, "tr", "tur", "Turkish"},      {0x20, "ur", "urd", "Urdu"},
    {0x21, "id", "ind", "Indonesian"},   {0x22, "uk", "ukr", "Ukrainian"},
    {0x23, "be", "bel", "Belarusian"},   {0x24, "sl", "slv", "Slovenian"},
    {0x25, "et", "est", "Estonian"},     {0x26, "lv", "lav", "Latvian"},
    {0x27, "lt", "lit", "Lithuanian"},   {0x28, "tg", "tgk", "Tajik"},
    {0x29, "fa", "fas", "Persian"},      {0x2A, "vi", "vie", "Vietnamese"},
    {0x2B, "hy", "hye", "Armenian"},     {0x2C, "az", "aze", "Azerbaijani"},
    {0x2D, "eu", "eus", "Basque"},       {0x2E, "", "hsb", "Upper Sorbian"},
    {0x2E, "", "dsb", "Lower Sorbian"},  {0x2F, "mk", "mkd", "Macedonian"},
    {0x32, "tn", "tsn", "Tswana"},       {0x34, "xh", "xho", "Xhosa"},
    {0x35, "zu", "zul", "Zulu"},         {0x36, "af", "afr", "Afrikaans"},
    {0x37, "ka", "kat", "Georgian"},     {0x38, "fo", "fao", "Faroese"},
    {0x39, "hi", "hin", "Hindi"},        {0x3A, "mt", "mlt", "Maltese"},
    {0x3C, "ga", "gle", "Irish"},        {0x3E, "ms", "msa", "Malay"},
    {0x3F, "kk", "kaz", "Kazakh"},       {0x40, "ky", "kir", "Kyrgyz"},
    {0x41, "sw", "swa", "Swahili"},      {0x42, "tk", "tuk", "Turkmen"},
    {0x43, "uz", "uzb", "Uzbek"},        {0x44, "tt", "tat", "Tatar"},
    {0x45, "bn", "ben", "Bengali"},      {0x46, "pa", "pan", "Punjabi"},
    {0x47, "gu", "guj", "Gujarati"},     {0x48, "or", "ori", "Odia"},
    {0x49, "ta", "tam", "Tamil"},        {0x4A, "te", "tel", "Telugu"},
    {0x4B, "kn", "kan", "Kannada"},      {0x4C, "ml", "mal", "Malayalam"},
    {0x4D, "as", "asm", "Assamese"},     {0x4E, "mr", "mar", "Marathi"},
    {0x4F, "sa", "san", "Sanskrit"},     {0x50, "mn", "mon", "Mongolian"},
    {0x51, "bo", "bod", "Tibetan"},      {0x52, "cy", "cym", "Welsh"},
    {0x53, "km", "khm", "Khmer"},        {0x54, "lo", "lao", "Lao"},
    {0x56, "gl", "glg", "Galician"},     {0x57, "", "kok", "Konkani"},
    {0x5A, "", "syr", "Syriac"},         {0x5B, "si", "sin", "Sinhala"},
    {0x5E, "am", "amh", "Amharic"},      {0x61, "ne", "nep", "Nepali"},
    {0x62, "fy", "fry", "Frisian"},      {0x63, "ps", "pus", "Pashto"},
    {0x65, "dv", "div", "Divehi"},       {0x6A, "yo", "yor", "Yoruba"},
    {0x6C, "", "nso", "Sesotho sa Leboa"}, {0x6E, "lb", "ltz", "Luxembourgish"},
    {0x6F, "kl", "kal", "Greenlandic"},  {0x70, "ig", "ibo", "Igbo"},
    {0x7E, "br", "bre", "Breton"},       {0x83, "co", "cos", "Corsican"},
};

// The two ids that the numeric GetLocaleLanguageName answers from the user's locale name instead
// of the table.
constexpr uint32_t UserDefaultLocale = 0x0400, SystemDefaultLocale = 0x0800;

// The language part of a locale name: "pl_PL.UTF-8@euro" -> "pl".
std::string LanguagePart(std::string_view localeName)
{
    // Without a separator find_first_of returns npos and substr keeps the whole name, so "pl"
    // stays "pl"; lower-casing makes "PL_pl" and "POSIX" comparable with the table.
    return LowerCase(localeName.substr(0, localeName.find_first_of("_.@")));
}

// "C", "POSIX" and an unset locale are the program's own language: English.
bool IsPortableLocale(std::string_view language)
{
    // The language is already lower-case here, so "c" and "posix" also cover "C" and "POSIX".
    return language.empty() || language == "c" || language == "posix";
}

const TLocaleLanguage* FindByLocaleName(std::string_view localeName)
{
    std::string language = LanguagePart(localeName);
    // Sends the portable locales to the English row, whose id is 0x09.
    if (IsPortableLocale(language))
        language = "en";
    // Either column may match, so "pl_PL.UTF-8" and "pol" both find Polish.
    for (const auto& row : LocaleLanguages)
        if (language == row.Code2 || language == row.Code3)
            return &row;
    return nullptr;
}

const TLocaleLanguage* FindByPrimaryId(uint32_t primaryId)
{
    // The first row with the id wins, so 0x1A gives Croatian and 0x14 Norwegian.
    for (const auto& row : LocaleLanguages)
        if (row.PrimaryId == primaryId)
            return &row;
    return nullptr;
}

} // namespace

std::string UserLocaleName()
{
    // An empty variable is skipped: with LC_ALL="" and LANG="de_DE.UTF-8" the result is
    // "de_DE.UTF-8".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    // "C" then resolves to English through FindByLocaleName.
    return "C";
}

std::string GetLocaleLanguageName(std::string_view localeName)
{
    const auto* row = FindByLocaleName(localeName);
    // A language the table lacks, such as "xx_YY", gives an empty name.
    return row ? row->Name : "";
}

std::string GetLocaleLanguageName(uint32_t localeId)
{
    // Checked before masking because 0x0400 & 0x3FF is 0, which no row holds.
    if (localeId == UserDefaultLocale || localeId == SystemDefaultLocale)
        return GetLocaleLanguageName(UserLocaleName());
    // Keeping the low ten bits turns a full locale id into its primary id: 0x0415 & 0x3FF is 0x15,
    // Polish; a bare primary id passes unchanged.
    const auto* row = FindByPrimaryId(localeId & 0x3FF);
    return row ? row->Name : "";
}

uint32_t LocalePrimaryLanguageId(std::string_view localeName)
{
    const auto* row = FindByLocaleName(localeName);
    // An unknown language gives 0; "C" gives 0x09.
    return row ? row->PrimaryId : 0;
}

std::string GetUserLanguageAbbreviation()
{
    const auto* row = FindByLocaleName(UserLocaleName());
    // The terminology code: "de_DE.UTF-8" gives "deu", and an unknown language gives an empty
    // string.
    return row ? row->Code3 : "";
}
