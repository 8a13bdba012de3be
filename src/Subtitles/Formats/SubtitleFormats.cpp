// The subtitle file formats: detection, parsing and the open-dialog filter.
#include "Subtitles/Formats/SubtitleFormats.h"

#include "Subtitles/SubTools.h"
#include "Subtitles/Formats/SubtitleCodePage.h"

#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Times are passed on as fractions of a day, so every parser divides seconds by this: 90 s becomes
// 90 / 86400, about 0.00104.
constexpr double SecondsPerDay = 86400.0;

// Strips every byte up to and including the space from both ends, so CR, LF, tab and other control
// bytes go too. Bytes from 0x80 up are compared as unsigned and kept, so UTF-8 letters at the
// edges survive.
std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number (trimmed, optional sign); nullopt when it is not one or too large.
std::optional<long long> WholeNumber(std::string_view text)
{
    text = TrimView(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Eighteen digits at most keep value * 10 + digit inside long long: the largest, eighteen
    // nines, stays below 9.22e18, so the loop cannot overflow. A lone sign leaves the text empty
    // and fails here as well.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The written form of an integer, whatever its size: an optional sign and digits.
bool LooksLikeInteger(std::string_view text)
{
    // Unlike WholeNumber, there is no length limit and no value, so an index line of any size
    // still counts: "+7" and " 12 " pass, "1a" and "-" do not.
    text = TrimView(text);
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Finds an ASCII marker in any letter case.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from = 0)
{
    // what must hold at least one character, since its first one is read here. Only positions
    // holding that first character in either case are tried with StartsWithNoCase, and the loop
    // ends once fewer than what.size() bytes remain: "[br]" is found in "a[BR]b" at 1.
    const char firsts[] = {char(std::tolower(static_cast<unsigned char>(what[0]))),
                           char(std::toupper(static_cast<unsigned char>(what[0]))), 0};
    for (size_t i = text.find_first_of(firsts, from); i != std::string_view::npos && i + what.size() <= text.size();
         i = text.find_first_of(firsts, i + 1))
        if (StartsWithNoCase(text.substr(i), what))
            return i;
    return std::string_view::npos;
}

// True when text has more than count characters (without counting all of a long text).
bool LongerThan(std::string_view text, size_t count)
{
    size_t position = 0;
    // Reads count + 1 code points and fails as soon as the text runs out, so the cost is bounded
    // by count: with count 5, "abcdef" is longer and "abcde" is not, and a very long line still
    // costs six steps.
    for (size_t i = 0; i <= count; ++i) {
        if (position >= text.size())
            return false;
        NextCodePoint(text, position);
    }
    return true;
}

// A clock time "h:m:s", optionally followed by a fraction field, as a day fraction. The first
// fractionSeparator (when given) is read as ":"; fractionScale is 0 (no fraction field), 100 or
// 1000. Every field must be a whole number; hours are taken modulo 24.
std::optional<double> ClockTime(std::string_view text, char fractionSeparator, int fractionScale)
{
    long long fields[4];
    // Three fields for h:m:s, four when a fraction field is expected; count tracks how many have
    // been filled.
    int wanted = fractionScale ? 4 : 3, count = 0;
    bool separatorSeen = false;
    size_t begin = 0;
    text = TrimView(text);
    // "-00:00:06" is before the film: the sign belongs to the whole time, not to the hours
    const bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    // The loop runs one past the end and treats the end as ":", so the last field is closed and
    // parsed like the others.
    for (size_t i = 0; i <= text.size(); ++i) {
        bool atEnd = i == text.size();
        char c = atEnd ? ':' : text[i];
        // Only the first fraction separator becomes a field break, so with "." and 100,
        // "0:01:02.50" gives the fields 0, 1, 2 and 50, that is 62.5 seconds.
        if (c == fractionSeparator && fractionSeparator && !separatorSeen) {
            separatorSeen = true;
            c = ':';
        }
        if (c != ':')
            continue;
        // A separator after all wanted fields are filled means too many fields: "1:2:3:4" with no
        // fraction expected is refused rather than read in part.
        if (count == wanted)
            return std::nullopt;
        auto value = WholeNumber(text.substr(begin, i - begin));
        if (!value)
            return std::nullopt;
        fields[count++] = *value;
        begin = i + 1;
    }
    if (count != wanted)
        return std::nullopt;
    // Hours are reduced modulo 24 before the sum, so "25:00:10" reads as 3610 seconds. Minutes and
    // seconds are not range-checked: "0:90:00" is 5400 seconds.
    double seconds = double(fields[0] % 24) * 3600 + double(fields[1]) * 60 + double(fields[2]);
    if (fractionScale)
        seconds += double(fields[3]) / fractionScale;
    // The sign taken off before the fields is put back on the whole time, then the seconds become
    // a day fraction.
    return (negative ? -seconds : seconds) / SecondsPerDay;
}

// Digits only, at most nine of them.
std::optional<long long> Digits(std::string_view text)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // The first character must be a digit, so no sign or blank is accepted, and from_chars must
    // reach the end, so "12a" fails. Nine digits at most always fit in unsigned: 999999999 is
    // below 2^32.
    if (text.empty() || text.size() > 9 || !IsDigit(text[0]) || std::from_chars(text.data(), end, value).ptr != end)
        return std::nullopt;
    return value;
}

// "hh:mm:ss,mmm" (or with "."), which nearly every cue of a long film has, in seconds.
std::optional<double> CommonCueSeconds(std::string_view text)
{
    // The fast path takes only this fixed 12-character shape; anything else, such as a one-digit
    // hour or a two-digit fraction, returns nullopt and CueTime takes its general path.
    if (text.size() != 12 || text[2] != ':' || text[5] != ':' || (text[8] != ',' && text[8] != '.'))
        return std::nullopt;
    int digits[12];
    for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        digits[i] = text[i] - '0';
    }
    int hours = digits[0] * 10 + digits[1], minutes = digits[3] * 10 + digits[4];
    int seconds = digits[6] * 10 + digits[7], milliseconds = digits[9] * 100 + digits[10] * 10 + digits[11];
    // For "01:02:03,450": 1 * 3600 + 2 * 60 + 3 + 0.45 = 3723.45 seconds. The result is in
    // seconds; CueTime applies the sign and the day conversion.
    return double(hours % 24) * 3600 + double(minutes) * 60 + double(seconds) + double(milliseconds) / 1000;
}

