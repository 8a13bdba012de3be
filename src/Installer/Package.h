// The install package appended to the installer (and the install log appended to the
// uninstaller): finding it inside a file, reading its entry table and extracting one entry.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// One entry in memory, and later one file to install.
struct TFileConfiguration {
    std::string PackagePath;
    std::string SourceName;
    bool Compressed = false;
    std::string TargetName;
    std::string DstFullFile;
    bool DstFullFileExists = false;
    // Read unsigned so that entries between 2 and 4 GB keep their real sizes.
    uint32_t Offset = 0;
    uint32_t PackedSize = 0;
    uint32_t Size = 0;
    uint8_t Action = 0;
    uint16_t Flags = 0;
    std::string Condition;
};

// Owns its entries. Adding a source name already held refreshes the held entry and reports the
// duplicate through OnDuplicate (the installer shows its warning box there).
class TFileConfigurationList {
public:
    bool AllowDuplicates = false;
    std::function<void(const std::string& sourceName)> OnDuplicate;

    TFileConfiguration* Add(const TFileConfiguration& entry);
    int IndexOf(const std::string& sourceName) const;  // exact; -1 when absent
    int Count() const { return int(FItems.size()); }
    TFileConfiguration& operator[](int index) { return *FItems[size_t(index)]; }
    const TFileConfiguration& operator[](int index) const { return *FItems[size_t(index)]; }
    void Clear()
    {
        FItems.clear();
        FIndex.clear();
    }

private:
    std::vector<std::unique_ptr<TFileConfiguration>> FItems;
    std::unordered_map<std::string, int> FIndex;  // first index of each source name
};

// Raised when an entry's data fails its check: a damaged zlib stream (zlib's Adler-32 among
// its checks), data that ends early or inflates to another size than recorded. Entry names
// the entry once the extractor knows it.
struct EDecompressError : std::runtime_error {
    explicit EDecompressError(const std::string& entry = "") : std::runtime_error("error"), Entry(entry) {}
    std::string Entry;
};

// Inflates entries and reports how far it got.
class TCompressor {
public:
    static constexpr size_t BufferSize = 4096;
    std::function<void(int64_t min, int64_t max)> OnStart;
    std::function<void(int64_t position)> OnProgress;
    char Buffer[BufferSize];
};

inline constexpr char PackageMagic[4] = {'Q', 'I', 'P', '1'};
inline constexpr char PackageTrailer[8] = {'Q', 'I', 'P', '1', 'E', 'N', 'D', '\0'};

// Clears list and fills it with the table of the package carried by the file; false when the
// file holds no complete, well-formed table (the list is then left empty).
bool ReadPackageTable(const std::string& packagePath, TFileConfigurationList& list);

// Writes the uncompressed bytes of one entry (the first one, or the first whose source name
// equals sourceName ignoring letter case) to destination. A compressed entry never inflates
// beyond its recorded size. False when there is no such entry or the destination cannot be
// written (errno tells why); data that fails its check raises EDecompressError.
bool ExtractEntry(const std::string& packagePath, std::ostream& destination, bool takeFirst,
                  const std::string& sourceName, TCompressor* compressor = nullptr);

// ExtractEntry for an entry whose table was read already (its PackagePath, offsets and sizes),
// without walking the table again: installing many entries stays linear.
bool ExtractKnownEntry(const TFileConfiguration& entry, std::ostream& destination, TCompressor* compressor = nullptr);

// The install log appended to a file; false when none is appended.
bool ReadLogFrame(const std::string& path, std::string& log);

// Appends the frame to the file; the empty text on success, else why it failed.
std::string WriteLogFrame(const std::string& path, const std::string& log);

// Inflates packedSize bytes at offset of source into destination; false when the destination
// cannot be written. Raises EDecompressError as soon as the output would pass expectedSize,
// or the data is damaged or short.
bool Decompress(TCompressor& compressor, std::istream& source, std::ostream& destination,
                uint32_t packedSize, uint32_t offset, uint32_t expectedSize);
