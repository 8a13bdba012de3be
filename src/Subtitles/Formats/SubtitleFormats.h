// The subtitle file formats the player reads: the table of the formats, detection of a
// file's format, the parser that hands each caption to a callback, and the open-dialog filter.
#pragma once

#include "Subtitles/Formats/SubtitleLines.h"
#include "qlib/TextCodec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSubtitleParser;

// Row numbers of SubtitleFormatTable.
enum TSubtitleFormat : int {
    sfMicroDVD, sfMicroDVDShort, sfTMPlayer, sfTMPlayerB, sfTMPlayerMultiline, sfSubRip,
    sfDVDSubtitle, sfSubViewer1, sfSubViewer2, sfDKS, sfMPL, sfMPL2, sfMPL2B, sfSubStationAlpha, sfWebVTT
};
constexpr int SubtitleFormatCount = 15;

// Inside the parser times are day fractions (seconds / 86400); these mark what a caption lacks.
constexpr double NoEndTime = -2.0;
constexpr double NoStartTime = -1.0;

// A subtitle file decoded to UTF-8 and cut into lines (views into Text).
struct TSubtitleText {
    std::string Text;
    std::vector<std::string_view> Lines;
    TTextEncoding Encoding = TTextEncoding::teUtf8;
};

// Decodes file bytes (UTF-8 when valid, byte-order marks honoured, else the detected code
// page) and cuts them into lines at CR, LF or CR LF.
void DecodeSubtitleText(std::string_view bytes, TSubtitleText& text);
// The same for a file; false when it cannot be read.
bool LoadSubtitleText(const std::string& path, TSubtitleText& text);
// A file decoded to UTF-8 without cutting it into lines (see TSubtitleLines).
bool LoadSubtitleBytes(const std::string& path, std::string& text, TTextEncoding& encoding);

// The parse context, one per parse.
struct TLoadSubtitles {
    // Receives caption text (lines joined by CR), end and start in days; returns false to stop.
    std::function<bool(const std::string& text, double end, double start)> OnCaption;
    // Now and then, the share of the lines read so far (0..1); returns false to stop.
    std::function<bool(double fraction)> OnProgress;
    double FrameRate = 25.0;    // frames per second for the frame-counted formats
    bool MeasureOnly = false;   // only raise LatestTime, pass nothing on
    double LatestTime = 0;      // days: the latest end (or start) seen in measure-only mode
    TTextEncoding Encoding = TTextEncoding::teUtf8;  // of the file last parsed
};

struct TSubtitleFormatRow {
    const char* Name;       // shown in the file dialog
    const char* Extension;  // upper case, with the dot
    bool Frames;            // times are frame numbers (else clock times)
    bool EndTimes;          // the file gives each caption its end (else only starts)
    void (*Parse)(TSubtitleParser& parser);
};
extern const std::array<TSubtitleFormatRow, SubtitleFormatCount> SubtitleFormatTable;

// Larger files are refused: a film's subtitles take about 100 KB, so 16 MiB holds those of a
// hundred films, while the 500 MB files seen took a minute to parse on the window's thread.
constexpr uint64_t MaxSubtitleFileSize = 16ull << 20;

// The format of a subtitle file; nullopt when it is missing, has another extension or is not
// recognised.
std::optional<TSubtitleFormat> DetectSubtitleFormat(const std::string& path);
// The same for lines already loaded; extension as ".srt" (any case).
std::optional<TSubtitleFormat> DetectSubtitleFormat(const std::vector<std::string_view>& lines,
                                                    std::string_view extension);
std::optional<TSubtitleFormat> DetectSubtitleFormat(const TSubtitleLines& lines, std::string_view extension);

// Why a file gives no captions, for a message: "empty file", "larger than 512 MiB", "not a
// subtitle format we read" (another extension or content), "no captions in it".
std::string SubtitleFileProblem(const std::string& path);

// The caption text of a Sub Station Alpha event's text field: override blocks and drawings
// removed (bold, italic and underline kept as style codes), "\N" a line break.
std::string SubStationAlphaCaptionText(std::string_view eventText);

// Reads path and passes its captions to context.OnCaption (or measures them). False only when
// the file could not be read.
bool ParseSubtitleFile(TLoadSubtitles& context, const std::string& path, TSubtitleFormat format,
                       bool measureOnly, double frameRate);
// Parses lines already loaded, with the context's MeasureOnly and FrameRate.
void ParseSubtitleLines(TLoadSubtitles& context, const std::vector<std::string_view>& lines,
                        TSubtitleFormat format);
void ParseSubtitleLines(TLoadSubtitles& context, const TSubtitleLines& lines, TSubtitleFormat format);

// Filter text of the open dialog: "description|patterns|" pairs. languageText gives the
// interface texts 121 ("All files") and 123 ("Subtitle Files"); the English ones when empty.
std::string GetSubtitleFileFilter(const std::function<std::string(int id)>& languageText = {});