// A cue time as SubRip and WebVTT files write it: an optional "-", "h:mm:ss" (or "mm:ss" when
// hoursOptional), then optionally "," or "." and a fraction of any number of digits (one digit
// is tenths, two hundredths, three milliseconds). Hours are taken modulo 24.
std::optional<double> CueTime(std::string_view text, bool hoursOptional)
{
    text = TrimView(text);
    const bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    if (auto seconds = CommonCueSeconds(text))
        return (negative ? -*seconds : *seconds) / SecondsPerDay;
    double fraction = 0;
    // The fraction separator is looked for only after the last colon, so a "." or "," inside the
    // hour or minute fields is never taken for it.
    size_t lastColon = text.rfind(':');
    if (lastColon == std::string_view::npos)
        return std::nullopt;
    size_t separator = lastColon;
    while (separator < text.size() && text[separator] != ',' && text[separator] != '.')
        ++separator;
    if (separator < text.size()) {
        std::string_view digits = text.substr(separator + 1);
        auto value = Digits(digits);
        if (!value)
            return std::nullopt;
        static constexpr double PowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        // Digits has checked that there are at most nine digits, so the table index stays in
        // range: ".5" adds 5 / 10 = 0.5 s and ".05" adds 5 / 100.
        fraction = double(*value) / PowersOfTen[digits.size()];
        text = text.substr(0, separator);
    }
    long long fields[3];
    int count = 0;
    // Splits the remaining "h:mm:ss" on colons; an empty field, as in "1::02", fails Digits, and a
    // fourth field is refused before it is read.
    for (size_t begin = 0;;) {
        size_t colon = text.find(':', begin);
        if (count == 3)
            return std::nullopt;
        auto value = Digits(text.substr(begin, colon == std::string_view::npos ? colon : colon - begin));
        if (!value)
            return std::nullopt;
        fields[count++] = *value;
        if (colon == std::string_view::npos)
            break;
        begin = colon + 1;
    }
    // With two fields and hours optional, they shift into minutes and seconds: "01:02.500" becomes
    // 0 h, 1 min, 2.5 s, that is 62.5 seconds. Without hoursOptional two fields are refused.
    if (count == 2 && hoursOptional) {
        fields[2] = fields[1];
        fields[1] = fields[0];
        fields[0] = 0;
    } else if (count != 3) {
        return std::nullopt;
    }
    double seconds = double(fields[0] % 24) * 3600 + double(fields[1]) * 60 + double(fields[2]) + fraction;
    return (negative ? -seconds : seconds) / SecondsPerDay;
}

// Start and end of one cue, both as day fractions as CueTime returns them.
struct TCueTiming {
    double Start, End;  // days
};

// "start --> end", blanks around the arrow optional; what follows the end after a blank
// (SubRip position data, WebVTT cue settings) is ignored.
std::optional<TCueTiming> CueTimingLine(std::string_view line, bool hoursOptional)
{
    size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos)
        return std::nullopt;
    // The end time is cut at its first blank: "00:00:01,000 --> 00:00:02,000 X1:40" keeps only
    // "00:00:02,000" for the end.
    std::string_view endText = TrimView(line.substr(arrow + 3));
    size_t blank = 0;
    while (blank < endText.size() && endText[blank] != ' ' && endText[blank] != '\t')
        ++blank;
    endText = endText.substr(0, blank);
    auto start = CueTime(line.substr(0, arrow), hoursOptional);
    // The end is parsed only when the start parsed, so one nullopt check covers both.
    auto end = start ? CueTime(endText, hoursOptional) : std::nullopt;
    if (!end)
        return std::nullopt;
    return TCueTiming{*start, *end};
}

// A SubRip index line: a number, or any text ending with "." as some writers number blocks.
bool IsSubRipIndex(std::string_view line)
{
    // Any line ending with "." passes, plain text included, so an index is only believed when a
    // timing line follows it, as both blockAt and DetectSubtitleFormat check.
    return !line.empty() && (line.back() == '.' || LooksLikeInteger(line));
}

// TMPlayer times: "h:mm:ss" or "h.mm.ss".
std::optional<double> TMPlayerTime(std::string_view text)
{
    std::string clock(TrimView(text));
    // Dots become colons so "0.01.02" reads as "0:01:02"; ClockTime then wants exactly three
    // fields and no fraction.
    for (char& c : clock)
        if (c == '.')
            c = ':';
    return ClockTime(clock, 0, 0);
}

// "[h:mm:ss]" at the start of a line; *rest receives what follows the bracket.
std::optional<double> BracketTime(std::string_view line, std::string_view* rest = nullptr)
{
    if (line.empty() || line[0] != '[')
        return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // rest is set as soon as the bracket is found, even when the time inside then fails to parse.
    // For "[0:01:02]Hello" the result is 62 s and rest is "Hello".
    if (rest)
        *rest = line.substr(close + 1);
    return ClockTime(line.substr(1, close - 1), 0, 0);
}

// Every "\" and "|" becomes a line break; a trailing break is removed.
std::string BreakLines(std::string_view text)
{
    // CR is the caption line break throughout. Only one trailing break is removed: "a|b|" gives
    // "a\rb", "a||" gives "a\r".
    std::string result(text);
    for (char& c : result)
        if (c == '\\' || c == '|')
            c = '\r';
    if (!result.empty() && result.back() == '\r')
        result.pop_back();
    return result;
}

// Removes each marker and joins the non-empty parts with CR.
std::string SplitAtMarker(std::string_view text, std::string_view marker, bool ignoreCase)
{
    std::string result;
    size_t begin = 0;
    // Running while begin <= size handles a marker at the very end; empty parts are dropped, so
    // "A[BR][br]B" with ignoreCase gives "A\rB" with no empty line between.
    while (begin <= text.size()) {
        size_t found = ignoreCase ? FindNoCase(text, marker, begin) : text.find(marker, begin);
        std::string_view part = text.substr(begin, found == std::string_view::npos ? std::string_view::npos : found - begin);
        if (!part.empty()) {
            if (!result.empty())
                result += '\r';
            result += part;
        }
        if (found == std::string_view::npos)
            break;
        begin = found + marker.size();
    }
    return result;
}

} // namespace

// One parse: the lines, the context, the position and the stop flag.
class TSubtitleParser {
public:
    TSubtitleParser(TLoadSubtitles& context, const TSubtitleLines& lines, TSubtitleFormat format)
        : Context(context), Lines(lines), Format(format)
    {
        // A frame rate that is not finite or not above zero falls back to 25, so frame-based
        // formats never divide by zero or NaN.
        FrameRate = std::isfinite(context.FrameRate) && context.FrameRate > 0 ? context.FrameRate : 25.0;
    }

    size_t Count() const { return Lines.size(); }
    // Out-of-range indexes give an empty view, so parsers may look at i + 1 without a bounds
    // check. Each call also advances Furthest, which is why it is mutable: progress is measured by
    // the furthest line looked at, lookahead included.
    std::string_view Line(size_t index) const
    {
        Furthest = std::max(Furthest, index);
        return index < Lines.size() ? TrimView(Lines[index]) : std::string_view();
    }

    // Frame numbers at the parse's frame rate, as a day fraction: frame 250 at 25 fps is 10 s,
    // that is 10 / 86400 days.
    double Frames(long long frames) const { return double(frames) / FrameRate / SecondsPerDay; }

