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
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string AsciiUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return result;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool IsSubtitleExtension(std::string_view ext)
{
    std::string upper = AsciiUpper(ext);
    return upper == ".PL" ||
           std::find(SubtitleExtensions.begin(), SubtitleExtensions.end(), upper) != SubtitleExtensions.end();
}

std::string_view FormatExtension(std::string_view extension)
{
    return extension == ".ASS" ? std::string_view(".SSA") : extension;
}

std::optional<std::string> FindSubtitleFile(const std::string& folder, const std::string& mediaPath)
{
    std::string stem = ChangeFileExt(mediaPath, "");
    if (!folder.empty()) {
        std::string base = folder;
        if (base.back() == '\\')
            base.back() = '/';
        stem = IncludeTrailingSeparator(base) + ExtractFileName(stem);
    }
    const std::string stemFolder = ExtractFilePath(stem);
    const std::string stemName = ExtractFileName(stem);
    if (stemName.empty())
        return std::nullopt;

    std::optional<std::vector<std::string>> entries;  // read once, only for mixed-case spellings
    for (std::string_view ext : SubtitleExtensions) {
        std::string upper = stem + std::string(ext);
        std::string lower = stem + LowerCase(ext);
        if (IsRegularFile(lower))
            return lower;
        if (IsRegularFile(upper))
            return upper;
        if (!entries)
            entries = FolderEntries(stemFolder);
        for (const std::string& name : *entries) {
            if (name.size() == stemName.size() + ext.size() && name.compare(0, stemName.size(), stemName) == 0 &&
                AsciiUpper(std::string_view(name).substr(stemName.size())) == ext && IsRegularFile(stemFolder + name))
                return stemFolder + name;
        }
    }
    return std::nullopt;
}

bool FileOrPatternExists(const std::string& path)
{
    std::string name = ExtractFileName(path);
    if (name.find_first_of("*?") == std::string::npos) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }
    if (name == "*.*")
        name = "*";
    const std::string folder = ExtractFilePath(path);
    for (const std::string& entry : FolderEntries(folder)) {
        if (entry == "." || entry == ".." || ::fnmatch(name.c_str(), entry.c_str(), 0) != 0)
            continue;
        struct stat info {};
        if (::stat((folder + entry).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            return true;
    }
    return false;
}
