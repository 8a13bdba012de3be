/*
 * Reads and writes the framed data carried at the end of an installer or uninstaller file: either
 * a package of file entries or an install log. Each frame is laid out as magic, a 32-bit count,
 * the body, a 32-bit total length and an 8-byte trailer, all little-endian, so a reader finds the
 * frame by working back from the file's end. TPackageReader checks that frame and walks the entry
 * table. ReadPackageTable fills a TFileConfigurationList from the table. ExtractEntry and
 * ExtractKnownEntry locate one entry and hand it to CopyEntry, which copies stored data or
 * inflates it through Decompress with size checks.
 */
#include "Installer/Package.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <zlib.h>

TFileConfiguration* TFileConfigurationList::Add(const TFileConfiguration& entry)
{
    // Without duplicates, a source name already held keeps its slot. The held entry is overwritten
    // in place, so pointers returned earlier see the new values, and the same pointer is returned
    // again.
    if (!AllowDuplicates) {
        int index = IndexOf(entry.SourceName);
        if (index >= 0) {
            *FItems[size_t(index)] = entry;
            if (OnDuplicate)
                OnDuplicate(entry.SourceName);
            return FItems[size_t(index)].get();
        }
    }
    // emplace leaves an existing key alone, so with AllowDuplicates a repeated name keeps the
    // index of its first entry, and IndexOf finds that one.
    FIndex.emplace(entry.SourceName, int(FItems.size()));
    FItems.push_back(std::make_unique<TFileConfiguration>(entry));
    return FItems.back().get();
}

int TFileConfigurationList::IndexOf(const std::string& sourceName) const
{
    auto found = FIndex.find(sourceName);
    return found == FIndex.end() ? -1 : found->second;
}

