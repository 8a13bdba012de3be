// qorva subtitles: subtitle files (format detection, the captions read, lookup, conversion).
#include "Commands.h"

#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Runs the subtitles commands other than sync: detect names a file's format, parse prints every
// caption as text or JSON, at prints the caption showing at a time, convert writes a loaded file
// back out, and find lists subtitle files beside a media file. The loading commands share
// TakeFrameRate, ExpectArguments and LoadList, which take the options first, then check the
// positional count, then load with this default duration. AppendSeconds and PrintInPieces keep
// long outputs quick and small in memory. Subcommands maps names to handlers and help, and sync
// goes through SubtitleSyncCommand, which stays null unless the sync code is linked in.
constexpr double DefaultDuration = 4.0;

void Print(const std::string& text)
{
    // fwrite writes exactly text.size() bytes, with no newline added and no stop at an embedded
    // NUL.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The caption's lines joined by "|", as a time-coded file writes them.
std::string OneLine(std::string text)
{
    // Each '\r' becomes '|', e.g. "Hello\rWorld" prints as "Hello|World", so one caption keeps to
    // one tab-separated output line.
    std::replace(text.begin(), text.end(), '\r', '|');
    return text;
}

// The positional arguments after the options were taken; wrong counts are usage errors.
void ExpectArguments(const Arguments& arguments, size_t count, const char* names)
{
    // Leftover options are refused before the count is checked, so a mistyped option is reported
    // as itself rather than as a wrong argument count.
    RejectUnknownOptions(arguments);
    if (arguments.size() != count)
        throw UsageError(std::string("expected ") + names);
}

double TakeFrameRate(Arguments& arguments)
{
    auto fps = TakeOption(arguments, "fps");
    if (!fps)
        return 25.0;
    double value = NumberArgument(*fps, "--fps");
    // !(value > 0) also rejects NaN, which fails every comparison, and isfinite rejects infinity,
    // so the rate returned is always positive and finite.
    if (!(value > 0) || !std::isfinite(value))
        throw UsageError("--fps must be a positive number");
    return value;
}

// False, with a message, when path names no file.
bool RequireFile(const std::string& path)
{
    if (FileExists(path))
        return true;
    std::fprintf(stderr, "qorva subtitles: cannot read %s\n", path.c_str());
    return false;
}

// Tells on stderr why path gave nothing.
void ReportProblem(const std::string& path)
{
    std::fprintf(stderr, "qorva subtitles: %s: %s\n", path.c_str(), SubtitleFileProblem(path).c_str());
}

// Loads path into list with sorting on; false (message printed) when the file is missing or
// gave no captions.
bool LoadList(TFilmCaptionList& list, const std::string& path, double frameRate)
{
    if (!RequireFile(path))
        return false;
    if (list.LoadFromFile(path, true, DefaultDuration, frameRate))
        return true;
    ReportProblem(path);
    return false;
}

int RunDetect(Arguments& arguments)
{
    ExpectArguments(arguments, 1, "FILE");
    if (!RequireFile(arguments[0]))
        return ecFailure;
    auto format = DetectSubtitleFormat(arguments[0]);
    if (!format) {
        Print("none\n");
        ReportProblem(arguments[0]);
        return ecFailure;
    }
    Print(FormatText("%d %s\n", int(*format), SubtitleFormatTable[*format].Name));
    return ecSuccess;
}

// Seconds with three decimals, as "%.3f" writes them (formatting a long film's times with
// printf was a quarter of the whole parse).
void AppendSeconds(std::string& out, double seconds)
{
    // whole milliseconds in integer arithmetic, unless the value lies so near half a
    // millisecond that only the exact decimal expansion can round it
    double milliseconds = seconds * 1000;
    double fraction = milliseconds - std::floor(milliseconds);
    // Below 1e15 milliseconds a double holds every whole number exactly and llround cannot
    // overflow a long long; larger or non-finite values go to the fallback.
    if (std::fabs(milliseconds) < 1e15 && std::fabs(fraction - 0.5) > 1e-6) {
        long long whole = std::llround(milliseconds);
        // The sign is written on its own so the digit arithmetic works on a count of 0 or more;
        // signbit also catches values that round to zero, e.g. -0.0004 gives "-0.000", as "%.3f"
        // does.
        if (std::signbit(seconds)) {
            out += '-';
            whole = -whole;
        }
        char digits[24];
        // The whole seconds come from whole / 1000 and the decimals from its last three digits,
        // e.g. 12.3456 s gives 12346 ms, written as "12" "." "346".
        out.append(digits, std::to_chars(digits, digits + sizeof digits, whole / 1000).ptr);
        out += '.';
        out += char('0' + whole / 100 % 10);
        out += char('0' + whole / 10 % 10);
        out += char('0' + whole % 10);
        return;
    }
    char digits[64];
    // to_chars with fixed notation and precision 3 rounds as printf does; a value too long for 64
    // characters falls back to FormatText.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
    if (error == std::errc())
        out.append(digits, end);
    else
        out += FormatText("%.3f", seconds);
}

std::string JsonNumber(double value)
{
    // JSON has no NaN or infinity, so those are written as null.
    return std::isfinite(value) ? FormatText("%.3f", value) : "null";
}

// Prints out once it holds a good piece, so that a long file is never held whole as text.
void PrintInPieces(std::string& out)
{
    // The threshold is 65536 bytes, and out is emptied after each flush, so memory stays near that
    // size however many captions there are.
    if (out.size() > (1 << 16)) {
        Print(out);
        out.clear();
    }
}

void PrintCaptionsAsJson(TFilmCaptionList& list)
{
    std::string out = "{\"encoding\": " + JsonString(TextEncodingName(list.Encoding)) + ", \"captions\": [";
    for (int i = 0; i < list.Count(); ++i) {
        TFilmCaptionData* caption = list.Get(i);
        out += i ? ",\n " : "\n ";
        out += "{\"start\": " + JsonNumber(caption->StartTime()) + ", \"duration\": " +
               JsonNumber(caption->Duration()) + ", \"text\": " + JsonString(caption->GetText()) +
               ", \"lines\": [";
        bool first = true;
        for (const auto& line : caption->GetLines()) {
            out += first ? "" : ", ";
            first = false;
            out += FormatText("{\"text\": %s, \"flags\": %u, \"colour\": %u}", JsonString(line.Text).c_str(),
                              line.Flags, line.Colour);
        }
        out += "]}";
        PrintInPieces(out);
    }
    // An empty list closes as "[]}", and a filled one puts the closing bracket on a line after the
    // last caption.
    Print(out + (list.Count() ? "\n]}\n" : "]}\n"));
}

int RunParse(Arguments& arguments)
{
    double frameRate = TakeFrameRate(arguments);
    bool json = TakeFlag(arguments, "json");
    bool intelligence = TakeFlag(arguments, "intelligence");
    ExpectArguments(arguments, 1, "FILE");
    TFilmCaptionList list;
    if (!LoadList(list, arguments[0], frameRate))
        return ecFailure;
    // The analysis changes the loaded list in place before either output form is built, so both
    // forms show the corrected timing.
    if (intelligence)
        TSubtitleIntellect(&list).Analyse();
    if (json) {
        PrintCaptionsAsJson(list);
    } else {
        std::string out;
        for (int i = 0; i < list.Count(); ++i) {
            TFilmCaptionData* caption = list.Get(i);
            AppendSeconds(out, caption->StartTime());
            out += '\t';
            AppendSeconds(out, caption->Duration());
            out += '\t';
            out += OneLine(caption->GetText());
            out += '\n';
            PrintInPieces(out);
        }
        Print(out);
    }
    return ecSuccess;
}

int RunAt(Arguments& arguments)
{
    double frameRate = TakeFrameRate(arguments);
    ExpectArguments(arguments, 2, "FILE SECONDS");
    double position = NumberArgument(arguments[1], "SECONDS");
    TFilmCaptionList list;
    if (!LoadList(list, arguments[0], frameRate))
        return ecFailure;
    // No caption at that position is not an error: an empty line is printed and the exit is still
    // success.
    TFilmCaptionData* caption = list.GetCaptionAt(position);
    Print((caption ? OneLine(caption->GetText()) : std::string()) + "\n");
    return ecSuccess;
}

int RunConvert(Arguments& arguments)
{
    double frameRate = TakeFrameRate(arguments);
    ExpectArguments(arguments, 2, "FILE OUT");
    TFilmCaptionList list;
    if (!LoadList(list, arguments[0], frameRate))
        return ecFailure;
    // No format is passed here, unlike sync, which saves in the format the file was read in.
    if (!list.SaveToFile(arguments[1])) {
        std::fprintf(stderr, "qorva subtitles: cannot write %s\n", arguments[1].c_str());
        return ecFailure;
    }
    return ecSuccess;
}

int RunFind(Arguments& arguments)
{
    double frameRate = TakeFrameRate(arguments);
    auto duration = TakeOption(arguments, "duration");
    double mediaDuration = duration ? NumberArgument(*duration, "--duration") : 0;
    // These are the same NaN and infinity checks as for --fps, but 0 is allowed and is the value
    // when --duration is absent.
    if (!(mediaDuration >= 0) || !std::isfinite(mediaDuration))
        throw UsageError("--duration must be a number of seconds, 0 or more");
    ExpectArguments(arguments, 1, "MEDIA");
    if (!RequireFile(arguments[0]))
        return ecFailure;
    TSubtitleLoader loader;
    loader.Search(arguments[0], frameRate, mediaDuration);
    for (const auto& candidate : loader.SelectedCandidates())
        Print(candidate.Path + "\n");
    // Every selected candidate is printed, yet the exit is failure when Current() is empty, so a
    // list can appear alongside exit 1.
    return loader.Current().empty() ? ecFailure : ecSuccess;
}

const TSubcommand Subcommands[] = {
    {"detect", "Usage: qorva subtitles detect FILE\n"
               "  Prints the number and name of the file's subtitle format, or \"none\" (exit 1) and\n"
               "  the reason on stderr.\n",
     RunDetect},
    {"parse", "Usage: qorva subtitles parse FILE [--fps F] [--intelligence] [--json]\n"
              "  Prints every caption as START<TAB>DURATION<TAB>TEXT (seconds, lines joined by \"|\"),\n"
              "  sorted by start; --fps is the media frame rate (default 25); --intelligence corrects\n"
              "  the timing first (durations from text length, duplicates, overlaps, joins, pauses);\n"
              "  --json prints {encoding, captions: [{start, duration, text, lines: [{text, flags,\n"
              "  colour}]}]}, encoding being the one the file was read in (\"UTF-8\", \"Windows-1250\", ...).\n"
              "  Exit 1, with the reason on stderr, when no caption was read.\n",
     RunParse},
    {"at", "Usage: qorva subtitles at FILE SECONDS [--fps F]\n"
           "  Prints the text of the caption showing at SECONDS (an empty line for none).\n",
     RunAt},
    {"convert", "Usage: qorva subtitles convert FILE OUT [--fps F]\n"
                "  Writes the captions of FILE to OUT in the time-coded format (h:mm:ss:text).\n",
     RunConvert},
    {"find", "Usage: qorva subtitles find MEDIA [--fps F] [--duration S]\n"
             "  Prints the subtitle files beside MEDIA, best first, one path per line: those named\n"
             "  after MEDIA first, then the others, each ranked by how close the last caption is to\n"
             "  the media's duration S (seconds, default 0) and the name to the media's name; files\n"
             "  of another disc part (CD1..CD4) are left out. --fps converts frame-counted files\n"
             "  (default 25). Exit 1 when none is named after MEDIA (the player loads none).\n",
     RunFind},
    {"sync", "Usage: qorva subtitles sync FILM SUBTITLES [--out FILE] [--audio-track N] [--json]\n"
             "  Fits the captions to the speech in the film's audio (track N, from 0): prints the status,\n"
             "  the offset (seconds), the scale (film time = scale x caption time + offset), the frame rate\n"
             "  the captions were timed for and the confidence (0-1); --out writes the moved captions to\n"
             "  FILE; --json prints {status, offset, scale, timedForFps, confidence, overUnchanged,\n"
             "  captions}. Exit 1, the captions unchanged, when the film has no audio or speech, the\n"
             "  file too few captions, or no timing fits clearly.\n",
     [](Arguments& arguments) {
         // This is thrown as a runtime error rather than a usage error, so main prints the message
         // without the group's usage and exits with ecFailure.
         if (!SubtitleSyncCommand)
             throw std::runtime_error("sync runs in qorva-media, which was not found");
         return SubtitleSyncCommand(arguments);
     }},
};

int RunSubtitles(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

std::string GroupUsage()
{
    std::string usage;
    for (const auto& subcommand : Subcommands)
        usage += subcommand.Usage;
    return usage;
}

// Dynamic initialization within a file follows the order of definition, so this string is built
// from Subcommands before SubtitlesCommand takes its c_str(). The pointer stays valid because the
// string is never changed.
const std::string SubtitlesUsage = GroupUsage();

} // namespace

// It is defined outside the anonymous namespace so the sync file can assign it, and it stays null
// in a program without that file.
int (*SubtitleSyncCommand)(Arguments& arguments) = nullptr;

const TCommandGroup SubtitlesCommand = {"subtitles", "subtitle files: detect, parse, at, convert, find, sync",
                                        SubtitlesUsage.c_str(), RunSubtitles};
