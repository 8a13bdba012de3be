/*
 * Turns the project's text parameters into the wizard's typed settings. The small parsers for
 * colours, fonts, positions and the autorun entry share two helpers: Split, which cuts at commas
 * up to a given count of trimmed parts, and ParseInt, which allows a leading "+" and needs the
 * whole text to be a number. Read first resets every field to its default. It then takes each
 * "Config" key that is present, copies "Labels", and maps "DialogBitmaps" names to pages. BannerOf
 * falls back to DialogBitmap when a page has no banner of its own.
 */
#include "Installer/WizardSettings.h"

#include "Installer/SetupConfig.h"
#include "qlib/TextTools.h"

#include <cctype>
#include <charconv>

namespace {

// The last part takes the rest of the text, commas included, so no more than `most` parts come
// back: "a, b, c, d, e" with most 4 gives "a", "b", "c" and "d, e". Text without a comma, or empty
// text, gives one part.
std::vector<std::string> Split(const std::string& text, size_t most)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < most) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        parts.push_back(Trim(text.substr(start, comma - start)));
        start = comma + 1;
    }
    parts.push_back(Trim(text.substr(start)));
    return parts;
}

// A leading "+" is skipped by moving the start, because from_chars accepts only "-". Trailing
// characters fail because `at` must reach the end, and values beyond long long fail with
// out_of_range.
bool ParseInt(const std::string& text, long long& value, int base = 10)
{
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data() + (!text.empty() && text[0] == '+'), end, value, base);
    return error == std::errc() && at == end && !text.empty();
}

// Case and surrounding blanks are ignored, so " TRUE " counts as true; any other word, such as
// "yes", counts as false.
bool IsTrue(const std::string& value)
{
    std::string lower;
    for (char c : Trim(value))
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "1" || lower == "true";
}

} // namespace

TColourRef ParseColour(const std::string& text, TColourRef fallback)
{
    std::string trimmed = Trim(text);
    long long value = 0;
    bool ok = !trimmed.empty() && trimmed[0] == '$' ? ParseInt(trimmed.substr(1), value, 16) : ParseInt(trimmed, value);
    if (!ok || value < 0 || value > 0xFFFFFFFFLL)
        return fallback;
    // Only the low 24 bits are kept, so "$12345678" gives 0x345678 and decimal "16777216" gives 0.
    return TColourRef(value) & 0xFFFFFF;
}

TFontSpec ParseFontSpec(const std::string& text, const TFontSpec& base)
{
    if (Trim(text).empty())
        return base;
    // Only the name comes from base; size 8, colour 0 and no style come from TFontSpec's defaults.
    TFontSpec font{base.Name};
    std::vector<std::string> parts = Split(text, 4);
    // The loop stops at the first empty part, so "Arial,,255" keeps size 8 and colour 0. A spec
    // that starts with a comma keeps base's name and reads nothing else.
    for (size_t i = 0; i < parts.size() && !parts[i].empty(); ++i) {
        long long number = 0;
        if (i == 0) {
            font.Name = parts[i];
        } else if (i == 1) {
            // A size that is not an integer from 1 to 199 leaves the default 8.
            if (ParseInt(parts[i], number) && number > 0 && number < 200)
                font.Size = int(number);
        } else if (i == 2) {
            font.Colour = ParseColour(parts[i], font.Colour);
        } else {
            // The fourth part may still hold commas; any character other than B, I, U or S, in
            // either case, is ignored, so "bi" sets bold and italic.
            for (char c : parts[i])
                switch (std::toupper(static_cast<unsigned char>(c))) {
                case 'B': font.Bold = true; break;
                case 'I': font.Italic = true; break;
                case 'U': font.Underline = true; break;
                case 'S': font.StrikeOut = true; break;
                default: break;
                }
        }
    }
    return font;
}

TPosition ParsePosition(const std::string& text, TPosition fallback)
{
    // "1,2,3" splits into "1" and "2,3", which is no integer, so the fallback is returned.
    std::vector<std::string> parts = Split(text, 2);
    long long x = 0, y = 0;
    if (parts.size() != 2 || !ParseInt(parts[0], x) || !ParseInt(parts[1], y))
        return fallback;
    return {int(x), int(y)};
}

