// Subtitle file names: subtitle extensions and the subtitle file beside a media file.
#include "Subtitles/SubTools.h"

#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    // stat follows links; only a regular file passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string AsciiUpper(std::string_view text)
{
    std::string result(text);
    // Only ASCII letters change; bytes of UTF-8 names pass unchanged.
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return result;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // An empty folder means the current directory. The listing includes "." and "..", and an
    // unreadable folder gives an empty list.
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // Sorting in byte order decides which of two names differing only in extension case the cache
    // keeps.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool IsSubtitleExtension(std::string_view ext)
{
    std::string upper = AsciiUpper(ext);
    // ".PL" counts as a subtitle extension even though FindSubtitleFile never looks for it.
    return upper == ".PL" ||
           std::find(SubtitleExtensions.begin(), SubtitleExtensions.end(), upper) != SubtitleExtensions.end();
}

std::string_view FormatExtension(std::string_view extension)
{
    // Only the exact upper-case ".ASS" is mapped.
    return extension == ".ASS" ? std::string_view(".SSA") : extension;
}

namespace {

static_assert(std::all_of(SubtitleExtensions.begin(), SubtitleExtensions.end(),
                          [](std::string_view ext) { return ext.size() == 4; }),
              "the folder cache keys names by a four-character extension");

std::string CacheKey(std::string_view name)
{
    // The name must be at least four characters long; Names only passes longer ones. For example,
    // "Film.srt" gives "Film.SRT".
    return std::string(name.substr(0, name.size() - 4)) + AsciiUpper(name.substr(name.size() - 4));
}

std::optional<std::string> FindSubtitle(const std::string& folder, const std::string& mediaPath,
                                        TSubtitleFolderCache* cache)
{
    // The stem is mediaPath without its extension; a given folder replaces the stem's directory. A
    // folder "subs\" with "/m/Film.mkv" gives "subs/Film".
    std::string stem = ChangeFileExt(mediaPath, "");
    if (!folder.empty()) {
        std::string base = folder;
        if (base.back() == '\\')
            base.back() = '/';
        stem = IncludeTrailingSeparator(base) + ExtractFileName(stem);
    }
    const std::string stemFolder = ExtractFilePath(stem);
    const std::string stemName = ExtractFileName(stem);
    // A media path ending in a separator has no name to match.
    if (stemName.empty())
        return std::nullopt;

    std::optional<std::vector<std::string>> entries;  // read once, only for mixed-case spellings
    // The order of extensions outranks letter case: a mixed-case ".Srt" beats a lower-case ".dks".
    for (std::string_view ext : SubtitleExtensions) {
        std::string upper = stem + std::string(ext);
        std::string lower = stem + LowerCase(ext);
        if (IsRegularFile(lower))
            return lower;
        if (IsRegularFile(upper))
            return upper;
        if (cache) {
            const auto& names = cache->Names(stemFolder);
            auto found = names.find(stemName + std::string(ext));
            if (found != names.end() && IsRegularFile(stemFolder + found->second))
                return stemFolder + found->second;
            // With a cache, the folder is never listed here; the next extension is tried.
            continue;
        }
        if (!entries)
            entries = FolderEntries(stemFolder);
        for (const std::string& name : *entries) {
            // A match needs the same length, the exact stem in front, and a tail equal to ext in
            // upper case.
            if (name.size() == stemName.size() + ext.size() && name.compare(0, stemName.size(), stemName) == 0 &&
                AsciiUpper(std::string_view(name).substr(stemName.size())) == ext && IsRegularFile(stemFolder + name))
                return stemFolder + name;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindSubtitleFile(const std::string& folder, const std::string& mediaPath)
{
    return FindSubtitle(folder, mediaPath, nullptr);
}

std::optional<std::string> FindSubtitleFile(const std::string& folder, const std::string& mediaPath,
                                            TSubtitleFolderCache& cache)
{
    return FindSubtitle(folder, mediaPath, &cache);
}

const std::unordered_map<std::string, std::string>& TSubtitleFolderCache::Names(const std::string& folder)
{
    // A folder is listed only on its first request. An empty or unreadable folder is cached as
    // empty too. The returned reference survives later insertions because unordered_map elements
    // do not move.
    auto [it, added] = FFolders.try_emplace(folder);
    if (added)
        for (const std::string& name : FolderEntries(folder))
            if (name.size() > 4)
                it->second.try_emplace(CacheKey(name), name);
    return it->second;
}

bool FileOrPatternExists(const std::string& path)
{
    std::string name = ExtractFileName(path);
    // Without a wildcard, anything stat can reach that is not a directory counts.
    if (name.find_first_of("*?") == std::string::npos) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }
    // "*.*" becomes "*" so that names without a dot match too.
    if (name == "*.*")
        name = "*";
    const std::string folder = ExtractFilePath(path);
    for (const std::string& entry : FolderEntries(folder)) {
        // fnmatch runs without flags, so "*" also matches names beginning with a dot other than
        // "." and "..".
        if (entry == "." || entry == ".." || ::fnmatch(name.c_str(), entry.c_str(), 0) != 0)
            continue;
        struct stat info {};
        if (::stat((folder + entry).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            return true;
    }
    return false;
}