namespace {

// Reads four bytes as a little-endian value, lowest byte first: bytes 10 00 01 00 (hex) give 16 +
// 65536 = 65552. Returns false when fewer than four bytes remain.
bool ReadU32(std::istream& in, uint32_t& value)
{
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// An open package file and where its table starts.
struct TPackageReader {
    std::ifstream In;
    uint64_t FileSize = 0;
    uint32_t Count = 0;  // entries, or the log length of a log frame

    // Checks trailer, total length and magic and reads the count; false for no package.
    bool Open(const std::string& path)
    {
        In.open(path, std::ios::binary);
        if (!In)
            return false;
        // The frame is found from the end: the last 12 bytes hold its total length followed by the
        // trailer.
        In.seekg(0, std::ios::end);
        auto end = In.tellg();
        if (end < 0)
            return false;
        FileSize = uint64_t(end);
        // 20 bytes is the smallest frame: 4 bytes of magic, 4 bytes of count and the 12-byte tail,
        // with an empty body.
        if (FileSize < 12 + 8)
            return false;
        In.seekg(std::streamoff(FileSize - 12));
        uint32_t total;
        char trailer[8];
        if (!ReadU32(In, total) || !In.read(trailer, 8) || std::memcmp(trailer, PackageTrailer, 8) != 0)
            return false;
        // total counts from the magic to the file's end, so the frame starts at FileSize - total.
        // A 1092-byte file whose total is 92 has its magic at byte 1000, just past a 1000-byte
        // stub.
        if (total < 20 || total > FileSize)
            return false;
        In.seekg(std::streamoff(FileSize - total));
        char magic[4];
        if (!In.read(magic, 4) || std::memcmp(magic, PackageMagic, 4) != 0)
            return false;
        // A zero count is treated as no frame, so an empty table or an empty log reads as absent.
        // The stream is left just past the count, where the first entry or the log text begins.
        return ReadU32(In, Count) && Count != 0;
    }

    bool ReadName(std::string& name)
    {
        uint32_t length;
        // Rejecting a length above the file size stops a damaged length from causing a huge
        // allocation before the read fails.
        if (!ReadU32(In, length) || length > FileSize)
            return false;
        name.resize(length);
        return length == 0 || bool(In.read(name.data(), length));
    }

    bool ReadEntry(TFileConfiguration& entry)
    {
        // The fields are read in table order and the chain stops at the first short read. The
        // comma expression stores the flag in the middle of the chain; any byte other than 1 means
        // the entry is stored.
        char compressed;
        return ReadU32(In, entry.Offset) && ReadU32(In, entry.PackedSize) && ReadU32(In, entry.Size) &&
               In.read(&compressed, 1) && (entry.Compressed = compressed == 1, true) &&
               ReadName(entry.SourceName) && ReadName(entry.TargetName);
    }
};

} // namespace

bool ReadPackageTable(const std::string& packagePath, TFileConfigurationList& list)
{
    // Entries are gathered separately and added only after the whole table has been read. A table
    // that breaks partway therefore leaves the list empty rather than partly filled.
    list.Clear();
    TPackageReader reader;
    if (!reader.Open(packagePath))
        return false;
    std::vector<TFileConfiguration> entries;
    for (uint32_t i = 0; i < reader.Count; ++i) {
        TFileConfiguration entry;
        // Each entry remembers its package path, so ExtractKnownEntry can reopen the package later
        // without reading the table again.
        entry.PackagePath = packagePath;
        if (!reader.ReadEntry(entry))
            return false;
        entries.push_back(std::move(entry));
    }
    for (const auto& entry : entries)
        list.Add(entry);
    return true;
}

bool Decompress(TCompressor& compressor, std::istream& source, std::ostream& destination, uint32_t packedSize,
                uint32_t offset, uint32_t expectedSize)
{
    // offset is absolute within source, and the output always starts at the beginning of
    // destination.
    source.seekg(offset);
    destination.seekp(0);
    if (compressor.OnStart)
        compressor.OnStart(0, expectedSize);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EDecompressError();
    // The guard calls inflateEnd on every exit, including each throw below.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
    std::vector<char> input(65536);
    uint64_t left = packedSize, written = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // Input is refilled in pieces of at most 64 KiB, only once zlib has consumed the previous
        // piece, and never past packedSize.
        if (zs.avail_in == 0) {
            if (left == 0)
                throw EDecompressError();  // the stream ends before its end marker
            size_t piece = size_t(std::min<uint64_t>(left, input.size()));
            if (!source.read(input.data(), std::streamsize(piece)))
                throw EDecompressError();
            left -= piece;
            zs.next_in = reinterpret_cast<Bytef*>(input.data());
            zs.avail_in = uInt(piece);
        }
        zs.next_out = reinterpret_cast<Bytef*>(compressor.Buffer);
        zs.avail_out = TCompressor::BufferSize;
        // Each call inflates into the compressor's 4096-byte buffer. Z_BUF_ERROR only means no
        // progress was possible this round, so the loop continues and refills the input.
        result = inflate(&zs, Z_NO_FLUSH);
        if (result < 0 && result != Z_BUF_ERROR)
            throw EDecompressError();
        size_t produced = TCompressor::BufferSize - zs.avail_out;
        // The check comes before the write, so destination never receives a byte beyond
        // expectedSize.
        if (written + produced > expectedSize)
            throw EDecompressError();  // more than recorded: a damaged or hostile entry stops here
        if (produced && !destination.write(compressor.Buffer, std::streamsize(produced)))
            return false;
        written += produced;
        if (compressor.OnProgress)
            compressor.OnProgress(int64_t(written));
    }
    if (compressor.OnProgress)
        compressor.OnProgress(int64_t(written));
    // Reaching the end marker with fewer bytes than recorded is also an error.
    if (written != expectedSize)
        throw EDecompressError();
    return bool(destination.flush());
}

