// Finds the subtitle files in a media file's folder and ranks them by how well they fit the
// media: last caption time against the media's duration, and name against the media's name.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TSubtitleCandidate {
    std::string Path;        // full path of the subtitle file
    long long LatestTime;    // its latest caption time in whole seconds, -1 when unknown
};

class TSubtitleLoader {
public:
    // Lists the subtitle files beside mediaPath into four lists (one per disc part "CD1".."CD4",
    // names without a part in the first), each ranked best first, and selects the list of the
    // media's own part. frameRate converts frame-counted formats; mediaDuration in seconds.
    void Search(const std::string& mediaPath, double frameRate, double mediaDuration);

    std::string Current();        // the selected candidate, empty when there is none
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
    // Lower is better: 0.4 x |time - duration| + 60 x EditDistance(upper-cased path, media name).
    static double CandidateScore(const TSubtitleCandidate& candidate, const std::string& mediaName,
                                 double mediaDuration);

private:
    std::array<std::vector<TSubtitleCandidate>, 4> Lists;
};