    // Passes one caption on; false when the parse has to stop.
    bool Emit(const std::string& text, double end, double start)
    {
        // Every 2048th caption reports (Furthest + 1) / line count, capped at 1 because lookahead
        // can push Furthest past the last line; a false answer from OnProgress stops the parse.
        if (Context.OnProgress && ++Emitted % ProgressEvery == 0 && Lines.size() > 0 &&
            !Context.OnProgress(std::min(1.0, double(Furthest + 1) / double(Lines.size()))))
            return false;
        // When only measuring, no caption is passed on: the latest time seen is kept, the end when
        // it is above 0, else the start.
        if (Context.MeasureOnly) {
            double latest = end > 0 ? end : (start > 0 ? start : 0);
            if (latest > Context.LatestTime)
                Context.LatestTime = latest;
            return true;
        }
        // Without a caption callback there is nowhere to send captions, so the parse stops at the
        // first one.
        if (!Context.OnCaption)
            return false;
        // The callback takes the end before the start; its false answer stops the parse.
        return Context.OnCaption(text, end, start);
    }

    TLoadSubtitles& Context;
    const TSubtitleLines& Lines;
    TSubtitleFormat Format;
    double FrameRate;

private:
    static constexpr size_t ProgressEvery = 2048;  // captions between two progress reports
    mutable size_t Furthest = 0;                   // the furthest line read
    // Captions counted for the progress interval; the increment sits behind the OnProgress test,
    // so it only counts while a progress callback is set.
    size_t Emitted = 0;
};

namespace {

// Lines "{start}{end}text" with frame numbers; ")" and "(" are accepted in place of braces. At 25
// fps "{250}{300}Hi|there" gives start 10 s, end 12 s and the text "Hi\rthere". Lines that do not
// parse are skipped.
void ParseMicroDVD(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        if (line.empty() || line[0] != '{')
            continue;
        line.remove_prefix(1);
        size_t close = line.find_first_of("})");
        if (close == std::string_view::npos)
            continue;
        std::string_view startText = line.substr(0, close), rest = line.substr(close + 1);
        size_t open = rest.find_first_of("{(");
        if (open == std::string_view::npos)
            continue;
        rest.remove_prefix(open + 1);
        // A closing "}" is preferred for the end field; ")" is looked for only when no "}"
        // follows, so a ")" in the caption text does not cut a brace-closed field.
        size_t endClose = rest.find('}');
        if (endClose == std::string_view::npos)
            endClose = rest.find(')');
        if (endClose == std::string_view::npos)
            continue;
        std::string_view endText = TrimView(rest.substr(0, endClose));
        auto start = WholeNumber(startText);
        if (!start)
            continue;
        double end = NoEndTime;
        // The short format ignores the end field; an empty end field, as in "{250}{}", leaves the
        // caption without an end time in both formats.
        if (parser.Format != sfMicroDVDShort && !endText.empty()) {
            auto endFrame = WholeNumber(endText);
            if (!endFrame)
                continue;
            end = parser.Frames(*endFrame);
        }
        if (!parser.Emit(BreakLines(rest.substr(endClose + 1)), end, parser.Frames(*start)))
            return;
    }
}

// The time runs up to the digits after its second separator, and one character, the separator
// before the text, is skipped: "0:01:02:Hello" gives 62 s and the text "Hello". Captions carry no
// end time.
void ParseTMPlayer(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        size_t first = line.find_first_of(":.");
        if (first == std::string_view::npos)
            continue;
        size_t second = line.find_first_of(":.", first + 1);
        if (second == std::string_view::npos)
            continue;
        size_t end = second + 1;
        while (end < line.size() && IsDigit(line[end]))
            ++end;
        auto start = TMPlayerTime(line.substr(0, end));
        if (!start)
            continue;
        // A line that ends right after its time gives an empty caption rather than being skipped.
        std::string_view text = end + 1 < line.size() ? line.substr(end + 1) : std::string_view();
        if (!parser.Emit(BreakLines(text), NoEndTime, *start))
            return;
    }
}

// Lines "time,n=text": a line with n = 1 starts a caption and later lines are appended to it as
// new lines, so "0:00:01,1=Hi" then "0:00:01,2=there" give one caption "Hi\rthere" at 1 s.
void ParseTMPlayerMultiline(TSubtitleParser& parser)
{
    std::string gathered;
    double gatheredStart = 0;
    bool gathering = false;
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        size_t equals = line.find('=');
        // The first line without "=" ends the whole parse, not just that line.
        if (equals == std::string_view::npos)
            break;
        size_t comma = line.find(',');
        if (comma == std::string_view::npos || comma > equals)
            continue;
        auto start = TMPlayerTime(line.substr(0, comma));
        auto number = WholeNumber(line.substr(comma + 1, equals - comma - 1));
        if (!start || !number)
            continue;
        // A new first line passes on the caption gathered so far before starting its own.
        if (*number == 1 && gathering) {
            gathering = false;
            if (!parser.Emit(gathered, NoEndTime, gatheredStart))
                return;
        }
        // A line whose n is not 1 while nothing is gathered starts a caption as well.
        if (gathering) {
            gathered += '\r';
            gathered += line.substr(equals + 1);
        } else {
            gathering = true;
            gathered = line.substr(equals + 1);
            gatheredStart = *start;
        }
    }
    // The last caption has no following first line to flush it; Emit's answer no longer matters
    // here.
    if (gathering)
        parser.Emit(gathered, NoEndTime, gatheredStart);
}

