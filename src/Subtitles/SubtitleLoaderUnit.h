// Finds the subtitle files in a media file's folder and ranks them by how well they fit the
// media; only a file whose name belongs to the media's is loaded without being asked for.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

struct TSubtitleCandidate {
    std::string Path;        // full path of the subtitle file
    long long LatestTime;    // its latest caption time in whole seconds, -1 when unknown
};

class TSubtitleLoader {
public:
    // Lists the subtitle files beside mediaPath into four lists (one per disc part "CD1".."CD4",
    // names without a part in the first), each ranked: the files that belong to the media
    // (BelongsToMedia) best first, then the others best first. The list of the media's own part
    // is selected; its first file is current only when it belongs to the media, so that Next
    // steps to the first of the others. frameRate converts frame-counted formats; mediaDuration
    // in seconds.
    void Search(const std::string& mediaPath, double frameRate, double mediaDuration);

    std::string Current();        // the current candidate, empty when there is none
    bool HasNext() const;
    std::string Next();           // the following candidate (it becomes current), or empty

    const std::vector<TSubtitleCandidate>& Candidates(int list) const { return Lists.at(size_t(list)); }
    const std::vector<TSubtitleCandidate>& SelectedCandidates() const { return Lists[size_t(SelectedList)]; }

    int CurrentIndex = -1;
    int SelectedList = 0;

    // 0..3 for the last of "CD1".."CD4" (exact case) in name, else 0.
    static int CdIndex(const std::string& name);
    // The latest caption time of a subtitle file in seconds (measured, not loaded), -1 when the
    // format is unknown, nothing was timed or the file cannot be read.
    static double LatestSubtitleTime(const std::string& path, double frameRate);
    // True when a subtitle file (name without folder) was named after the media file. Both names
    // lose their extension and are compared as their words (runs of letters and digits, letter
    // case ignored). The subtitle belongs when one name is the other or starts with it, and
    // what the longer adds marks no episode or disc ("S01E02", "1x02", "CD2", "Part 2"): so
    // "Film.pl.srt", "Film_PL.srt" and "Film.2019.srt" belong to "Film.2019.mkv", "Show.srt" to
    // no episode. Otherwise it belongs when both names hold the same numbers in the same order
    // and differ in at most a quarter of the longer name's characters: "film1.srt" is not for
    // "film2.avi", nor "Show.S01E01.srt" for "Show.S01E10.mkv".
    static bool BelongsToMedia(const std::string& subtitleName, const std::string& mediaName);
    // Lower is better: 0.4 x |time - duration| + 60 x EditDistance(upper-cased path, media name).
    static double CandidateScore(const TSubtitleCandidate& candidate, const std::string& mediaName,
                                 double mediaDuration);

private:
    // The latest caption time of path, measured again only when the file or frameRate changed
    // since the search before (a film that loops searches again).
    double MeasuredLatestTime(const std::string& path, double frameRate);

    std::array<std::vector<TSubtitleCandidate>, 4> Lists;
    struct TMeasured {
        std::string Stamp;
        double FrameRate;
        double Latest;
    };
    std::map<std::string, TMeasured> FMeasured;  // the files of the last search's folder
};
