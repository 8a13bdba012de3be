// The code page of a legacy subtitle file.
#include "Subtitles/Formats/SubtitleCodePage.h"

#include "qlib/CodePages.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using enum TTextEncoding;

struct TDetectorName {
    std::string_view Name;
    TTextEncoding Encoding;
};

// Every name the detector answers for bytes that are not valid UTF-8, and the encoding read for
// it. ISO pages whose letters a Windows page holds at the same bytes are read by that page; the
// Central-European pages are all read as Windows-1250. The detector's other names are 7-bit
// encodings ("ASCII", "HZ-GB-2312"), which are valid UTF-8 and never reach it.
constexpr TDetectorName DetectorNames[] = {
    {"UTF-8", teUtf8},
    {"WINDOWS-1250", teWindows1250},   {"ISO-8859-2", teWindows1250},   {"IBM852", teWindows1250},
    {"MAC-CENTRALEUROPE", teWindows1250}, {"ISO-8859-16", teWindows1250},
    {"WINDOWS-1251", teWindows1251},   {"KOI8-R", teKoi8R},             {"ISO-8859-5", teIso88595},
    {"IBM855", teIbm855},              {"IBM866", teIbm866},            {"MAC-CYRILLIC", teMacCyrillic},
    {"WINDOWS-1252", teWindows1252},   {"ISO-8859-1", teWindows1252},   {"ISO-8859-15", teIso885915},
    {"ISO-8859-3", teIso88593},        {"ISO-8859-4", teIso88594},      {"ISO-8859-10", teIso885910},
    {"WINDOWS-1253", teWindows1253},   {"ISO-8859-7", teIso88597},
    {"WINDOWS-1254", teWindows1254},   {"ISO-8859-9", teWindows1254},
    {"WINDOWS-1255", teWindows1255},   {"ISO-8859-8", teIso88598},
    {"WINDOWS-1256", teWindows1256},   {"ISO-8859-6", teIso88596},
    {"WINDOWS-1257", teWindows1257},   {"ISO-8859-13", teWindows1257},
    {"WINDOWS-1258", teWindows1258},   {"VISCII", teViscii},
    {"TIS-620", teTis620},             {"ISO-8859-11", teTis620},
    {"SHIFT_JIS", teShiftJis},         {"EUC-JP", teEucJp},             {"ISO-2022-JP", teIso2022Jp},
    {"GB18030", teGb18030},            {"ISO-2022-CN", teIso2022Cn},    {"BIG5", teBig5},
    {"EUC-TW", teEucTw},               {"ISO-2022-KR", teIso2022Kr},
    // Korean is read as CP949, which holds EUC-KR
    {"EUC-KR", teUhc},                 {"UHC", teUhc},
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters of the scripts the code pages hold (no Unicode tables at hand: the ranges suffice).
bool IsLetter(char32_t c)
{
    return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x52F) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x6FF);
}

// Text that is UTF-8 apart from a stray byte or two (a caption pasted from a Western file):
// valid multi-byte characters outnumber the bytes that are not UTF-8 four to one.
bool MostlyUtf8(std::string_view bytes)
{
    size_t valid = 0, invalid = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t start = i;
        bool replaced = NextCodePoint(bytes, i) == 0xFFFD && i - start == 1;
        ++(replaced ? invalid : valid);
    }
    return valid >= 4 * invalid;
}

// True when a byte reads as a Central-European letter inside a word where the other Latin page
// has a sign: "ł", "ą", "Ż", "Ľ" against "³", "¹", "¯", "¼". The detector takes short Polish and
// Czech texts for Western or Baltic ones. A byte counts when a letter stands next to it; the
// superscripts, fractions and signs "³", "¹", "¼", "¾", "¥", "¯" only between two letters ("m³"
// and "1¼" are Western, "Wrocław" is not). A line broken by "\N" starts afresh, so "\N¿Cómo" is
// Spanish. Three bytes need their own neighbours: "ż" against "¿" (Spanish opens questions with
// it, Polish writes it after letters), "Ł" against "£" (a price is followed by digits) and "ś"
// against "œ" (French never ends a word with it, Polish often does: "się", "coś").
bool HoldsCentralEuropeanLetters(std::string_view bytes, TTextEncoding other)
{
    const auto& central = *CodePageTable(teWindows1250);
    const auto& latin = *CodePageTable(other);
    auto isLetter = [&](unsigned char c) { return IsAsciiLetter(c) || (c >= 0x80 && IsLetter(central[c - 0x80])); };
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        bool special = byte == 0xBF || byte == 0xA3 || byte == 0x9C;
        if (byte < 0x80 || (!special && (!IsLetter(central[byte - 0x80]) || IsLetter(latin[byte - 0x80]))))
            continue;
        bool lineBreakBefore = i >= 2 && bytes.substr(i - 2, 2) == "\\N";
        auto previous = i > 0 && !lineBreakBefore ? static_cast<unsigned char>(bytes[i - 1]) : 0;
        auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        bool letterBefore = isLetter(previous), letterAfter = isLetter(next);
        bool found;
        switch (byte) {
        case 0xBF: found = IsAsciiLetter(previous); break;
        case 0xA3: found = letterAfter; break;
        case 0x9C: found = letterBefore && !letterAfter; break;
        case 0xB3: case 0xB9: case 0xBC: case 0xBE: case 0xA5: case 0xAF:
            found = letterBefore && letterAfter;
            break;
        default: found = letterBefore || letterAfter;
        }
        if (found)
            return true;
    }
    return false;
}

// ISO-8859-7 and Windows-1253 share the Greek letters but for "Ά" (0xB6 against 0xA2); the
// detector names the ISO page for both. Windows files show themselves by the quotes and dashes
// at 0x80..0x9F or by 0xA2.
TTextEncoding GreekPage(std::string_view bytes)
{
    bool windows = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x80 && byte <= 0x9F) || byte == 0xA2;
    });
    return windows || bytes.find('\xB6') == std::string_view::npos ? teWindows1253 : teIso88597;
}

} // namespace

TTextEncoding DetectSubtitleCodePage(std::string_view bytes)
{
    if (MostlyUtf8(bytes))
        return teUtf8;
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return teWindows1250;
    uchardet_data_end(detector.get());
    std::string name = uchardet_get_charset(detector.get());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    auto row = std::find_if(std::begin(DetectorNames), std::end(DetectorNames),
                            [&](const TDetectorName& row) { return row.Name == name; });
    if (row == std::end(DetectorNames))
        return teWindows1250;
    TTextEncoding encoding = row->Encoding == teIso88597 ? GreekPage(bytes) : row->Encoding;
    bool latin = encoding == teWindows1252 || encoding == teWindows1254 || encoding == teWindows1257;
    return latin && HoldsCentralEuropeanLetters(bytes, encoding) ? teWindows1250 : encoding;
}