// WebVTT cue text with the tags only WebVTT has (classes, voices, languages, ruby, inner
// timestamps) removed and its character references decoded; "<b>", "<i>", "<u>" stay for the
// caption's line styles.
std::string WebVTTText(std::string_view text)
{
    // Only these six references are decoded; any other "&...;" stays as written.
    static constexpr std::pair<std::string_view, std::string_view> References[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\u00A0"}, {"&lrm;", "\u200E"}, {"&rlm;", "\u200F"}};
    static constexpr std::string_view DroppedTags[] = {"c", "v", "lang", "ruby", "rt"};
    std::string result;
    result.reserve(text.size());
    // close is searched again only once the scan has passed it, so many "<" before one ">" do not
    // rescan the text each time.
    size_t close = text.find('>');  // the next ">", searched again only once passed
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            if (close != std::string_view::npos && close < i)
                close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool closing = tag.starts_with('/');
                if (closing)
                    tag.remove_prefix(1);
                std::string_view name = tag.substr(0, tag.find_first_of(" .\t"));
                // Inner timestamps such as "<00:00:01.500>" start with a digit and are dropped, as
                // are the listed tags, opening or closing.
                bool timestamp = !tag.empty() && IsDigit(tag[0]);
                if (timestamp || std::find(std::begin(DroppedTags), std::end(DroppedTags), name) != std::end(DroppedTags)) {
                    i = close;
                    continue;
                }
                // Only a style tag with more after its name ("<i.loud>", "<b x>") is rewritten to
                // the bare tag; a plain "<i>" falls through and is copied character by character,
                // which writes the same text. Any other tag stays as text.
                if ((name == "b" || name == "i" || name == "u") && name.size() < tag.size()) {
                    // a style with classes ("<i.loud>") keeps the style
                    result += closing ? "</" : "<";
                    result += name;
                    result += '>';
                    i = close;
                    continue;
                }
            }
        } else if (text[i] == '&') {
            auto found = std::find_if(std::begin(References), std::end(References),
                                      [&](const auto& reference) { return text.substr(i).starts_with(reference.first); });
            if (found != std::end(References)) {
                result += found->second;
                // The loop's ++i then moves past the last character of the reference.
                i += found->first.size() - 1;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Blocks of an index line, a timing line and text lines up to an empty line (or up to the
// next index and timing pair, when the empty line is missing). A broken block (no index, a
// damaged timing line) is skipped: reading goes on at the next index line.
void ParseSubRip(TSubtitleParser& parser)
{
    // A block starts where an index line is directly followed by a timing line; both reads go
    // through Line, so the look at i + 1 needs no bounds check.
    auto blockAt = [&](size_t i) {
        return IsSubRipIndex(parser.Line(i)) ? CueTimingLine(parser.Line(i + 1), false) : std::nullopt;
    };
    for (size_t i = 0; i < parser.Count();) {
        auto timing = blockAt(i);
        if (!timing) {
            ++i;
            continue;
        }
        std::string text;
        // Text lines stop at an empty line or where another block starts, so two cues with no
        // blank line between are not merged. After the Emit, i points at that line and the outer
        // loop goes on from there.
        for (i += 2; i < parser.Count() && !parser.Line(i).empty() && !blockAt(i); ++i) {
            if (!text.empty())
                text += '\r';
            text += parser.Line(i);
        }
        if (!parser.Emit(text, timing->End, timing->Start))
            return;
    }
}

// WebVTT: a "WEBVTT" header block, then cues of an optional identifier line, a timing line
// ("mm:ss.ttt" or "h:mm:ss.ttt", cue settings after the end) and text lines up to an empty
// line. NOTE, STYLE and REGION blocks hold no timing line and are passed over.
void ParseWebVTT(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count();) {
        std::optional<TCueTiming> timing;
        // A cue is either a timing line at the block start or an identifier line followed by one;
        // NOTE blocks and blocks with neither, such as the header or STYLE, fall to the skip
        // below.
        if (!parser.Line(i).empty() && !parser.Line(i).starts_with("NOTE")) {
            timing = CueTimingLine(parser.Line(i), true);
            if (!timing && !parser.Line(i + 1).empty()) {
                timing = CueTimingLine(parser.Line(i + 1), true);
                i += timing ? 1 : 0;
            }
        }
        if (!timing) {
            // the rest of the block is not a cue
            while (i < parser.Count() && !parser.Line(i).empty())
                ++i;
            // Moves past the empty line that ended the block, or past the end.
            ++i;
            continue;
        }
        // the text ends at an empty line, or at the next timing line when the empty line is missing
        std::string text;
        // A line with "-->" ends the text, and the next round reads it as the timing line of a cue
        // without identifier.
        for (++i; i < parser.Count() && !parser.Line(i).empty() && parser.Line(i).find("-->") == std::string_view::npos; ++i) {
            if (!text.empty())
                text += '\r';
            text += WebVTTText(parser.Line(i));
        }
        if (!parser.Emit(text, timing->End, timing->Start))
            return;
    }
}

// A block opens with a "{T h:mm:ss:cc" line and holds text lines up to one starting with "}": "{T
// 0:01:02:50" gives 62.5 s, the fourth field in hundredths. A block whose time fails to parse is
// still read through and dropped.
void ParseDVDSubtitle(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        if (!StartsWithNoCase(line, "{T") || !LongerThan(line, 5))
            continue;
        auto start = ClockTime(line.substr(2), 0, 100);
        std::string text;
        // The outer loop's ++i then steps past the "}" line.
        for (++i; i < parser.Count() && !parser.Line(i).starts_with('}'); ++i) {
            if (!text.empty())
                text += '\r';
            text += parser.Line(i);
        }
        if (start && !parser.Emit(text, NoEndTime, *start))
            return;
    }
}

// Returns Count() when no line holds the marker, so the callers' starting index lies past the end
// and they parse nothing.
size_t FindLineContaining(const TSubtitleParser& parser, std::string_view marker)
{
    for (size_t i = 0; i < parser.Count(); ++i)
        if (FindNoCase(parser.Line(i), marker) != std::string_view::npos)
            return i;
    return parser.Count();
}

void ParseSubViewer1(TSubtitleParser& parser)
{
    // Captions start two lines after the "[SUBTITLE]" line and take three lines each: "start,end",
    // the text with "[br]" breaks, and a separator line. "00:00:01.50,00:00:03.00" gives 1.5 s to
    // 3 s. A non-empty line without a comma ends the parse.
    for (size_t i = FindLineContaining(parser, "[SUBTITLE]") + 2; i < parser.Count();) {
        std::string_view timing = parser.Line(i);
        if (timing.empty()) {
            ++i;
            continue;
        }
        size_t comma = timing.find(',');
        if (comma == std::string_view::npos)
            return;
        auto start = ClockTime(timing.substr(0, comma), '.', 100);
        auto end = ClockTime(timing.substr(comma + 1), '.', 100);
        std::string text = BreakLines(SplitAtMarker(parser.Line(i + 1), "[BR]", true));
        // Three lines are consumed even when the times fail to parse, so the grouping stays
        // aligned and only that caption is dropped.
        i += 3;
        if (start && end && !parser.Emit(text, *end, *start))
            return;
    }
}

void ParseSubViewer2(TSubtitleParser& parser)
{
    // An optional line starting with "*" after "[BEGIN]" is passed over.
    size_t i = FindLineContaining(parser, "[BEGIN]") + 1;
    if (parser.Line(i).starts_with('*'))
        ++i;
    std::optional<double> start;
    // Time lines and text lines alternate, and each caption's end is the next one's start:
    // "[0:00:01]", "Hi", "[0:00:03]", "Bye", "[0:00:05]" give Hi from 1 to 3 s and Bye from 3 to 5
    // s. Without a start a line is read as a time; with one it is text and the next must be a
    // time.
    while (i < parser.Count()) {
        std::string_view line = parser.Line(i);
        if (!start) {
            start = BracketTime(line);
            ++i;
            continue;
        }
        auto end = line.empty() ? std::nullopt : BracketTime(parser.Line(i + 1));
        // An empty text line or a missing closing time drops the start, and the search for a time
        // line begins again at the next line.
        if (!end) {
            start.reset();
            ++i;
            continue;
        }
        if (!parser.Emit(BreakLines(line), *end, *start))
            return;
        start = end;
        i += 2;
    }
}

// Each "[h:mm:ss]text" line is a caption with no end; "[br]" in any case breaks its lines.
void ParseDKS(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view text;
        auto start = BracketTime(parser.Line(i), &text);
        if (start && !parser.Emit(SplitAtMarker(text, "[BR]", true), NoEndTime, *start))
            return;
    }
}

