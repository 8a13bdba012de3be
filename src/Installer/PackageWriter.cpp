/*
 * Builds a package behind a stub, laid out as the entry table, each entry's data (stored or
 * deflated), then the total length and the trailer that TPackageReader looks for. WritePackage
 * first writes the table with zero sizes to reserve its space. It then streams every entry through
 * WriteData, which records offset and sizes in a TWrittenEntry. Finally it seeks back and writes
 * the table again with the real values. Every number is a little-endian 32-bit field, and offsets
 * count from the start of the stub.
 */
#include "Installer/PackageWriter.h"

#include "Installer/Package.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace {

// Appends value as four little-endian bytes. Anything above UINT32_MAX throws rather than
// wrapping, so the 4 GB limit is enforced field by field.
void PutU32(std::string& out, uint64_t value)
{
    if (value > UINT32_MAX)
        throw std::runtime_error("the package passes 4 GB");
    for (int shift = 0; shift < 32; shift += 8)
        out += char(value >> shift);
}

struct TWrittenEntry {
    uint64_t Offset = 0, PackedSize = 0, Size = 0;
    bool Compressed = false;
};

// An entry without a Path is read from its in-memory Bytes. A file that cannot be opened throws
// with its path.
std::unique_ptr<std::istream> OpenSource(const TPackageSource& entry)
{
    if (entry.Path.empty())
        return std::make_unique<std::istringstream>(entry.Bytes);
    auto in = std::make_unique<std::ifstream>(entry.Path, std::ios::binary);
    if (!*in)
        throw std::runtime_error("cannot read " + entry.Path);
    return in;
}

// Copies or deflates the entry's bytes to out piece by piece; the sizes go into written.
void WriteData(std::ostream& out, const TPackageSource& entry, int level, TWrittenEntry& written)
{
    auto in = OpenSource(entry);
    std::vector<char> input(1 << 16), output(1 << 16);
    // deflate is set up only for compressed entries. Otherwise the guard holds a null pointer, and
    // a null unique_ptr calls no deleter, so deflateEnd runs only after deflateInit.
    z_stream zs{};
    if (written.Compressed && deflateInit(&zs, level) != Z_OK)
        throw std::runtime_error("compression failed");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(written.Compressed ? &zs : nullptr, deflateEnd);
    for (bool last = false; !last;) {
        in->read(input.data(), std::streamsize(input.size()));
        size_t got = size_t(in->gcount());
        if (in->bad())
            throw std::runtime_error("cannot read " + entry.Path);
        // A short read marks the last piece. A source whose size is an exact multiple of 64 KiB
        // therefore ends with an extra read of 0 bytes, which still drives Z_FINISH.
        last = got < input.size();
        written.Size += got;
        // Checked before the piece is written, so a source that grows past 4 GB stops here.
        if (written.Size > UINT32_MAX || written.PackedSize > UINT32_MAX)
            throw std::runtime_error("the package passes 4 GB");
        if (!written.Compressed) {
            out.write(input.data(), std::streamsize(got));
            written.PackedSize += got;
            continue;
        }
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = uInt(got);
        int result;
        // deflate is called again while it fills the output buffer completely. On the last piece
        // it keeps going until Z_STREAM_END, because Z_FINISH may need several calls to flush
        // everything.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(output.data());
            zs.avail_out = uInt(output.size());
            result = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("compression failed");
            size_t produced = output.size() - zs.avail_out;
            out.write(output.data(), std::streamsize(produced));
            written.PackedSize += produced;
        } while (zs.avail_out == 0 || (last && result != Z_STREAM_END));
    }
}

// Each entry's layout is fixed apart from its names: 13 bytes of offset, sizes and flag, plus 4 +
// length for each name. One entry named "a" with target "b" gives a 31-byte table (8 header + 13 +
// 5 + 5), whatever its sizes.
std::string Table(const std::vector<TPackageSource>& entries, const std::vector<TWrittenEntry>& written)
{
    std::string head(PackageMagic, 4);
    PutU32(head, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        PutU32(head, written[i].Offset);
        PutU32(head, written[i].PackedSize);
        PutU32(head, written[i].Size);
        head += char(written[i].Compressed ? 1 : 0);
        PutU32(head, entries[i].SourceName.size());
        head += entries[i].SourceName;
        PutU32(head, entries[i].TargetName.size());
        head += entries[i].TargetName;
    }
    return head;
}

} // namespace

bool WritePackage(std::ostream& out, uint64_t stubSize, const std::vector<TPackageSource>& entries, int level)
{
    // The table's size depends on the names only: it is written first with empty sizes and
    // filled in once every entry was packed.
    std::vector<TWrittenEntry> written(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        // An empty file is stored as its (non-empty) zlib stream: a packed size of 0 is invalid.
        written[i].Compressed = level > 0 || (entries[i].Path.empty() ? entries[i].Bytes.empty()
                                                                        : std::ifstream(entries[i].Path,
                                                                                        std::ios::binary | std::ios::ate)
                                                                                  .tellg() == 0);
    // tableAt marks where the second table write goes back to.
    const std::streampos tableAt = out.tellp();
    std::string table = Table(entries, written);
    out.write(table.data(), std::streamsize(table.size()));
    // Offsets count from the stub's start, so the first entry begins at stubSize plus the table
    // size.
    uint64_t offset = stubSize + table.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        written[i].Offset = offset;
        // Even with level 0, the empty entries marked compressed above are deflated, at level 1.
        WriteData(out, entries[i], level > 0 ? level : 1, written[i]);
        offset += written[i].PackedSize;
    }
    std::string tail;
    // The total covers the table, the data and the 12-byte tail. With a 1000-byte stub, a 31-byte
    // table and 9 bytes of data, offset ends at 1040 and the total is 52, which points the reader
    // back to byte 1000.
    PutU32(tail, offset - stubSize + 12);
    tail.append(PackageTrailer, 8);
    out.write(tail.data(), std::streamsize(tail.size()));
    const std::streampos end = out.tellp();
    // Rebuilt with the real values, the table has the same length, so it overwrites the reserved
    // space exactly. The stream then returns to the end for the flush.
    table = Table(entries, written);
    out.seekp(tableAt);
    out.write(table.data(), std::streamsize(table.size()));
    out.seekp(end);
    return bool(out.flush());
}
