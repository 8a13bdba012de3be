// The code page of a legacy subtitle file.
#include "Subtitles/SubtitleCodePage.h"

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

// Bytes that are letters in Windows-1250 (Ś Ź ś ź Ą Ż ł ą Ľ ľ and the Czech Ť ť) but symbols
// or unassigned in the Western page: a short Polish or Czech text that the detector takes for
// Western text holds some of them, a Western text hardly ever.
bool HoldsCentralEuropeanLetters(std::string_view bytes)
{
    constexpr std::string_view Letters = "\x8D\x8F\x9D\x9F\xA5\xAF\xB3\xB9\xBC\xBE";
    return bytes.find_first_of(Letters) != std::string_view::npos;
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
        if (row.Encoding == TTextEncoding::teWindows1252 && HoldsCentralEuropeanLetters(bytes))
            break;
        return row.Encoding;
    }
    return TTextEncoding::teWindows1250;
}
