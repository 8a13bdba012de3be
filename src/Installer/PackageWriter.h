// Building a package: entries given as bytes are laid out behind a stub of known size, with
// offsets counted from the start of the stub.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct TPackageSource {
    std::string SourceName;  // backslashes, as the project file names it
    std::string TargetName;
    std::string Bytes;
};

// Writes the whole package to out; level 0 stores the entries, 1..9 compress them with zlib.
// stubSize is the size of the file the package is appended to.
bool WritePackage(std::ostream& out, uint64_t stubSize, const std::vector<TPackageSource>& entries, int level);
