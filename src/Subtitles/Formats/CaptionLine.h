// One displayed line of a caption and its style codes ("{y:i}", "<b>", "<font color>",
// "{C:$0000FF}", a leading "/"); the codes are taken out of the text and kept as flags and colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TCaptionLineFlag : uint32_t { clfBold = 1, clfItalic = 2, clfUnderline = 4 };

struct TFilmCaptionLine {
    std::string Text;
    uint32_t Flags = 0;   // TCaptionLineFlag bits
    uint32_t Colour = 0;  // 0x00BBGGRR, 0 when not given

    bool operator==(const TFilmCaptionLine&) const = default;
};

// The style a caption's next line starts with: upper-case codes ("{Y:..}", "{C:..}") and tags
// left open ("<i>" closed lines later, "<font color>") change it.
struct TLineStyle {
    uint32_t Flags = 0;
    uint32_t Colour = 0;
    uint32_t OpenTags = 0;                // TCaptionLineFlag bits of "<b>", "<i>", "<u>" still open
    std::vector<uint32_t> FontColours;  // one per open "<font>", 0 when it gave no colour
};

// Takes the style codes off the start of line and the tags ("<b>", "<i>", "<u>", "<font>" and
// their closing tags, "{\...}" override blocks) out of it wherever they stand; a line is bold,
// italic or underlined when the style is open anywhere on it, and takes the colour of the
// font open on it. running is the caption's running style, carried to the following lines.
TFilmCaptionLine ParseLineMarkup(std::string_view line, TLineStyle& running);
// The same, appending the line's text to out and returning its Flags and Colour (in that
// order), for callers that keep the lines of a caption in one string.
std::pair<uint32_t, uint32_t> AppendLineText(std::string_view line, TLineStyle& running, std::string& out);