// Lines "start,end,x,text" in frames; the third field is passed over and lines with fewer than
// three commas are skipped. "250,300,0,Hi|there" at 25 fps gives 10 s to 12 s and "Hi\rthere".
void ParseMPL(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        size_t first = line.find(',');
        size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
        size_t third = second == std::string_view::npos ? second : line.find(',', second + 1);
        if (third == std::string_view::npos)
            continue;
        auto start = WholeNumber(line.substr(0, first));
        auto end = WholeNumber(line.substr(first + 1, second - first - 1));
        if (!start || !end)
            continue;
        if (!parser.Emit(BreakLines(TrimView(line.substr(third + 1))), parser.Frames(*end), parser.Frames(*start)))
            return;
    }
}

// MPL2 lines are separated by "|"; a "\" that opens a line makes it bold as "/" makes it italic.
std::string MPL2Text(std::string_view text)
{
    // The leading "\" of each "|"-separated line is taken off before BreakLines, which would
    // otherwise turn it into a line break: "\Hi|there" becomes "{y:b}Hi|there", then
    // "{y:b}Hi\rthere".
    std::string result;
    for (size_t begin = 0; begin <= text.size();) {
        // min with size gives the end of the text when no "|" is left; begin then passes the size
        // and the loop ends.
        size_t bar = std::min(text.find('|', begin), text.size());
        std::string_view line = text.substr(begin, bar - begin);
        if (begin > 0)
            result += '|';
        if (line.starts_with('\\')) {
            result += "{y:b}";
            line.remove_prefix(1);
        }
        result += line;
        begin = bar + 1;
    }
    return BreakLines(result);
}

// Lines "[start][end]text" with times in tenths of a second: "[100][150]Hi" gives 10 s to 15 s.
// The "MPL2 B" row ignores the end field.
void ParseMPL2(TSubtitleParser& parser)
{
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        if (line.empty() || line[0] != '[')
            continue;
        size_t close = line.find(']');
        size_t open = close == std::string_view::npos ? close : line.find('[', close);
        size_t close2 = open == std::string_view::npos ? open : line.find(']', open);
        if (close2 == std::string_view::npos)
            continue;
        auto start = WholeNumber(line.substr(1, close - 1));
        if (!start)
            continue;
        std::string_view endText = TrimView(line.substr(open + 1, close2 - open - 1));
        double end = NoEndTime;
        if (parser.Format == sfMPL2 && !endText.empty()) {
            auto endTenths = WholeNumber(endText);
            if (!endTenths)
                continue;
            end = double(*endTenths) / 10 / SecondsPerDay;
        }
        std::string text = MPL2Text(line.substr(close2 + 1));
        // A caption at time 0 with no text ends the whole parse, not just that line.
        if (*start == 0 && TrimView(text).empty())
            return;
        if (!parser.Emit(text, end, double(*start) / 10 / SecondsPerDay))
            return;
    }
}

// The style switches of an override block ("\i1", "\b0", "\u1", "\r", "\p1") written as the
// tags the caption lines read ("<i>", "</b>"); drawing tracks whether "\p" with a scale above
// 0 turned the text into drawing commands.
void AppendOverrideStyles(std::string_view block, uint32_t& open, bool& drawing, std::string& out)
{
    // open holds one bit per style, set while the style is on, and carries across all blocks of
    // one dialogue line.
    constexpr std::string_view Letters = "biu";  // bit n of open is Letters[n]
    auto appendTag = [&](size_t bit, bool on) {
        out += on ? "<" : "</";
        out += Letters[bit];
        out += '>';
    };
    for (size_t slash = block.find('\\'); slash != std::string_view::npos; slash = block.find('\\', slash + 1)) {
        std::string_view tag = block.substr(slash + 1);
        if (tag.empty())
            continue;
        // digits counts the tag letter and the digits after it, so value holds only the digits:
        // "\b700" gives "700", while "\blur3" gives an empty value and is passed over.
        size_t digits = 1;
        while (digits < tag.size() && IsDigit(tag[digits]))
            ++digits;
        std::string_view value = tag.substr(1, digits - 1);
        // "\p1" and above switch drawing on and "\p0" off; "\pos(...)" has no digits right after
        // the letter and changes nothing.
        if (tag[0] == 'p' && !value.empty()) {
            drawing = value != "0";
        } else if (tag[0] == 'r' && (tag.size() == 1 || !std::isalpha(static_cast<unsigned char>(tag[1])))) {
            // Reached for "\r" alone or before a non-letter: every open style is closed in b, i, u
            // order and all are cleared. "\r" before a letter is not handled.
            for (size_t bit = 0; bit < Letters.size(); ++bit)
                if (open & (1u << bit))
                    appendTag(bit, false);
            open = 0;
        } else if (size_t bit = Letters.find(tag[0]); bit != std::string_view::npos && !value.empty()) {
            // "\b1" and "\b700" switch on, "\b0" off; "\blur", "\bord", "\be" are no styles
            bool on = value != "0";
            // A tag is written only when the state changes, so "\i1\i1" yields a single "<i>", and
            // "\i0" while italic is off yields nothing.
            if (on != bool(open & (1u << bit)))
                appendTag(bit, on);
            open = on ? open | (1u << bit) : open & ~(1u << bit);
        }
    }
}

// The text of a dialogue line: "\N" breaks the line (empty lines dropped), "\n" is a blank,
// "\h" a hard space; override blocks "{...}" are removed, their bold, italic and underline
// switches kept as tags, and drawing commands dropped. An unclosed brace stays as text.
std::string SubStationAlphaText(std::string_view text)
{
    // "{\i1}Hi\Nthere{\i0}" becomes "<i>Hi\rthere</i>".
    std::string result;
    result.reserve(text.size());
    uint32_t open = 0;
    bool drawing = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                result += text.substr(i);  // no later brace closes either
                break;
            }
            AppendOverrideStyles(text.substr(i + 1, close - i - 1), open, drawing, result);
            i = close;
        } else if (drawing) {
            continue;
        } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            // "\N" adds a break only when the result is not empty and does not already end in one,
            // so "\N\NHi" gives "Hi" with no empty lines.
            char marker = text[++i];
            if (marker == 'n')
                result += ' ';
            else if (marker == 'h')
                result += "\u00A0";
            else if (!result.empty() && result.back() != '\r')
                result += '\r';
        } else {
            result += c;
        }
    }
    // A break left by a final "\N" is removed.
    if (!result.empty() && result.back() == '\r')
        result.pop_back();
    return result;
}

// Event lines start with "Dialogue:"; one with too few fields is skipped.
void ParseSubStationAlpha(TSubtitleParser& parser)
{
    constexpr std::string_view Marker = "DIALOGUE:";
    for (size_t i = 0; i < parser.Count(); ++i) {
        std::string_view line = parser.Line(i);
        if (!StartsWithNoCase(line, Marker))
            continue;
        std::string_view rest = line.substr(Marker.size());
        // The first nine commas close nine fields; everything after the ninth is the text, so its
        // commas stay: "Dialogue: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,Hello, world" gives 1.5
        // s to 3 s and "Hello, world". A line with fewer than nine commas is skipped.
        std::string_view fields[9];
        bool complete = true;
        for (auto& field : fields) {
            size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                complete = false;
                break;
            }
            field = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
        }
        auto start = complete ? ClockTime(fields[1], '.', 100) : std::nullopt;
        auto end = start ? ClockTime(fields[2], '.', 100) : std::nullopt;
        if (!end)
            continue;
        if (!parser.Emit(SubStationAlphaText(rest), *end, *start))
            return;
    }
}