namespace {

// Refuses an entry whose table fields do not fit the file: no packed data at all, or data running
// past fileSize.
bool CopyEntry(std::istream& in, uint64_t fileSize, const TFileConfiguration& entry, std::ostream& destination,
               TCompressor* compressor)
{
    // A stored entry whose data ends before its recorded size would give a short file.
    if (entry.PackedSize == 0 || uint64_t(entry.Offset) + entry.PackedSize > fileSize ||
        (!entry.Compressed && entry.PackedSize != entry.Size))
        return false;
    destination.seekp(0);
    // A compressed entry goes through Decompress with the caller's compressor, so its callbacks
    // report progress, or with a local one otherwise. A decompression error is rethrown carrying
    // the entry's source name.
    if (entry.Compressed) {
        TCompressor local;
        try {
            if (!Decompress(compressor ? *compressor : local, in, destination, entry.PackedSize, entry.Offset, entry.Size))
                return false;
        } catch (const EDecompressError&) {
            throw EDecompressError(entry.SourceName);
        }
    } else {
        in.seekg(entry.Offset);
        std::vector<char> buffer(65536);
        // A stored entry is copied in 64 KiB pieces, and progress reports the bytes copied so far:
        // 65536 and then 70000 for a 70000-byte entry.
        for (uint64_t left = entry.PackedSize; left > 0;) {
            size_t piece = size_t(std::min<uint64_t>(left, buffer.size()));
            if (!in.read(buffer.data(), std::streamsize(piece)))
                throw EDecompressError(entry.SourceName);
            if (!destination.write(buffer.data(), std::streamsize(piece)))
                return false;
            left -= piece;
            if (compressor && compressor->OnProgress)
                compressor->OnProgress(int64_t(entry.PackedSize - left));
        }
        if (!destination.flush())
            return false;
    }
    // Leaves destination at its start so the caller can read the result back.
    destination.seekp(0);
    return bool(destination);
}

} // namespace

bool ExtractEntry(const std::string& packagePath, std::ostream& destination, bool takeFirst,
                  const std::string& sourceName, TCompressor* compressor)
{
    TPackageReader reader;
    if (!reader.Open(packagePath))
        return false;
    TFileConfiguration entry;
    bool found = false;
    // Entries are read one by one in table order until one matches, and the last entry read is the
    // one copied. With takeFirst, the first entry is taken whatever its name. Name matching
    // ignores case here, unlike IndexOf.
    for (uint32_t i = 0; i < reader.Count && !found; ++i) {
        if (!reader.ReadEntry(entry))
            return false;
        found = takeFirst || strcasecmp(entry.SourceName.c_str(), sourceName.c_str()) == 0;
    }
    return found && CopyEntry(reader.In, reader.FileSize, entry, destination, compressor);
}

bool ExtractKnownEntry(const TFileConfiguration& entry, std::ostream& destination, TCompressor* compressor)
{
    // The file is opened at its end so that tellg gives the package size for CopyEntry's bounds
    // check.
    std::ifstream in(entry.PackagePath, std::ios::binary | std::ios::ate);
    auto size = in.tellg();
    return in && size >= 0 && CopyEntry(in, uint64_t(size), entry, destination, compressor);
}

bool ReadLogFrame(const std::string& path, std::string& log)
{
    TPackageReader reader;
    if (!reader.Open(path))
        return false;
    // After Open the stream sits just past the count, so the log text is the next Count bytes,
    // capped at the bytes left in the file.
    uint64_t available = reader.FileSize - uint64_t(reader.In.tellg());
    log.resize(size_t(std::min<uint64_t>(reader.Count, available)));
    return bool(reader.In.read(log.data(), std::streamsize(log.size())));
}

std::string WriteLogFrame(const std::string& path, const std::string& log)
{
    // The frame uses the package layout with the log length as its count, so TPackageReader::Open
    // finds it. A 100-byte log makes a 120-byte frame whose total field says 120.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    auto u32 = [&](uint32_t value) {
        char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
        return bool(out.write(bytes, 4));
    };
    // Each failing step returns its own one-letter code, which the caller puts into its error
    // line.
    if (!out.write(PackageMagic, 4))
        return "a";
    if (!u32(uint32_t(log.size())))
        return "b";
    if (!out.write(log.data(), std::streamsize(log.size())))
        return "c";
    if (!u32(uint32_t(log.size() + 20)))
        return "d";
    if (!out.write(PackageTrailer, 8) || !out.flush())
        return "e";
    return {};
}
