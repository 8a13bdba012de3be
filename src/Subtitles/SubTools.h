// Subtitle file names: which extensions belong to subtitle files, and which subtitle file
// sits beside a media file under the same name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The subtitle extensions in the order that decides which file FindSubtitleFile prefers; the
// later additions come last so that the older ones keep their precedence.
inline constexpr std::array<std::string_view, 8> SubtitleExtensions = {".TXT", ".SUB", ".SRT", ".DKS",
                                                                       ".MPL", ".SSA", ".ASS", ".VTT"};

// The extension whose formats a file with this extension is read by (".ASS" files by the Sub
// Station Alpha rules); the extension itself otherwise. Upper case expected.
std::string_view FormatExtension(std::string_view extension);

// True when ext ("." included, any letter case) is a subtitle extension or ".PL".
bool IsSubtitleExtension(std::string_view ext);

// The subtitle file named like mediaPath (its extension replaced by one of SubtitleExtensions,
// tried in order) inside folder, or beside the media file when folder is empty. The name
// before the extension must match exactly; the extension matches in any letter case, the
// lower-case and then the upper-case spelling preferred. Only regular files count.
std::optional<std::string> FindSubtitleFile(const std::string& folder, const std::string& mediaPath);

// Folder listings kept across many FindSubtitleFile lookups in the same folders (thousands of
// films added at once), so that each folder is read once; valid while the folders stay as
// they were.
class TSubtitleFolderCache {
public:
    // The folder's names by their spelling with the last four characters (a subtitle
    // extension) in upper case; the first name in sorted order wins.
    const std::unordered_map<std::string, std::string>& Names(const std::string& folder);

private:
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> FFolders;
};

// FindSubtitleFile with the folder listings taken from cache.
std::optional<std::string> FindSubtitleFile(const std::string& folder, const std::string& mediaPath,
                                            TSubtitleFolderCache& cache);

// True when path names an entry that is not a folder; "*" and "?" in its last component
// match like shell wildcards ("*.*" matches every name).
bool FileOrPatternExists(const std::string& path);
