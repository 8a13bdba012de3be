// Finds and ranks the subtitle files beside a media file.
#include "Subtitles/SubtitleLoaderUnit.h"

#include "Subtitles/Levenshtein.h"
#include "Subtitles/SubTools.h"
#include "Subtitles/SubtitleFormats.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <dirent.h>

namespace {

// Regular files of folder whose extension is a subtitle extension, in name order.
std::vector<std::string> ListSubtitleFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (IsSubtitleExtension(ExtractFileExt(name)) && FileExists(folder + name))
                names.push_back(std::move(name));
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

long long WholeSeconds(double seconds)
{
    if (!(seconds >= 0))
        return -1;
    return seconds >= double(INT_MAX) ? INT_MAX : std::llround(seconds);
}

} // namespace

int TSubtitleLoader::CdIndex(const std::string& name)
{
    int index = 0;
    for (int n = 1; n <= 4; ++n)
        if (name.find("CD" + std::to_string(n)) != std::string::npos)
            index = n - 1;
    return index;
}

double TSubtitleLoader::LatestSubtitleTime(const std::string& path, double frameRate)
{
    try {
        auto format = DetectSubtitleFormat(path);
        if (!format)
            return -1;
        TLoadSubtitles context;
        if (!ParseSubtitleFile(context, path, *format, true, frameRate))
            return -1;
        double seconds = context.LatestTime * 86400;
        return seconds > 0 ? seconds : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

double TSubtitleLoader::CandidateScore(const TSubtitleCandidate& candidate, const std::string& mediaName,
                                       double mediaDuration)
{
    double time = candidate.LatestTime < 0 ? double(INT_MAX) : double(candidate.LatestTime);
    return 0.4 * std::fabs(time - mediaDuration) +
           0.6 * (100.0 * TDistance::EditDistance(UpperCase(candidate.Path), mediaName));
}

void TSubtitleLoader::Search(const std::string& mediaPath, double frameRate, double mediaDuration)
{
    CurrentIndex = -1;
    const std::string fullPath = ExpandFileName(mediaPath);
    const std::string mediaName = ExtractFileName(fullPath);
    const std::string folder = ExtractFilePath(fullPath);
    for (auto& list : Lists)
        list.clear();

    const std::vector<std::string> names = ListSubtitleFiles(folder);
    for (const std::string& name : names)
        Lists[size_t(CdIndex(name))].push_back({folder + name, WholeSeconds(LatestSubtitleTime(folder + name, frameRate))});

    // Each score is computed once, not inside the comparisons.
    for (auto& list : Lists) {
        std::vector<std::pair<double, size_t>> order;
        for (size_t i = 0; i < list.size(); ++i)
            order.emplace_back(CandidateScore(list[i], mediaName, mediaDuration), i);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TSubtitleCandidate> ranked;
        for (const auto& [score, i] : order)
            ranked.push_back(std::move(list[i]));
        list = std::move(ranked);
    }

    if (!names.empty())
        CurrentIndex = 0;
    SelectedList = CdIndex(mediaName);
    if (CurrentIndex >= int(Lists[size_t(SelectedList)].size()))
        SelectedList = 0;
}

std::string TSubtitleLoader::Current()
{
    const auto& list = Lists[size_t(SelectedList)];
    if (CurrentIndex >= int(list.size()))
        CurrentIndex = int(list.size()) - 1;
    return CurrentIndex >= 0 ? list[size_t(CurrentIndex)].Path : std::string();
}

bool TSubtitleLoader::HasNext() const
{
    return CurrentIndex + 1 < int(Lists[size_t(SelectedList)].size());
}

std::string TSubtitleLoader::Next()
{
    if (!HasNext())
        return {};
    ++CurrentIndex;
    return Lists[size_t(SelectedList)][size_t(CurrentIndex)].Path;
}
