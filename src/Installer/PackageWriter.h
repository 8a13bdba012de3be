// Building a package: entries given as bytes or as files are laid out behind a stub of known
// size, with offsets counted from the start of the stub. Files are streamed, never held whole.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct TPackageSource {
    std::string SourceName;  // backslashes, as the project file names it
    std::string TargetName;
    std::string Bytes;
    std::string Path = {};  // when set, the entry's bytes are this file's instead
};

// Writes the whole package to out, which must be able to seek back (the table is filled in
// once the packed sizes are known); level 0 stores the entries, 1..9 compress them with zlib.
// stubSize is the size of the file the package is appended to. Raises for an unreadable file
// and for a package that would pass the 4 GB its 32-bit fields can count.
bool WritePackage(std::ostream& out, uint64_t stubSize, const std::vector<TPackageSource>& entries, int level);
