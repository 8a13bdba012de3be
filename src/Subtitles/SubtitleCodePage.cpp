// The code page of a legacy subtitle file.
#include "Subtitles/SubtitleCodePage.h"

#include "qlib/CodePages.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

struct TDetectorName {
    std::string_view Name;
    TTextEncoding Encoding;
};

// What the detector may name, and the code page read for it. ISO pages are read by the
// Windows page that contains all their letters at the same bytes. Everything else, the
// Central-European pages included, stays Windows-1250.
constexpr TDetectorName DetectorNames[] = {
    {"WINDOWS-1251", TTextEncoding::teWindows1251}, {"KOI8-R", TTextEncoding::teKoi8R},
    {"WINDOWS-1252", TTextEncoding::teWindows1252}, {"ISO-8859-1", TTextEncoding::teWindows1252},
    {"WINDOWS-1253", TTextEncoding::teWindows1253}, {"WINDOWS-1254", TTextEncoding::teWindows1254},
    {"ISO-8859-9", TTextEncoding::teWindows1254},   {"WINDOWS-1255", TTextEncoding::teWindows1255},
    {"WINDOWS-1256", TTextEncoding::teWindows1256}, {"WINDOWS-1257", TTextEncoding::teWindows1257},
    {"ISO-8859-13", TTextEncoding::teWindows1257},
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters of the scripts the code pages hold (no Unicode tables at hand: the ranges suffice).
bool IsLetter(char32_t c)
{
    return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x52F) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x6FF);
}

// True when a byte reads as a Central-European letter where the other Latin page has a sign:
// "ł", "ą", "Ż", "Ľ" against "³", "¹", "¯", "¼". The detector takes short Polish and Czech texts
// for Western or Baltic ones; real Western text hardly holds such signs. Three bytes need
// their neighbours: "ż" against "¿" (Spanish opens questions with it, Polish writes it after
// letters), "Ł" against "£" (a price is followed by digits) and "ś" against "œ" (French never
// ends a word with it, Polish often does: "się", "coś").
bool HoldsCentralEuropeanLetters(std::string_view bytes, TTextEncoding other)
{
    const auto& central = *CodePageTable(TTextEncoding::teWindows1250);
    const auto& latin = *CodePageTable(other);
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80)
            continue;
        auto previous = i > 0 ? static_cast<unsigned char>(bytes[i - 1]) : 0;
        auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        bool letterFollows = IsAsciiLetter(next) || next >= 0x80;
        bool found;
        switch (byte) {
        case 0xBF: found = IsAsciiLetter(previous); break;
        case 0xA3: found = letterFollows; break;
        case 0x9C: found = !letterFollows; break;
        default: found = IsLetter(central[byte - 0x80]) && !IsLetter(latin[byte - 0x80]);
        }
        if (found)
            return true;
    }
    return false;
}

} // namespace

TTextEncoding DetectSubtitleCodePage(std::string_view bytes)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return TTextEncoding::teWindows1250;
    uchardet_data_end(detector.get());
    std::string name = uchardet_get_charset(detector.get());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const auto& row : DetectorNames) {
        if (row.Name != name)
            continue;
        bool latin = row.Encoding == TTextEncoding::teWindows1252 || row.Encoding == TTextEncoding::teWindows1254 ||
                     row.Encoding == TTextEncoding::teWindows1257;
        if (latin && HoldsCentralEuropeanLetters(bytes, row.Encoding))
            break;
        return row.Encoding;
    }
    return TTextEncoding::teWindows1250;
}
