// Writing captions back in the subtitle formats that can hold what the player keeps of them
// (times, lines and line styles), so a saved file stays in the format it was read in.
#pragma once

#include "Subtitles/Formats/CaptionLine.h"
#include "Subtitles/Formats/SubtitleFormats.h"

#include <string>
#include <vector>

// One caption as it is written: start and duration in seconds, and its lines.
struct TWrittenCaption {
    double Start = 0;
    double Duration = 0;
    std::vector<TFilmCaptionLine> Lines;
};

// Whether WriteSubtitleText can write format: SubRip, WebVTT, MicroDVD, MPL2 and the
// time-coded TMPlayer format.
bool CanWriteSubtitleFormat(TSubtitleFormat format);

// The format a file saved under path is written in: current when it can be written and the
// name keeps its extension, else the writable format that extension names (".srt" SubRip,
// ".vtt" WebVTT, ".mpl" MPL2), else the time-coded TMPlayer format.
TSubtitleFormat SaveFormatFor(const std::string& path, TSubtitleFormat current);

// The text of a file of the captions in format (a writable one; any other gets the time-coded
// format), lines ended by CR LF. frameRate converts times to MicroDVD's frame numbers.
std::string WriteSubtitleText(const std::vector<TWrittenCaption>& captions, TSubtitleFormat format, double frameRate);
