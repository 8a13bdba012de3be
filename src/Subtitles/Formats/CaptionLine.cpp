// Per-line style codes of a caption.
#include "Subtitles/Formats/CaptionLine.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace {

// A non-zero result doubles as the test that a letter names a style.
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
    // Needs "$" and at least six hex digits; more are allowed while the value fits 32 bits,
    // checked after each digit so the 64-bit sum cannot overflow.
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

// "<b>", "<i>", "<u>" (either case) or their closing tags at the start of text: the flag and
// the tag's length, 0 when there is none.
size_t StyleTag(std::string_view text, uint32_t& flag, bool& closing)
{
    // closing is set from the slash alone, even when the tag turns out unknown and 0 is returned.
    // "</i>" gives italic, closing and length 4; "<x>" gives 0.
    closing = text.size() >= 4 && text[1] == '/';
    size_t letter = closing ? 2 : 1;
    if (text.size() < letter + 2 || text[0] != '<' || text[letter + 1] != '>')
        return 0;
    flag = FlagOfLetter(text[letter]);
    return flag ? letter + 2 : 0;
}

// An HTML colour as 0x00BBGGRR: "#RRGGBB", "#RGB" or one of the common names; 0 when unknown.
uint32_t HtmlColour(std::string_view value)
{
    // The table is 0xRRGGBB like the hex forms; the swap at the end turns both into 0x00BBGGRR.
    static constexpr std::pair<std::string_view, uint32_t> Names[] = {
        {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"lime", 0x00FF00},    {"green", 0x008000}, {"blue", 0x0000FF},
        {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},  {"aqua", 0x00FFFF},    {"magenta", 0xFF00FF},
        {"fuchsia", 0xFF00FF}, {"gray", 0x808080}, {"grey", 0x808080},    {"silver", 0xC0C0C0},
        {"orange", 0xFFA500}, {"purple", 0x800080}, {"maroon", 0x800000}, {"navy", 0x000080},
        {"olive", 0x808000}, {"teal", 0x008080},
    };
    uint32_t rgb = 0;
    bool found = false;
    if (value.starts_with('#'))
        value.remove_prefix(1);
    // The "#" is optional. In the three-digit form each digit is multiplied by 17, so "#f80" gives
    // 0xFF8800, which becomes 0x0088FF after the swap.
    if ((value.size() == 6 || value.size() == 3) &&
        std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        for (char c : value) {
            uint32_t digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            rgb = value.size() == 6 ? rgb * 16 + digit : rgb * 256 + digit * 17;
        }
        found = true;
    }
    // Names are tried only when the value was not hex, and only a name of exactly the value's
    // length can match.
    for (const auto& [name, colour] : Names)
        if (!found && value.size() == name.size() && StartsWithNoCase(value, name)) {
            rgb = colour;
            found = true;
        }
    return (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The colour of a "<font ...>" tag (its other attributes are dropped); 0 when it gives none.
uint32_t FontTagColour(std::string_view tag)
{
    // i + 5 < size leaves at least one character after "color". A "color" not followed by "=" is
    // passed over, and the first one that is followed by it decides. For <font face="x"
    // color='#ff0000'> the result is 0x0000FF.
    for (size_t i = 0; i + 5 < tag.size(); ++i) {
        if (!StartsWithNoCase(tag.substr(i), "color"))
            continue;
        std::string_view rest = tag.substr(i + 5);
        size_t equals = rest.find_first_not_of(" \t");
        if (equals == std::string_view::npos || rest[equals] != '=')
            continue;
        rest = rest.substr(equals + 1);
        // When only blanks remain, min keeps remove_prefix within the view and the value is empty.
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        char quote = !rest.empty() && (rest[0] == '"' || rest[0] == '\'') ? rest[0] : 0;
        if (quote)
            rest.remove_prefix(1);
        // A quoted value ends at the same quote; an unquoted one ends at a blank, a tab, ">" or
        // the end of the tag.
        return HtmlColour(rest.substr(0, rest.find_first_of(quote ? std::string_view(&quote, 1) : " \t>")));
    }
    return 0;
}

uint32_t OpenFontColour(const TLineStyle& running)
{
    // Searches from the most recently opened font outward, so an uncoloured inner font leaves the
    // outer colour in force.
    for (auto colour = running.FontColours.rbegin(); colour != running.FontColours.rend(); ++colour)
        if (*colour)
            return *colour;
    return 0;
}

// Takes the tags out of text wherever they stand, recording the styles they open on result
// and carrying those left open in running.
size_t FindTagStart(std::string_view text, size_t from)
{
    while (from < text.size() && text[from] != '<' && text[from] != '{')
        ++from;
    return from;
}

void RemoveTags(std::string_view text, TFilmCaptionLine& result, TLineStyle& running, std::string& out)
{
    // A colour already open from earlier lines keeps this line's colour. Otherwise the first
    // coloured font opened on the line sets it, and later ones do not.
    bool fontColoured = OpenFontColour(running) != 0;
    // The next ">" and "}" at or after a position, each found again only once passed: a line of
    // unclosed brackets is read in one pass.
    size_t angleClose = text.find('>'), braceClose = text.find('}');
    auto closeAfter = [&](size_t& cached, char close, size_t from) {
        if (cached != std::string_view::npos && cached < from)
            cached = text.find(close, from);
        return cached;
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t special = FindTagStart(text, i);
        out.append(text.substr(i, special - i));
        i = special;
        if (i == text.size())
            break;
        std::string_view rest = text.substr(i);
        uint32_t flag;
        bool closing;
        if (size_t length = StyleTag(rest, flag, closing)) {
            // A closing tag only stops the carry to later lines. The line keeps any flag already
            // set, because the style was open somewhere on it.
            if (closing) {
                running.OpenTags &= ~flag;
            } else {
                running.OpenTags |= flag;
                result.Flags |= flag;
            }
            i += length;
            continue;
        }
        size_t close = rest[0] == '<' ? closeAfter(angleClose, '>', i) : closeAfter(braceClose, '}', i);
        if (close != std::string_view::npos) {
            close -= i;
            if (rest.starts_with("{\\")) {
                i += close + 1;
                continue;
            }
            if (StartsWithNoCase(rest, "</font>")) {
                if (!running.FontColours.empty())
                    running.FontColours.pop_back();
                i += close + 1;
                continue;
            }
            // A closer found after "<font" guarantees that rest[5] exists. A font without a colour
            // still pushes 0, so its "</font>" pops the matching entry.
            if (StartsWithNoCase(rest, "<font") && (rest[5] == ' ' || rest[5] == '>' || rest[5] == '\t')) {
                uint32_t colour = FontTagColour(rest.substr(0, close));
                running.FontColours.push_back(colour);
                if (colour && !fontColoured) {
                    result.Colour = colour;
                    fontColoured = true;
                }
                i += close + 1;
                continue;
            }
        }
        // Any other bracket, closed or not, is kept: only its first character is copied here, and
        // what follows is read as text on the next pass.
        out += text[i++];
    }
}

} // namespace

TFilmCaptionLine ParseLineMarkup(std::string_view line, TLineStyle& running)
{
    TFilmCaptionLine result;
    std::tie(result.Flags, result.Colour) = AppendLineText(line, running, result.Text);
    return result;
}

std::pair<uint32_t, uint32_t> AppendLineText(std::string_view line, TLineStyle& running, std::string& out)
{
    TFilmCaptionLine result;  // its Text stays empty: the text goes to out
    // Starts from style tags left open on earlier lines as well as the running flags set by codes.
    result.Flags = running.Flags | running.OpenTags;
    result.Colour = running.Colour;
    while (!line.empty()) {
        if (line[0] == '/') {
            result.Flags |= clfItalic;
            line.remove_prefix(1);
            break;
        }
        uint32_t flag;
        bool closing;
        // An opening tag before the codes is kept open in running. A closing tag here fails this
        // test and, not starting with "{", ends the codes, which leaves it to RemoveTags.
        if (size_t length = StyleTag(line, flag, closing); length && !closing) {
            // a style tag in front of the codes: the codes after it are still read
            result.Flags |= flag;
            running.OpenTags |= flag;
            line.remove_prefix(length);
            continue;
        }
        if (line.size() < 4 || line[0] != '{' || line[2] != ':')
            break;
        size_t close = line.find('}', 3);
        if (close == std::string_view::npos)
            break;
        char letter = line[1];
        std::string_view value = line.substr(3, close - 3);
        bool wholeCaption = std::isupper(static_cast<unsigned char>(letter));
        if (letter == 'C' || letter == 'c') {
            uint32_t colour;
            if (!ParseColourValue(value, colour))
                break;
            result.Colour = colour;
            if (wholeCaption)
                running.Colour = colour;
        } else if (letter == 'Y' || letter == 'y') {
            uint32_t flags = 0;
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
    // A font left open by earlier lines outranks a colour code: with FontColours {0x0000FF},
    // "{c:$00FF00}x" comes out 0x0000FF.
    if (uint32_t fontColour = OpenFontColour(running))
        result.Colour = fontColour;
    // With no "<" or "{" left, the text is appended as it is and the tag scan is skipped.
    if (FindTagStart(line, 0) == line.size())
        out += line;
    else
        RemoveTags(line, result, running, out);
    return {result.Flags, result.Colour};
}
