// TLanguage against real language files: listing, switching, quote rules, fallbacks to the
// built-in English texts, the shipped file's completeness, and switching under readers.
#include "Settings/BuiltInTexts.h"
#include "Settings/Languages.h"
#include "qlib/FileTools.h"
#include "qlib/TextCodec.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

namespace {

// A language file as found in the wild: Windows-1250 bytes, CR LF line ends.
std::string LegacyFile(const std::string& utf8Lines)
{
    // Each "\n" becomes "\r\n" before the text is converted from UTF-8 to Windows-1250, so "a\nb"
    // comes out as "a\r\nb" in single-byte encoding.
    std::string text;
    for (char c : utf8Lines)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return Utf8ToWindows1250(text);
}

// Language03 is empty, so the list ends there and Deutsch is unlisted although it has a section.
// The Polish header is upper case, 019 and 140 keep blanks inside quotes, 121 is a lone quote and
// 004 is empty.
const std::string SmallFile = LegacyFile(
    "[Qorva Player language file]\n"
    "Language01=English\n"
    "Language02=Polski\n"
    "Language03=\n"
    "Language04=Deutsch\n"
    "\n"
    "[POLSKI]\n"
    "151=Błąd\n"
    "019='Ustawienie '\n"
    "140=' Plik'\n"
    "121='\n"
    "004=\n"
    "\n"
    "[Deutsch]\n"
    "151=Fehler\n");

std::string ShippedFile()
{
    return std::string(QORVA_BIN_DIR) + "/" + LanguageFileBaseName;
}

// Texts the user reads: spelled right, and the cursor time in the unit the box holds (seconds).
TEST(Languages, ShippedTextsAreSpelledRightAndNameTheirUnits)
{
    TLanguage language(ShippedFile());
    struct Case {
        const char* Language;
        int Id;
        const char* Text;
    };
    // Each English case is also checked against the built-in table, so the file and the
    // compiled-in fallback must agree word for word.
    for (const Case& c : {Case{"English", 130, "Untitled"}, Case{"English", 2431, "Turn off cursor time [s]"},
                          Case{"English", 2443, "Register extensions on player start"},
                          Case{"English", 2458, "Associated extensions"},
                          Case{"Polski", 2431, "Czas do ukrycia kursora [s]"}}) {
        language.SetLanguage(c.Language);
        EXPECT_EQ(language.GetText(c.Id), c.Text) << c.Language << " " << c.Id;
        if (std::string(c.Language) == "English") {
            EXPECT_STREQ(FindBuiltInText(c.Id), c.Text) << "built in: " << c.Id;
        }
    }
}

TEST(Languages, WithoutAFileEveryTextIsTheBuiltInEnglish)
{
    TempFolder folder;
    TLanguage language(folder / "QorvaPlayer.lng");
    EXPECT_TRUE(language.ListLanguages().empty());
    EXPECT_EQ(language.GetText(151), "Error");
    // Even with no file, SetLanguage returns the requested name while every text stays the
    // built-in English. An unknown number gives an empty string.
    EXPECT_EQ(language.SetLanguage("Polski"), "Polski");
    EXPECT_EQ(language.GetText(151), "Error");
    EXPECT_EQ(language.GetText(9999), "");
    EXPECT_FALSE(FileExists(folder / "QorvaPlayer.lng")) << "reading must not create the file";
}

TEST(Languages, ListStopsAtTheFirstEmptyName)
{
    TempFolder folder;
    TLanguage language(folder.Write("a.lng", SmallFile));
    EXPECT_EQ(language.ListLanguages(), (std::vector<std::string>{"English", "Polski"}));
}

TEST(Languages, SectionAndNameMatchWithoutRegardToCase)
{
    TempFolder folder;
    std::string file = folder.Write("a.lng", SmallFile);
    // A fresh TLanguage is made for each spelling, so the lower-case try cannot reuse what the
    // first one loaded; CurrentLanguage keeps the spelling given.
    for (const char* name : {"Polski", "polski"}) {
        TLanguage language(file);
        EXPECT_FALSE(language.IsPolish());
        language.SetLanguage(name);
        EXPECT_EQ(language.CurrentLanguage(), name);
        EXPECT_TRUE(language.IsPolish());
        EXPECT_EQ(language.GetText(151), "Błąd") << name;
    }
}

TEST(Languages, QuotesKeepBlanksAndEmptyOrMissingTextsFallBackToEnglish)
{
    TempFolder folder;
    TLanguage language(folder.Write("a.lng", SmallFile));
    language.SetLanguage("Polski");
    EXPECT_EQ(language.GetText(19), "Ustawienie ");
    EXPECT_EQ(language.GetText(140), " Plik");
    EXPECT_EQ(language.GetText(121), "All files");  // a lone quote is an empty text
    EXPECT_EQ(language.GetText(4), "Load film");    // empty value
    EXPECT_EQ(language.GetText(5), "Load subtitles");  // no entry at all
    // Of the five Polish entries only 151, 019 and 140 give non-empty texts, so the missing count
    // is the built-in total minus 3. The leading zeros of 019 and 004 still match numbers 19 and
    // 4.
    EXPECT_EQ(language.MissingCount(), static_cast<int>(BuiltInTexts().size()) - 3);
}

TEST(Languages, ANameThatIsNotListedLoadsNothing)
{
    TempFolder folder;
    TLanguage language(folder.Write("a.lng", SmallFile));
    language.SetLanguage("Polski");
    language.SetLanguage("Deutsch");  // its section exists, but the list ends before it
    EXPECT_EQ(language.CurrentLanguage(), "Deutsch");
    EXPECT_EQ(language.GetText(151), "Error");
    // An unlisted name loads no texts, so nothing counts as missing and the Polish texts read
    // before no longer apply.
    EXPECT_EQ(language.MissingCount(), 0);
    EXPECT_FALSE(language.IsPolish());
}

TEST(Languages, TheCurrentNameIsNotReadAgain)
{
    TempFolder folder;
    std::string file = folder.Write("a.lng", SmallFile);
    TLanguage language(file);
    language.SetLanguage("Polski");
    // The file on disk now gives 151 a new text while the object still holds the old one.
    folder.Write("a.lng", LegacyFile("[Qorva Player language file]\nLanguage01=Polski\n[Polski]\n151=Błąd!\n"));
    // The same name by exact comparison triggers no new read, so the old text stays.
    language.SetLanguage("Polski");
    EXPECT_EQ(language.GetText(151), "Błąd");
    language.SetLanguage("polski");  // another name by exact comparison: read again
    EXPECT_EQ(language.GetText(151), "Błąd!");
}

TEST(Languages, AnotherFileUnloadsTheLanguage)
{
    TempFolder folder;
    TLanguage language(folder.Write("a.lng", SmallFile));
    language.SetLanguage("Polski");
    // Pointing to another file resets the current name to empty and the texts to the built-in
    // English, even though that file does not exist.
    language.SetLanguageFileName(folder / "missing.lng");
    EXPECT_EQ(language.CurrentLanguage(), "");
    EXPECT_EQ(language.GetText(151), "Error");
}

TEST(Languages, QuoteStripping)
{
    // A leading quote is removed, and then one trailing quote as well. So "'''" keeps only its
    // middle quote, while "abc'", which has no leading quote, is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"'  a b  '", "  a b  "}, {"'", ""}, {"''", ""}, {"'abc", "abc"},
        {"abc'", "abc'"},         {"it's", "it's"}, {"'''", "'"}, {"", ""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(StripLanguageQuotes(value), expected) << value;
}

TEST(Languages, BuiltInTableIsSortedAndKeepsItsEscapes)
{
    auto texts = BuiltInTexts();
    // Numbers must strictly increase, which also rules out duplicates.
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_LT(texts[i - 1].Number, texts[i].Number);
    EXPECT_STREQ(FindBuiltInText(2100), "\"InterVideo Audio Decoder\" Properties");
    EXPECT_STREQ(FindBuiltInText(2468), "TMP  -  h:mm:ss:Text");
    EXPECT_STREQ(FindBuiltInText(2700), "New version found %.2f. Do you want to check?");
    EXPECT_STREQ(FindBuiltInText(3000), "Skins Directory is empty or doesn't exist. Do You want to open Skins Web Page?");
    // A number with no built-in text gives nullptr, not an empty string.
    EXPECT_EQ(FindBuiltInText(703), nullptr);
}

// The printf conversions of a text, in order.
std::vector<std::string> Placeholders(const std::string& text)
{
    // A conversion is '%', optional flags from "-+ #0", width digits, an optional '.' precision,
    // then one of s d u f x X c or '%'. So "%.2f" matches whole and "%%" counts as one entry. The
    // pattern is static so it is compiled once.
    static const std::regex conversion(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?[sdufxXc%])");
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

TEST(Languages, ShippedFileTranslatesEveryText)
{
    auto bytes = ReadFileBytes(ShippedFile());
    ASSERT_TRUE(bytes) << ShippedFile();
    // Requiring bytes that are not valid UTF-8 pins the legacy encoding; a file saved as UTF-8
    // would fail here.
    EXPECT_FALSE(IsValidUtf8(*bytes)) << "the shipped file is Windows-1250";
    EXPECT_NE(bytes->find("\r\n"), std::string::npos);

    TLanguage english(ShippedFile()), polish(ShippedFile());
    EXPECT_EQ(english.ListLanguages(), (std::vector<std::string>{"English", "Polski"}));
    english.SetLanguage("English");
    polish.SetLanguage("Polski");
    EXPECT_EQ(english.MissingCount(), 0);
    EXPECT_EQ(polish.MissingCount(), 0);
    for (const auto& text : BuiltInTexts()) {
        std::string englishText = english.GetText(text.Number), polishText = polish.GetText(text.Number);
        EXPECT_FALSE(englishText.empty()) << text.Number;
        EXPECT_FALSE(polishText.empty()) << text.Number;
        // The Polish text must hold the same printf conversions in the same order as the English
        // built-in one, so the same arguments format both.
        EXPECT_EQ(Placeholders(polishText), Placeholders(text.Text)) << text.Number;
    }
    EXPECT_EQ(polish.GetText(151), "Błąd");
    EXPECT_EQ(polish.GetText(2702), "Błąd: ");
    EXPECT_EQ(english.GetText(140), " File");
}

TEST(Languages, SwitchingWhileOtherThreadsRead)
{
    TLanguage language(ShippedFile());
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> readers;
    // Two readers call GetText in a loop while the main thread switches language twelve times
    // between Polski and English. Any result other than the two translations of 151 counts as
    // wrong.
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                std::string text = language.GetText(151);
                if (text != "Error" && text != "Błąd")
                    ++wrong;
            }
        });
    for (int i = 0; i < 12; ++i)
        language.SetLanguage(i % 2 ? "English" : "Polski");
    // The readers stop only after the switching ends, and they are joined before wrong is checked,
    // so every count is in.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

// Restores the locale variables a test changes.
class LocaleEnvironment : public ::testing::Test {
protected:
    // Only the variables present at the start are recorded, then all three are unset, so each test
    // begins with none set.
    void SetUp() override
    {
        for (const char* name : Names)
            if (const char* value = std::getenv(name))
                Saved.emplace_back(name, value);
        Set("", "", "");
    }
    void TearDown() override
    {
        // Unsetting all three first means a variable that was absent at the start and set by a
        // test ends absent again; the saved values are then put back.
        Set("", "", "");
        for (const auto& [name, value] : Saved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    // An empty argument means unset, and the arguments follow the order of Names. For example,
    // Set("", "", "fr_FR.UTF-8") unsets LC_ALL and LC_MESSAGES and sets only LANG.
    static void Set(const char* all, const char* messages, const char* lang)
    {
        const char* values[] = {all, messages, lang};
        for (int i = 0; i < 3; ++i)
            *values[i] ? setenv(Names[i], values[i], 1) : unsetenv(Names[i]);
    }
    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> Saved;
};

TEST_F(LocaleEnvironment, LocaleLanguageNames)
{
    // Anything after '.' or '@' does not change the answer. A three-letter code works like a
    // two-letter one, C and POSIX count as English, and an unknown name gives an empty string.
    const std::pair<const char*, const char*> byName[] = {
        {"pl_PL.UTF-8", "Polish"}, {"pl", "Polish"}, {"pol", "Polish"}, {"de_DE@euro", "German"},
        {"en_GB.ISO-8859-1", "English"}, {"C", "English"}, {"POSIX", "English"}, {"C.UTF-8", "English"},
        {"sr_RS@latin", "Serbian"}, {"xx_YY", ""},
    };
    for (const auto& [locale, name] : byName)
        EXPECT_EQ(GetLocaleLanguageName(std::string_view(locale)), name) << locale;

    // The full id 0x0415 and 0x15 alone both give Polish, while 0 and an id with no entry give an
    // empty string.
    const std::pair<uint32_t, const char*> byId[] = {
        {0x0415, "Polish"}, {0x15, "Polish"}, {0x0409, "English"}, {0x0809, "English"},
        {0x041A, "Croatian"}, {0x0405, "Czech"}, {0, ""}, {0x3FF, ""},
    };
    for (const auto& [id, name] : byId)
        EXPECT_EQ(GetLocaleLanguageName(id), name) << std::hex << id;

    Set("", "", "fr_FR.UTF-8");
    // With only LANG set to a French locale, id 0x0400 yields French, so that id takes its answer
    // from the environment.
    EXPECT_EQ(GetLocaleLanguageName(uint32_t(0x0400)), "French");
    EXPECT_EQ(LocalePrimaryLanguageId("pl_PL.UTF-8"), 0x15u);
    EXPECT_EQ(LocalePrimaryLanguageId("xx"), 0u);
}

TEST_F(LocaleEnvironment, UserLanguageAbbreviationFollowsTheMessageLocale)
{
    EXPECT_EQ(GetUserLanguageAbbreviation(), "eng");  // nothing set: the C locale
    // Each step adds one variable, showing that LC_ALL wins over LC_MESSAGES, which wins over
    // LANG. An unknown locale gives an empty abbreviation.
    Set("", "", "de_DE.UTF-8");
    EXPECT_EQ(GetUserLanguageAbbreviation(), "deu");
    Set("", "pl_PL.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(GetUserLanguageAbbreviation(), "pol");
    Set("cs_CZ.UTF-8", "pl_PL.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(GetUserLanguageAbbreviation(), "ces");
    Set("", "", "tlh_XX");
    EXPECT_EQ(GetUserLanguageAbbreviation(), "");
}

} // namespace
