// Writing captions in SubRip, WebVTT, MicroDVD, MPL2 and the time-coded format.
#include "Subtitles/Formats/SubtitleWriter.h"

#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Times the formats cannot hold (negative, not a number, absurdly large) are written as 0.
long long Whole(double value)
{
    // Rounds half away from zero; the 1e15 cap keeps llround inside long long, and NaN,
    // infinities, zero and negatives all give 0.
    return std::isfinite(value) && value > 0 ? std::llround(std::min(value, 1e15)) : 0;
}

// "hh:mm:ss" followed by separator and milliseconds.
std::string CueTime(double seconds, char separator)
{
    // Hours are not wrapped and widen past two digits; 3723.4567 s gives 3723457 ms and
    // "01:02:03,457" with a comma separator.
    long long ms = Whole(seconds * 1000);
    return FormatText("%.2lld:%.2lld:%.2lld%c%.3lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, separator,
                      ms % 1000);
}

// Each character is looked at once, so an "&" already in the text becomes "&amp;" and entities are
// never left as they were.
std::string EscapeCueText(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '&')
            result += "&amp;";
        else if (c == '<')
            result += "&lt;";
        else if (c == '>')
            result += "&gt;";
        else
            result += c;
    }
    return result;
}

// A line with its styles as tags around it ("<b><i>text</i></b>"); SubRip also gets its colour.
std::string TaggedLine(const TFilmCaptionLine& line, bool colour, bool escape)
{
    std::string open, close;
    for (auto [flag, letter] : {std::pair{clfBold, 'b'}, std::pair{clfItalic, 'i'}, std::pair{clfUnderline, 'u'}})
        if (line.Flags & flag) {
            open += std::string("<") + letter + ">";
            // Closing tags are prepended so they nest in reverse: bold and italic give "<b><i>"
            // ... "</i></b>".
            close = std::string("</") + letter + ">" + close;
        }
    if (colour && line.Colour) {
        uint32_t c = line.Colour;
        // The low byte is written first, so Colour 0x336699 gives "#996633"; the font tag goes
        // outside the style tags.
        open = FormatText("<font color=\"#%.2X%.2X%.2X\">", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) + open;
        close += "</font>";
    }
    // SubRip calls this unescaped and WebVTT escaped, so only WebVTT turns "<" and "&" in the text
    // into entities.
    return open + (escape ? EscapeCueText(line.Text) : line.Text) + close;
}

std::string JoinLines(const std::vector<TFilmCaptionLine>& lines, const std::string& separator,
                      const std::function<std::string(const TFilmCaptionLine&)>& lineText)
{
    std::string result;
    for (size_t i = 0; i < lines.size(); ++i)
        result += (i ? separator : std::string()) + lineText(lines[i]);
    return result;
}

// MicroDVD's own codes: "{y:b}" style and "{c:$BBGGRR}" colour, for this line only.
std::string MicroDVDLine(const TFilmCaptionLine& line)
{
    std::string styles;
    for (auto [flag, letter] : {std::pair{clfBold, 'b'}, std::pair{clfItalic, 'i'}, std::pair{clfUnderline, 'u'}})
        if (line.Flags & flag)
            styles += letter;
    std::string codes = styles.empty() ? std::string() : "{y:" + styles + "}";
    if (line.Colour)
        codes += FormatText("{c:$%.6X}", line.Colour & 0xFFFFFF);
    return codes + line.Text;
}

// MPL2 marks an italic line with a leading "/".
std::string Mpl2Line(const TFilmCaptionLine& line) { return (line.Flags & clfItalic ? "/" : "") + line.Text; }

} // namespace

bool CanWriteSubtitleFormat(TSubtitleFormat format)
{
    return format == sfSubRip || format == sfWebVTT || format == sfMicroDVD || format == sfMPL2 || format == sfTMPlayer;
}

TSubtitleFormat SaveFormatFor(const std::string& path, TSubtitleFormat current)
{
    std::string extension = UpperCase(ExtractFileExt(path));
    // Extensions are compared in upper case, as the table holds them; the current format is kept
    // only when it is writable and the extension matches.
    if (CanWriteSubtitleFormat(current) && extension == SubtitleFormatTable[current].Extension)
        return current;
    for (TSubtitleFormat format : {sfSubRip, sfWebVTT, sfMPL2})
        if (extension == SubtitleFormatTable[format].Extension)
            return format;
    // An extension matching none of these falls back to the time-coded format.
    return sfTMPlayer;
}

std::string WriteSubtitleText(const std::vector<TWrittenCaption>& captions, TSubtitleFormat format, double frameRate)
{
    // A zero, negative or non-finite rate would make every frame number 0 or meaningless, so 25
    // fps is used.
    if (!(std::isfinite(frameRate) && frameRate > 0))
        frameRate = 25.0;
    std::string text = format == sfWebVTT ? "WEBVTT\r\n\r\n" : "";
    int index = 0;
    for (const TWrittenCaption& caption : captions) {
        // A negative duration is treated as 0, so no cue ends before it starts.
        const double end = caption.Start + std::max(caption.Duration, 0.0);
        switch (format) {
        case sfSubRip:
            // SubRip cues are numbered from 1 in caption order.
            text += std::to_string(++index) + "\r\n" + CueTime(caption.Start, ',') + " --> " + CueTime(end, ',') + "\r\n" +
                    JoinLines(caption.Lines, "\r\n", [](const auto& line) { return TaggedLine(line, true, false); }) +
                    "\r\n\r\n";
            break;
        case sfWebVTT:
            text += CueTime(caption.Start, '.') + " --> " + CueTime(end, '.') + "\r\n" +
                    JoinLines(caption.Lines, "\r\n", [](const auto& line) { return TaggedLine(line, false, true); }) +
                    "\r\n\r\n";
            break;
        case sfMicroDVD:
            // Times become frame numbers: a start at 10 s at 25 fps gives "{250}".
            text += FormatText("{%lld}{%lld}", Whole(caption.Start * frameRate), Whole(end * frameRate)) +
                    JoinLines(caption.Lines, "|", MicroDVDLine) + "\r\n";
            break;
        case sfMPL2:
            // MPL2 counts tenths of a second: 12.34 s gives "[123]".
            text += FormatText("[%lld][%lld]", Whole(caption.Start * 10), Whole(end * 10)) +
                    JoinLines(caption.Lines, "|", Mpl2Line) + "\r\n";
            break;
        default: {
            // the time-coded format has whole seconds and no hours beyond a day
            long long total = Whole(caption.Start);
            // Hours wrap at 24 and are not padded, and the end time and styles are dropped: 3725 s
            // gives "1:02:05:".
            text += FormatText("%d:%.2d:%.2d:", int(total / 3600 % 24), int(total / 60 % 60), int(total % 60)) +
                    JoinLines(caption.Lines, "|", [](const auto& line) { return line.Text; }) + "\r\n";
        }
        }
    }
    return text;
}
