// One displayed line of a caption and the style codes that may open it ("{y:i}", "<b>",
// "{C:$0000FF}", a leading "/"); the codes are taken off the text and kept as flags and colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TCaptionLineFlag : uint32_t { clfBold = 1, clfItalic = 2, clfUnderline = 4 };

struct TFilmCaptionLine {
    std::string Text;
    uint32_t Flags = 0;   // TCaptionLineFlag bits
    uint32_t Colour = 0;  // 0x00BBGGRR, 0 when not given

    bool operator==(const TFilmCaptionLine&) const = default;
};

// The style a caption's next line starts with; upper-case codes ("{Y:..}", "{C:..}") change it.
struct TLineStyle {
    uint32_t Flags = 0;
    uint32_t Colour = 0;
};

// Takes the style codes off the start of line (and a matching closing "</x>" off its end);
// running is the caption's running style, updated by the codes that reach following lines.
TFilmCaptionLine ParseLineMarkup(std::string_view line, TLineStyle& running);