// --- detection ---------------------------------------------------------------------------

bool IsNonNegativeInteger(std::string_view text)
{
    // Digits only, with no sign and no trimming; empty text fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Text counted in characters: the detection rules give positions as character numbers.
// Pos is 1-based, 0 when none of the characters is there.
size_t Pos(std::string_view text, std::string_view characters)
{
    // For "ab:c" and ":" this gives 3. The byte offset of the match is turned into a character
    // count, so a multi-byte letter before it counts once.
    size_t found = text.find_first_of(characters);
    return found == std::string_view::npos ? 0 : Utf8Length(text.substr(0, found)) + 1;
}

// text without its first count characters.
std::string_view DropCharacters(std::string_view text, size_t count)
{
    size_t position = 0;
    while (count-- > 0 && position < text.size())
        NextCodePoint(text, position);
    return text.substr(position);
}

// The character at a 0-based index, 0 past the end: CharacterAt("1:02", 1) is ":".
char32_t CharacterAt(std::string_view text, size_t index)
{
    text = DropCharacters(text, index);
    size_t position = 0;
    return text.empty() ? 0 : NextCodePoint(text, position);
}

// The format told by the first line longer than five characters (the TMPlayer and MicroDVD
// families), whatever the file's extension.
std::optional<TSubtitleFormat> DetectByFirstLongLine(std::string_view l)
{
    // l must not be empty, as l[0] is read; the caller passes lines of more than five characters.
    // For a line opening with "{", the character right after the first "}", or the one after that,
    // must open another field; the position of that "}" picks between the two MicroDVD rows.
    size_t p = Pos(l, "}");
    if (l[0] == '{' && p > 0) {
        std::string_view after = DropCharacters(l, p);
        if (!after.empty() && (after[0] == '{' || after[0] == '('))
            return p == 2 ? sfMicroDVDShort : sfMicroDVD;
        if (CharacterAt(after, 1) == '{')
            return p == 3 ? sfMicroDVDShort : sfMicroDVD;
        return std::nullopt;
    }
    // a time before the film ("-00:00:07:Text") reads like any other
    if (l.size() > 1 && l[0] == '-' && IsDigit(l[1]))
        l.remove_prefix(1);
    auto isSeparator = [](char32_t c) { return c == ':' || c == '.'; };
    // The first time separator must be the second or third character, as in "0:01" or "00:01".
    char32_t second = CharacterAt(l, 1);
    if (!isSeparator(second) && !isSeparator(CharacterAt(l, 2)))
        return std::nullopt;
    // For "0:01:02:Hello" and "00:01:02:Hello" alike r becomes "1:02:Hello"; the separator at its
    // second character sets d to 2, and r becomes "02:Hello", the seconds and what follows them.
    std::string_view r = DropCharacters(l, second == ':' ? 3 : 4);
    size_t d;
    if (isSeparator(CharacterAt(r, 0)))
        d = 1;
    else if (isSeparator(CharacterAt(r, 1)))
        d = 2;
    else
        return std::nullopt;
    r = DropCharacters(r, d);

    // q is the character position of the separator after the seconds: 3 in "02:Hello", so that
    // line is TMPlayer. An all-digit r counts as position 1, and a blank is tried when no ":" or
    // "." sits at 2 or 3.
    size_t q = Pos(r, ":");
    if (q == 0)
        q = Pos(r, ".");
    if (q == 0 && IsNonNegativeInteger(r))
        q = 1;
    else if (q < 2 || q > 3)
        q = Pos(r, " ");
    if (q >= 1 && q <= 3)
        return sfTMPlayer;

    // c and e are the character positions of "," and "=": "0:01:02,1=Hi" leaves r "02,1=Hi" with c
    // 3 and e 5, a multiline line; "0:01:02=Hi" leaves e 3 and c 0, TMPlayer B.
    size_t c = Pos(r, ","), e = Pos(r, "=");
    if (e > 0 && long(e) - long(c) <= 3)
        return c > 0 && c < e ? sfTMPlayerMultiline : sfTMPlayerB;
    // A SubRip timing line such as "00:00:01,000 --> 00:00:02,000" lands here with c 3; the four
    // characters after the line's first comma, "000 ", read as an integer, so no format is told
    // and the extension rule decides.
    if (e == 0 && c >= 1 && c <= 3) {
        size_t arrow = l.find("-->");
        if (arrow == std::string_view::npos || Utf8Length(l.substr(0, arrow)) + 1 != c + 5) {
            std::string_view four = DropCharacters(l, Pos(l, ","));
            four = four.substr(0, four.size() - DropCharacters(four, 4).size());
            if (!LooksLikeInteger(four))
                return sfTMPlayer;
        }
        return std::nullopt;
    }
    // Otherwise a ";", "." or "-" at character 1 to 3 of r still marks TMPlayer.
    size_t semicolon = Pos(r, ";");
    if (semicolon == 0)
        semicolon = Pos(r, ".");
    if (semicolon == 0)
        semicolon = Pos(r, "-");
    if (semicolon >= 1 && semicolon <= 3)
        return sfTMPlayer;
    return std::nullopt;
}

std::string UpperLine(const TSubtitleLines& lines, size_t index)
{
    return UpperCase(TrimView(lines[index]));
}

std::optional<TSubtitleFormat> DetectSub(const TSubtitleLines& lines, size_t j)
{
    std::string_view first = TrimView(lines[j]);
    // After a "{HEAD" block closed by a "}" line within the first 50 lines, the first non-empty
    // line after it stands for the first line when it opens with "{".
    if (first == "{HEAD") {
        for (size_t i = j + 1; i < lines.size() && i < 50; ++i) {
            if (!TrimView(lines[i]).starts_with('}'))
                continue;
            for (size_t k = i + 1; k < lines.size(); ++k) {
                std::string_view next = TrimView(lines[k]);
                if (next.empty())
                    continue;
                if (next.starts_with('{')) {
                    first = next;
                    j = k;
                }
                break;
            }
            break;
        }
    }
    // A "{T" first line with a colon is DVD Subtitle; one without is not told at all, and the
    // SubViewer markers are not looked for.
    if (StartsWithNoCase(first, "{T"))
        return first.find(':') != std::string_view::npos ? std::optional(sfDVDSubtitle) : std::nullopt;
    // The SubViewer markers are looked for in the first 50 lines only; "[BEGIN]" counts only when
    // the next line holds "START SCRIPT".
    for (size_t i = j; i < lines.size() && i <= 49; ++i) {
        std::string upper = UpperLine(lines, i);
        if (upper.find("[SUBTITLE]") != std::string::npos)
            return sfSubViewer1;
        if (upper.find("[BEGIN]") != std::string::npos && i + 1 < lines.size() &&
            UpperLine(lines, i + 1).find("START SCRIPT") != std::string::npos)
            return sfSubViewer2;
    }
    return std::nullopt;
}

std::optional<TSubtitleFormat> DetectSrt(const TSubtitleLines& lines, size_t j)
{
    std::string_view first = TrimView(lines[j]);
    // The index line is trimmed and the next line only searched for "-->", so blanks around either
    // do not matter.
    if ((first.ends_with('.') || LooksLikeInteger(first)) && j + 1 < lines.size() &&
        lines[j + 1].find("-->") != std::string_view::npos)
        return sfSubRip;
    return std::nullopt;
}

std::optional<TSubtitleFormat> DetectDks(const TSubtitleLines& lines, size_t j)
{
    std::string_view first = TrimView(lines[j]);
    size_t colon = first.find(':');
    // "[0:01:02]Text" passes: it opens with "[", and after its first colon another colon and a "]"
    // follow.
    if (first.starts_with('[') && colon != std::string_view::npos) {
        std::string_view after = first.substr(colon + 1);
        if (after.find(':') != std::string_view::npos && after.find(']') != std::string_view::npos)
            return sfDKS;
    }
    return std::nullopt;
}

// Styles come before the events, however many styles and embedded fonts precede them: the
// scan goes on up to the first dialogue line. Both keys count at the start of a line only.
std::optional<TSubtitleFormat> DetectSsa(const TSubtitleLines& lines, size_t j)
{
    bool style = false;
    for (size_t i = j; i < lines.size(); ++i) {
        std::string_view line = TrimView(lines[i]);
        style = style || StartsWithNoCase(line, "STYLE:");
        if (StartsWithNoCase(line, "DIALOGUE:"))
            return style ? std::optional(sfSubStationAlpha) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<TSubtitleFormat> DetectWebVTT(const TSubtitleLines& lines, size_t j)
{
    std::string_view first = TrimView(lines[j]);
    // "WEBVTT" counts alone or followed by a blank or tab, so "WEBVTTX" does not.
    if (first.starts_with("WEBVTT") && (first.size() == 6 || first[6] == ' ' || first[6] == '\t'))
        return sfWebVTT;
    return std::nullopt;
}

std::optional<TSubtitleFormat> DetectTxtOrMpl(const TSubtitleLines& lines, size_t j)
{
    std::string_view first = TrimView(lines[j]);
    size_t c1 = first.find(',');
    size_t c2 = c1 == std::string_view::npos ? c1 : first.find(',', c1 + 1);
    if (c2 != std::string_view::npos) {
        // c2 counted from the character after the first comma, as the rule has it
        size_t relative = c2 - c1;
        // The first c2 - c1 - 1 characters are taken, as many as the second field holds: in
        // "250,300,0,Hi" that is "250", a number, and a third comma follows, so the line is MPL.
        std::string_view number = TrimView(first.substr(0, relative - 1));
        if (IsNonNegativeInteger(number) && first.find(',', c2 + 1) != std::string_view::npos)
            return sfMPL;
    }
    size_t open = first.find('[');
    size_t close = open == std::string_view::npos ? open : first.find(']', open);
    size_t open2 = close == std::string_view::npos ? close : first.find('[', close);
    size_t close2 = open2 == std::string_view::npos ? open2 : first.find(']', open2);
    // The first bracket must hold an integer: "[100][150]Hi" is MPL2, and an empty second bracket,
    // as in "[100][]Hi", is MPL2 B.
    if (close2 != std::string_view::npos && LooksLikeInteger(first.substr(open + 1, close - open - 1)))
        return close2 == open2 + 1 ? sfMPL2B : sfMPL2;
    return std::nullopt;
}

// The rules for files that the first long line did not decide, by extension.
struct TExtensionDetector {
    const char* Extension;
    std::optional<TSubtitleFormat> (*Detect)(const TSubtitleLines& lines, size_t firstLine);
};
// Extensions are compared upper-case; .SSA and .ASS share one rule, as do .TXT and .MPL.
constexpr TExtensionDetector ExtensionDetectors[] = {
    {".SUB", DetectSub}, {".SRT", DetectSrt}, {".DKS", DetectDks},
    {".SSA", DetectSsa}, {".TXT", DetectTxtOrMpl}, {".MPL", DetectTxtOrMpl},
    {".ASS", DetectSsa}, {".VTT", DetectWebVTT},
};

} // namespace

std::string SubStationAlphaCaptionText(std::string_view eventText)
{
    // The same dialogue-text reading the Sub Station Alpha parser applies, for callers outside
    // this file.
    return SubStationAlphaText(eventText);
}

// ParseSubtitleLines indexes this table by the format value, so rows must stay in the order of
// TSubtitleFormat. The two MicroDVD rows and the two MPL2 rows share a parser that reads
// parser.Format to tell them apart; the two TMPlayer rows share one that does not.
const std::array<TSubtitleFormatRow, SubtitleFormatCount> SubtitleFormatTable = {{
    {"MicroDVD", ".TXT", true, true, ParseMicroDVD},
    {"MicroDVD Short", ".TXT", true, false, ParseMicroDVD},
    {"TMPlayer", ".TXT", false, false, ParseTMPlayer},
    {"TMPlayer B", ".TXT", false, false, ParseTMPlayer},
    {"TMPLayer multiline", ".TXT", false, false, ParseTMPlayerMultiline},
    {"SubRip", ".SRT", false, true, ParseSubRip},
    {"DVD Subtitle", ".SUB", false, false, ParseDVDSubtitle},
    {"SubViewer 1.0", ".SUB", false, true, ParseSubViewer1},
    {"SubViewer 2.0", ".SUB", false, true, ParseSubViewer2},
    {"DKS", ".DKS", false, false, ParseDKS},
    {"MPL", ".MPL", true, true, ParseMPL},
    {"MPL2", ".MPL", false, true, ParseMPL2},
    {"MPL2 B", ".MPL", false, false, ParseMPL2},
    {"Sub Station Alpha", ".SSA", false, true, ParseSubStationAlpha},
    {"WebVTT", ".VTT", false, true, ParseWebVTT},
}};

bool LoadSubtitleBytes(const std::string& path, std::string& text, TTextEncoding& encoding)
{
    // MaxSubtitleFileSize is passed to ReadFileBytes as its limit; a failed read returns false and
    // leaves text and encoding as they were.
    auto bytes = ReadFileBytes(path, MaxSubtitleFileSize);
    if (!bytes)
        return false;
    TTextEncoding mark;
    // With no byte order mark, no UTF-16 and valid UTF-8, the bytes are the text; otherwise
    // DecodeText converts them, with DetectSubtitleCodePage passed for the code page guess.
    if (DetectByteOrderMark(*bytes, mark) == 0 && !DetectUtf16WithoutMark(*bytes, mark) && IsValidUtf8(*bytes)) {
        // the common case needs no second copy of the file
        text = std::move(*bytes);
        encoding = TTextEncoding::teUtf8;
    } else {
        text = DecodeText(*bytes, &encoding, DetectSubtitleCodePage);
    }
    return true;
}

namespace {

void SplitLines(TSubtitleText& text)
{
    // This first pass only counts the lines for the reserve; NextSubtitleLine then walks the
    // offset from line to line.
    TSubtitleLines lines(text.Text);
    text.Lines.clear();
    text.Lines.reserve(lines.size());
    for (size_t offset = 0; offset < text.Text.size();)
        text.Lines.push_back(NextSubtitleLine(text.Text, offset));
}

} // namespace

void DecodeSubtitleText(std::string_view bytes, TSubtitleText& text)
{
    // Unlike LoadSubtitleBytes there is no UTF-8 shortcut: the bytes always go through DecodeText.
    text.Text = DecodeText(bytes, &text.Encoding, DetectSubtitleCodePage);
    SplitLines(text);
}

bool LoadSubtitleText(const std::string& path, TSubtitleText& text)
{
    // text.Text must be filled before SplitLines, which reads it.
    if (!LoadSubtitleBytes(path, text.Text, text.Encoding))
        return false;
    SplitLines(text);
    return true;
}

std::optional<TSubtitleFormat> DetectSubtitleFormat(const std::vector<std::string_view>& lines,
                                                    std::string_view extension)
{
    return DetectSubtitleFormat(TSubtitleLines(lines), extension);
}

std::optional<TSubtitleFormat> DetectSubtitleFormat(const TSubtitleLines& lines, std::string_view extension)
{
    // An extension that no row of ExtensionDetectors lists is not detected at all, whatever the
    // content.
    std::string upperExtension = UpperCase(extension);
    const TExtensionDetector* detector = nullptr;
    for (const auto& row : ExtensionDetectors)
        if (upperExtension == row.Extension)
            detector = &row;
    if (!detector)
        return std::nullopt;

    // Leading blank lines are skipped; a file of blank lines has no format.
    size_t j = 0;
    while (j < lines.size() && TrimView(lines[j]).empty())
        ++j;
    if (j == lines.size())
        return std::nullopt;
    // A WebVTT header, or an index line followed by a timing line, tells the format whatever
    // the first long line looks like: SubRip timing lines also pass for TMPlayer times.
    if (detector->Detect == DetectWebVTT)
        return DetectWebVTT(lines, j);
    // A SubRip block at the start is taken under any extension but .VTT, so a .TXT holding SubRip
    // is read as SubRip and its timing lines are not taken for TMPlayer times.
    if (IsSubRipIndex(TrimView(lines[j])) && j + 1 < lines.size() && CueTimingLine(TrimView(lines[j + 1]), false))
        return sfSubRip;

    // Only the first line of more than five characters is tried; if it decides nothing, the
    // extension's rule gets the lines from the first non-blank one.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimView(lines[i]);
        if (!LongerThan(line, 5))
            continue;
        if (auto format = DetectByFirstLongLine(line))
            return format;
        break;
    }
    return detector->Detect(lines, j);
}

std::string SubtitleFileProblem(const std::string& path)
{
    // FileSize gives no value when the size cannot be read, which is reported like a missing file.
    auto size = FileSize(path);
    if (!FileExists(path) || !size)
        return "cannot read the file";
    if (*size == 0)
        return "empty file";
    if (*size > MaxSubtitleFileSize)
        return FormatText("larger than %llu MiB", (unsigned long long)(MaxSubtitleFileSize >> 20));
    // The file is read and detected again; one that passes every check and has a format is taken
    // to have held no captions.
    if (!DetectSubtitleFormat(path))
        return "not a subtitle format we read";
    return "no captions in it";
}

std::optional<TSubtitleFormat> DetectSubtitleFormat(const std::string& path)
{
    std::string extension = UpperCase(ExtractFileExt(path));
    bool known = false;
    // The extension must be one of SubtitleExtensions, compared upper-case; the whole file is read
    // and decoded before detection.
    for (std::string_view subtitleExtension : SubtitleExtensions)
        known = known || extension == subtitleExtension;
    std::string text;
    TTextEncoding encoding;
    if (!known || !FileExists(path) || !LoadSubtitleBytes(path, text, encoding))
        return std::nullopt;
    return DetectSubtitleFormat(TSubtitleLines(text), extension);
}

void ParseSubtitleLines(TLoadSubtitles& context, const std::vector<std::string_view>& lines,
                        TSubtitleFormat format)
{
    ParseSubtitleLines(context, TSubtitleLines(lines), format);
}

void ParseSubtitleLines(TLoadSubtitles& context, const TSubtitleLines& lines, TSubtitleFormat format)
{
    // A format outside the table is ignored without any callback.
    if (format < 0 || format >= SubtitleFormatCount)
        return;
    // A new parser per call, so the progress count and the furthest line start at zero.
    TSubtitleParser parser(context, lines, format);
    SubtitleFormatTable[format].Parse(parser);
}

bool ParseSubtitleFile(TLoadSubtitles& context, const std::string& path, TSubtitleFormat format,
                       bool measureOnly, double frameRate)
{
    // MeasureOnly and FrameRate are set on the context before the parse and stay on it afterwards;
    // Encoding receives what the load found.
    context.MeasureOnly = measureOnly;
    context.FrameRate = frameRate;
    std::string text;
    if (!LoadSubtitleBytes(path, text, context.Encoding)) {
        TraceFormat("[ParseSubtitleFile] cannot read %s", path.c_str());
        return false;
    }
    // true means only that the file was read; it says nothing of how many captions came out or
    // whether a callback stopped the parse.
    ParseSubtitleLines(context, TSubtitleLines(text), format);
    return true;
}

std::string GetSubtitleFileFilter(const std::function<std::string(int id)>& languageText)
{
    // A translation is used when the callback is given and returns text; otherwise the English
    // wording.
    auto text = [&](int id, const char* english) {
        std::string translated = languageText ? languageText(id) : std::string();
        return translated.empty() ? std::string(english) : translated;
    };
    // The filter is a "|"-separated list of name and pattern pairs: first every subtitle extension
    // as "*" plus the extension, joined by ";", then one pair per extension naming its formats,
    // then all files.
    std::string filter = text(123, "Subtitle Files") + "|";
    for (size_t i = 0; i < SubtitleExtensions.size(); ++i)
        filter += (i ? ";*" : "*") + std::string(SubtitleExtensions[i]);
    filter += "|";
    for (std::string_view extension : SubtitleExtensions) {
        std::string names, patterns;
        for (const auto& row : SubtitleFormatTable) {
            // A format belongs to this entry when its table extension equals FormatExtension of
            // it; names and patterns grow once for each such format.
            if (row.Extension != FormatExtension(extension))
                continue;
            names += (names.empty() ? "" : ", ") + std::string(row.Name);
            patterns += (patterns.empty() ? "*" : ";*") + std::string(extension);
        }
        filter += names + "|" + patterns + "|";
    }
    return filter + FormatText("%s (*.*)|*.*", text(121, "All files").c_str());
}
