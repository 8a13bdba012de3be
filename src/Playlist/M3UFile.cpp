// M3U playlist files: reading and writing.
#include "Playlist/M3UFile.h"

#include "qlib/FileTools.h"
#include "qlib/TextCodec.h"
#include "qlib/TextTools.h"

#include <charconv>

namespace {

// Larger files are not playlists; reading them whole would only exhaust memory.
constexpr uint64_t MaxM3UFileSize = 256ull << 20;

// "#EXTINF:213,Title" -> 213; −1 when the text between ":" and "," is not a whole number.
double InfoDuration(std::string_view line)
{
    // Examples: "#EXTINF: +213 ,Title" trims to "+213" and gives 213; "#EXTINF:12.5,T" stops at
    // the dot and gives −1; "#EXTINF:-1,T" gives −1, the same as unknown. The '+' is stepped over
    // because from_chars does not accept one.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return -1;
    std::string_view info = line.substr(colon + 1);
    size_t comma = info.find(',');
    if (comma == std::string_view::npos)
        return -1;
    std::string number = Trim(info.substr(0, comma));
    const char* begin = number.data();
    if (!number.empty() && number[0] == '+')
        ++begin;
    int value = 0;
    auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return -1;
    return value;
}

std::string ResolveFileLine(const std::string& line, const std::string& listFolder)
{
    // Absolute paths (leading '/') and anything holding "://" are kept as written. Anything else
    // is joined to the list's folder and expanded, so "a/b.mp3" in a list in /music becomes
    // /music/a/b.mp3.
    if (line.empty() || listFolder.empty() || line[0] == '/' || line.find("://") != std::string::npos)
        return line;
    return ExpandFileName(IncludeTrailingSeparator(listFolder) + line);
}

} // namespace

std::vector<TM3UEntry> ParseM3U(std::string_view bytes, const std::string& listFolder)
{
    const std::vector<std::string> lines = SplitLines(DecodeText(bytes));
    std::vector<TM3UEntry> entries;
    // Starts at 1 because the first line is always taken as the header. A line starting with '#'
    // is consumed together with the line after it, and that line's entry gets the duration read
    // from the '#' line. An empty line after it drops both lines.
    for (size_t i = 1; i < lines.size(); ++i) {
        double duration = -1;
        if (lines[i].starts_with("#")) {
            duration = InfoDuration(lines[i]);
            if (++i >= lines.size())
                break;
        }
        if (!lines[i].empty())
            entries.push_back({ResolveFileLine(lines[i], listFolder), duration});
    }
    return entries;
}

bool IsM3UFile(const std::string& path)
{
    return LowerCase(ExtractFileExt(path)) == ".m3u" && FileExists(path);
}

std::vector<TM3UEntry> ReadM3UFile(const std::string& path)
{
    auto bytes = ReadFileBytes(path, MaxM3UFileSize);
    if (!bytes)
        throw EPlayListError("cannot read the playlist \"" + path + "\"");
    // Relative entries are resolved against the folder of the list's full path, so a list named
    // relative to the working directory still works.
    return ParseM3U(*bytes, ExtractFilePath(ExpandFileName(path)));
}

std::string FormatM3U(const std::vector<std::string>& fileNames)
{
    // Durations are not written; only the names follow the header.
    std::string text = "#EXTM3U\r\n";
    for (const std::string& name : fileNames) {
        // A name holding a line break cannot be stored in a line-based list.
        if (name.find_first_of("\r\n") == std::string::npos)
            text += name + "\r\n";
    }
    return text;
}

bool WriteM3UFile(const std::string& path, const std::vector<std::string>& fileNames)
{
    return WriteFileAtomic(path, FormatM3U(fileNames));
}
