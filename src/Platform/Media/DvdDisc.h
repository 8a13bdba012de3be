// TDvdDiscInfo: what a DVD-Video disc holds (titles, chapters, angles, audio and subpicture
// languages, forbidden user operations), read from its IFO files without playing it.
#pragma once

#include <string>
#include <vector>

// Why a disc could not be read, in the user's terms.
enum TDvdProblem {
    dpNone,
    dpNotFound,    // the path names nothing
    dpNotADisc,    // a folder or file without a DVD-Video structure
    dpUnreadable,  // a device or image that cannot be opened or read
    dpDamaged,     // the structure is there but an information file is broken
    dpNoTitles,    // the disc has no title that can be played
};

struct TDvdAudioStream {
    int Language = -1;  // language id (see DvdLanguageId), -1 when the disc gives none
    int Format = 0;     // 0 AC3, 2/3 MPEG, 4 LPCM, 6 DTS (the disc's coding)
};

struct TDvdTitle {
    int Chapters = 0;
    int Angles = 0;
    double Seconds = 0;  // playing time of the title's first program chain
    int FramesPerSecond = 25;  // 25 for PAL video, 30 for NTSC (the disc's field rate halved)
    std::vector<double> ChapterStarts;  // seconds from the title's start, one per chapter
    std::vector<TDvdAudioStream> Audio;
    std::vector<int> Subpictures;  // language ids, -1 where a stream has none
    bool ChapterPlayForbidden = false;  // the disc forbids choosing a chapter in this title
};

struct TDvdDiscInfo {
    TDvdProblem Problem = dpNone;
    std::string Message;  // the reason when Problem is set
    std::string Root;     // the path the disc is played from (a device, image or folder)
    std::vector<TDvdTitle> Titles;

    bool Valid() const { return Problem == dpNone; }
};

// Reads a disc: a block device, an ISO image, a disc folder or its VIDEO_TS folder.
TDvdDiscInfo ReadDvdDisc(const std::string& path);

// The first optical drive the system lists ("" when there is none).
std::string FirstOpticalDrive();

// A language id is the disc's two-letter ISO 639 code packed as (first << 8) | second.
int DvdLanguageId(const std::string& code);
std::string DvdLanguageCode(int id);
// The language's English name ("" for an id the table does not hold).
std::string DvdLanguageName(int id);
