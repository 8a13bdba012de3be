// Per-line style codes of a caption.
#include "Subtitles/CaptionLine.h"

#include <cctype>

namespace {

// A non-zero result also tells callers that the letter names a style.
uint32_t FlagOfLetter(char letter)
{
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'b': return clfBold;
    case 'i': return clfItalic;
    case 'u': return clfUnderline;
    default: return 0;
    }
}

// "$" followed by hexadecimal digits, at most 32 bits of them.
bool ParseColourValue(std::string_view value, uint32_t& colour)
{
    // Needs "$" and at least six digits; longer values pass while they fit 32 bits, which is
    // checked after each digit. "$0000FF" gives 0xFF.
    if (value.size() < 7 || value[0] != '$')
        return false;
    uint64_t result = 0;
    for (char c : value.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        result = result * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        if (result > 0xFFFFFFFFull)
            return false;
    }
    colour = uint32_t(result);
    return true;
}

} // namespace

TFilmCaptionLine ParseLineMarkup(std::string_view line, TLineStyle& running)
{
    TFilmCaptionLine result;
    result.Flags = running.Flags;
    result.Colour = running.Colour;
    while (!line.empty()) {
        // Codes after a leading "/" stay in the text.
        if (line[0] == '/') {
            result.Flags |= clfItalic;
            line.remove_prefix(1);
            break;
        }
        // A leading "<b>", "<i>" or "<u>" styles only this line, not running; a closing tag for
        // any of the three letters at the line's end is taken off as well.
        if (line.size() >= 3 && line[0] == '<' && line[2] == '>' && FlagOfLetter(line[1])) {
            result.Flags |= FlagOfLetter(line[1]);
            line.remove_prefix(3);
            if (line.size() >= 4 && line[line.size() - 4] == '<' && line[line.size() - 3] == '/' &&
                FlagOfLetter(line[line.size() - 2]) && line.back() == '>')
                line.remove_suffix(4);
            continue;
        }
        if (line.size() < 4 || line[0] != '{' || line[2] != ':')
            break;
        size_t close = line.find('}', 3);
        if (close == std::string_view::npos)
            break;
        char letter = line[1];
        std::string_view value = line.substr(3, close - 3);
        // Upper-case codes also update running, so the caption's later lines inherit them.
        bool wholeCaption = std::isupper(static_cast<unsigned char>(letter));
        if (letter == 'C' || letter == 'c') {
            uint32_t colour;
            // An unreadable colour ends code parsing and leaves that code in the text.
            if (!ParseColourValue(value, colour))
                break;
            result.Colour = colour;
            if (wholeCaption)
                running.Colour = colour;
        } else if (letter == 'Y' || letter == 'y') {
            uint32_t flags = 0;
            // Letters other than b, i and u add nothing: "{y:bi}Hi" gives bold and italic with the
            // text "Hi".
            for (char c : value)
                flags |= FlagOfLetter(c);
            result.Flags |= flags;
            if (wholeCaption)
                running.Flags |= flags;
        } else if (std::string_view("FHPSfhos").find(letter) == std::string_view::npos) {
            break;
        }
        line.remove_prefix(close + 1);
    }
    result.Text = line;
    return result;
}
