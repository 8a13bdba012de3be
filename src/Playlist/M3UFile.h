// M3U playlist files: reading the entries (with "#EXTINF" durations) out of a list's text,
// and writing a list of file names as an extended M3U file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A playlist file that cannot be read.
struct EPlayListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TM3UEntry {
    std::string FileName;
    double Duration = -1;  // seconds; negative = unknown
};

// Reads the entries of a list's bytes (UTF-8, else Windows-1250). The first line is the
// header and never an entry. Relative file lines are resolved against listFolder (empty:
// kept as written); addresses such as "http://..." are kept as written.
std::vector<TM3UEntry> ParseM3U(std::string_view bytes, const std::string& listFolder);

// True for an existing file whose name ends in ".m3u" (any case): it is read as a list.
bool IsM3UFile(const std::string& path);

// Reads an M3U file; throws EPlayListError when it cannot be read.
std::vector<TM3UEntry> ReadM3UFile(const std::string& path);

// The text of an M3U file naming fileNames in order: "#EXTM3U", one line each, CR LF ends.
// Names holding a line break are left out.
std::string FormatM3U(const std::vector<std::string>& fileNames);

// Writes FormatM3U(fileNames) to path (UTF-8) through a temporary file; false on failure.
bool WriteM3UFile(const std::string& path, const std::vector<std::string>& fileNames);
