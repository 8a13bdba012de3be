// Finds and ranks the subtitle files beside a media file.
#include "Subtitles/SubtitleLoaderUnit.h"

#include "Subtitles/Levenshtein.h"
#include "Subtitles/SubTools.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <dirent.h>
#include <tuple>

namespace {

// Regular files of folder whose extension is a subtitle extension, in name order.
std::vector<std::string> ListSubtitleFiles(const std::string& folder)
{
    // When the folder cannot be opened the result is empty; each name is appended to folder
    // directly, so folder must end with a separator.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (IsSubtitleExtension(ExtractFileExt(name)) && FileExists(folder + name))
                names.push_back(std::move(name));
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting by name makes it fixed, and Search's stable_sort keeps
    // it among equal ranks.
    std::sort(names.begin(), names.end());
    return names;
}

// The words of a file name without its extension: runs of ASCII letters (lower case) and
// digits; other bytes (UTF-8 letters included) stay as they are, every other run of
// characters becomes one blank.
std::vector<std::string> NameWords(const std::string& fileName)
{
    // Starts with one empty word collecting characters; a separator opens a new word only when the
    // current one is not empty, so "Film.._PL" gives "film", "pl".
    std::vector<std::string> words(1);
    for (char c : ChangeFileExt(fileName, "")) {
        auto byte = static_cast<unsigned char>(c);
        // std::tolower leaves bytes of 0x80 and above unchanged in the default C locale.
        if (std::isalnum(byte) || byte >= 0x80)
            words.back() += char(std::tolower(byte));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

bool AllDigits(std::string_view text)
{
    // Empty text is not digits, so a bare "cd" or "e" is no part word.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "s01e02", "1x02", "e02", "ep2", "cd2", "disc2", "part2": a word naming an episode or a disc.
bool IsPartWord(std::string_view word)
{
    // "1x02": the x is at index 1 (at most 2 allowed), "1" and "02" are digits, and 2 digits
    // follow, which is at most 3, so it is a part word.
    size_t x = word.find('x');
    if (x != std::string_view::npos && x <= 2 && AllDigits(word.substr(0, x)) && AllDigits(word.substr(x + 1)) &&
        word.size() - x - 1 <= 3)
        return true;
    // Every word starting with 's' is decided here: "s01e02" has its e at 3, "01" before and "02"
    // after are digits; "se" fails on an empty number.
    if (word.starts_with('s')) {
        size_t e = word.find('e');
        return e != std::string_view::npos && AllDigits(word.substr(1, e - 1)) && AllDigits(word.substr(e + 1, 2));
    }
    // "ep2" matches "ep", "e02" matches "e"; "episode" alone fails, and NamesPart catches "episode
    // 2".
    for (std::string_view prefix : {"cd", "disc", "disk", "part", "pt", "ep", "e"})
        if (word.starts_with(prefix) && AllDigits(word.substr(prefix.size())))
            return true;
    return false;
}

// True when words name an episode or a disc: a part word, or "part", "cd", "disc", "episode"
// followed by a number.
bool NamesPart(const std::vector<std::string>& words, size_t from)
{
    static constexpr std::string_view Counted[] = {"cd", "disc", "disk", "part", "pt", "ep", "episode"};
    for (size_t i = from; i < words.size(); ++i) {
        if (IsPartWord(words[i]))
            return true;
        // Catches a part named across two words, as "part 2" is after NameWords splits it.
        if (i + 1 < words.size() && AllDigits(words[i + 1]) &&
            std::find(std::begin(Counted), std::end(Counted), words[i]) != std::end(Counted))
            return true;
    }
    return false;
}

// The numbers of a name in their order, without leading zeros ("S01E1" and "s1e01" alike).
std::vector<std::string> Numbers(const std::vector<std::string>& words)
{
    std::vector<std::string> numbers;
    for (const std::string& word : words)
        for (size_t i = 0; i < word.size();) {
            if (!std::isdigit(static_cast<unsigned char>(word[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end])))
                ++end;
            // Leading zeros are dropped but one digit is kept: "007" gives "7", "000" gives "0".
            while (i + 1 < end && word[i] == '0')
                ++i;
            numbers.push_back(word.substr(i, end - i));
            i = end;
        }
    return numbers;
}

std::string JoinWords(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

long long WholeSeconds(double seconds)
{
    // NaN and negative times become -1, the unknown marker; very large ones are clamped before
    // rounding.
    if (!(seconds >= 0))
        return -1;
    return seconds >= double(INT_MAX) ? INT_MAX : std::llround(seconds);
}

} // namespace

int TSubtitleLoader::CdIndex(const std::string& name)
{
    int index = 0;
    // A later n wins whatever its place in the name: "CD3_CD1" gives 2, not 0.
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
        // LatestTime is in days; zero or less means nothing was timed.
        double seconds = context.LatestTime * 86400;
        return seconds > 0 ? seconds : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

double TSubtitleLoader::MeasuredLatestTime(const std::string& path, double frameRate)
{
    const std::string stamp = FileStamp(path);
    auto known = FMeasured.find(path);
    // Reused only with a stamp and frame rate both equal; a failed measurement (-1) is stored and
    // reused too.
    if (!stamp.empty() && known != FMeasured.end() && known->second.Stamp == stamp && known->second.FrameRate == frameRate)
        return known->second.Latest;
    double latest = LatestSubtitleTime(path, frameRate);
    FMeasured[path] = {stamp, frameRate, latest};
    return latest;
}

bool TSubtitleLoader::BelongsToMedia(const std::string& subtitleName, const std::string& mediaName)
{
    std::vector<std::string> subtitle = NameWords(subtitleName), media = NameWords(mediaName);
    if (subtitle.empty() || media.empty())
        return false;
    const auto& shorter = subtitle.size() <= media.size() ? subtitle : media;
    const auto& longer = subtitle.size() <= media.size() ? media : subtitle;
    // "film" and "film pl" belong; "show" and "show s01e02" do not, because the added word names
    // an episode.
    if (std::equal(shorter.begin(), shorter.end(), longer.begin()))
        return !NamesPart(longer, shorter.size());
    if (Numbers(subtitle) != Numbers(media))
        return false;
    std::string a = JoinWords(subtitle), b = JoinWords(media);
    // "film one 2019" and "film uno 2019" hold the same numbers and are 2 edits apart; 4 x 2 = 8
    // is at most 13, so they belong.
    return 4 * size_t(TDistance::EditDistance(a, b)) <= std::max(a.size(), b.size());
}

double TSubtitleLoader::CandidateScore(const TSubtitleCandidate& candidate, const std::string& mediaName,
                                       double mediaDuration)
{
    // An unknown time counts as INT_MAX seconds, which pushes the file far behind. The whole path
    // is compared, not only the file name, and each edit weighs 60, against 0.4 per second of time
    // difference.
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
    std::map<std::string, TMeasured> measured;
    for (const std::string& name : names) {
        double latest = MeasuredLatestTime(folder + name, frameRate);
        // FMeasured keeps only this folder's files, so entries from earlier folders are dropped.
        measured[folder + name] = FMeasured[folder + name];
        Lists[size_t(CdIndex(name))].push_back({folder + name, WholeSeconds(latest)});
    }
    FMeasured = std::move(measured);

    // Each score is computed once, not inside the comparisons.
    std::vector<bool> firstBelongs(Lists.size());
    for (size_t part = 0; part < Lists.size(); ++part) {
        auto& list = Lists[part];
        struct TRank {
            bool Foreign;
            double Score;
            size_t Index;
        };
        std::vector<TRank> order;
        for (size_t i = 0; i < list.size(); ++i)
            order.push_back({!BelongsToMedia(ExtractFileName(list[i].Path), mediaName),
                             CandidateScore(list[i], mediaName, mediaDuration), i});
        // false sorts before true, so belonging files come first; stable sorting keeps name order
        // on equal scores.
        std::stable_sort(order.begin(), order.end(), [](const TRank& a, const TRank& b) {
            return std::tie(a.Foreign, a.Score) < std::tie(b.Foreign, b.Score);
        });
        std::vector<TSubtitleCandidate> ranked;
        for (const TRank& rank : order)
            ranked.push_back(std::move(list[rank.Index]));
        list = std::move(ranked);
        firstBelongs[part] = !order.empty() && !order.front().Foreign;
    }

    SelectedList = CdIndex(mediaName);
    if (Lists[size_t(SelectedList)].empty())
        SelectedList = 0;
    // Otherwise CurrentIndex stays -1: Current is empty and Next returns the first candidate.
    if (firstBelongs[size_t(SelectedList)])
        CurrentIndex = 0;
}

std::string TSubtitleLoader::Current()
{
    const auto& list = Lists[size_t(SelectedList)];
    // CurrentIndex is public and may lie beyond the list; it is clamped to the last entry, or -1
    // for an empty list.
    if (CurrentIndex >= int(list.size()))
        CurrentIndex = int(list.size()) - 1;
    return CurrentIndex >= 0 ? list[size_t(CurrentIndex)].Path : std::string();
}

bool TSubtitleLoader::HasNext() const
{
    // With CurrentIndex at -1, a non-empty list has a next.
    return CurrentIndex + 1 < int(Lists[size_t(SelectedList)].size());
}

std::string TSubtitleLoader::Next()
{
    if (!HasNext())
        return {};
    ++CurrentIndex;
    return Lists[size_t(SelectedList)][size_t(CurrentIndex)].Path;
}