TAutoRun ParseAutoRun(const std::string& text)
{
    TAutoRun run;
    if (Trim(text).empty())
        return run;
    std::vector<std::string> parts = Split(text, 5);
    for (auto& part : parts) {
        // Only one quote is removed at each end, after Split has trimmed the blanks, so "'Run'"
        // becomes "Run".
        if (!part.empty() && part.front() == '\'')
            part.erase(0, 1);
        if (!part.empty() && part.back() == '\'')
            part.pop_back();
    }
    // Missing parts become empty strings, so "'Run', 1, 'app'" leaves Arguments and WorkDir empty.
    parts.resize(5);
    run = {parts[0], parts[1], parts[2], parts[3], parts[4]};
    return run;
}

void TWizardSettings::Read(const TParamGroups& groups)
{
    *this = TWizardSettings();
    // A missing group yields a static empty map, so later lookups find nothing instead of failing.
    auto group = [&](const char* name) -> const std::map<std::string, std::string>& {
        static const std::map<std::string, std::string> none;
        auto found = groups.find(name);
        return found == groups.end() ? none : found->second;
    };
    const auto& config = group("Config");
    // Keys are matched exactly, case included; when the key is absent the lambda returns false and
    // text keeps its earlier value.
    auto value = [&](const char* name, std::string& text) {
        auto found = config.find(name);
        if (found == config.end())
            return false;
        text = found->second;
        return true;
    };
    std::string text;
    if (value("PreInstallDialogSequence", text))
        PreInstallDialogSequence = ParsePageSequence(text);
    // A present key whose text is not "1" or "true" sets the flag to false.
    for (auto [name, field] : {std::pair{"ShowMainWindow", &ShowMainWindow}, {"ShowDialogTitle", &ShowDialogTitle},
                               {"ShowDialogSubTitle", &ShowDialogSubTitle}, {"ShowFinalDialog", &ShowFinalDialog},
                               {"StretchBanner", &StretchBanner}, {"DialogTitleShadow", &DialogTitleShadow}})
        if (value(name, text))
            *field = IsTrue(text);
    // Colour text that does not parse keeps the field's current default.
    for (auto [name, field] :
         {std::pair{"GradientTopColor", &GradientTopColor}, {"GradientBottomColor", &GradientBottomColor},
          {"DialogTitleShadowColor", &DialogTitleShadowColor}, {"DialogTitleFrontColor", &DialogTitleFrontColor},
          {"LicenseBackColor", &LicenseBackColor}, {"ReadmeBackColor", &ReadmeBackColor}})
        if (value(name, text))
            *field = ParseColour(text, *field);
    if (value("DialogFont", text))
        DialogFont = ParseFontSpec(text, DialogFont);
    // The other fonts start from the dialog font, whatever order the project lists them in.
    DialogTitleFont = {DialogFont.Name, 10, DialogFont.Colour, true};
    UninstallTitleFont = DialogSubTitleFont = DialogFont;
    // Any non-blank value starts over from size 8, colour 0 and no style, keeping only the dialog
    // font's name, so "DialogTitleFont=Arial" is no longer 10-point or bold.
    for (auto [name, field] : {std::pair{"DialogTitleFont", &DialogTitleFont},
                               {"UninstallTitleFont", &UninstallTitleFont},
                               {"DialogSubTitleFont", &DialogSubTitleFont}})
        if (value(name, text))
            *field = ParseFontSpec(text, *field);
    for (auto [name, field] : {std::pair{"DialogPosition", &DialogPosition}, {"TitlePosition", &TitlePosition},
                               {"DialogSubTitlePosition", &DialogSubTitlePosition}})
        if (value(name, text))
            *field = ParsePosition(text, *field);
    if (value("DialogBitmap", text))
        DialogBitmap = Trim(text);
    if (value("BackgroundBitmap", text))
        BackgroundBitmap = Trim(text);
    if (value("AutoRun1", text))
        AutoRun1 = ParseAutoRun(text);
    Labels = group("Labels");
    // PageByName raises for an unknown name, which ends Read with the earlier fields already set.
    // When two names trim to the same page, the later one in the map's sorted order wins.
    for (const auto& [page, bitmap] : group("DialogBitmaps"))
        DialogBitmaps[PageByName(Trim(page))] = Trim(bitmap);
}

std::string TWizardSettings::BannerOf(TWizardPage page) const
{
    auto found = DialogBitmaps.find(page);
    // An entry whose banner is empty also falls back to DialogBitmap.
    return found != DialogBitmaps.end() && !found->second.empty() ? found->second : DialogBitmap;
}
