#include "Installer/PackageWriter.h"

#include "Installer/Package.h"

#include <stdexcept>
#include <zlib.h>

namespace {

void PutU32(std::string& out, uint64_t value)
{
    if (value > UINT32_MAX)
        throw std::runtime_error("the package passes 4 GB");
    for (int shift = 0; shift < 32; shift += 8)
        out += char(value >> shift);
}

std::string Deflate(const std::string& bytes, int level)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), level) != Z_OK)
        throw std::runtime_error("compression failed");
    packed.resize(size);
    return packed;
}

} // namespace

bool WritePackage(std::ostream& out, uint64_t stubSize, const std::vector<TPackageSource>& entries, int level)
{
    std::vector<std::string> data;
    std::vector<bool> compressed;
    uint64_t tableSize = 0;
    for (const auto& entry : entries) {
        // An empty file is stored as its (non-empty) zlib stream: a packed size of 0 is invalid.
        bool pack = level > 0 || entry.Bytes.empty();
        data.push_back(pack ? Deflate(entry.Bytes, level > 0 ? level : 1) : entry.Bytes);
        compressed.push_back(pack);
        tableSize += 4 * 5 + 1 + entry.SourceName.size() + entry.TargetName.size();
    }
    std::string head(PackageMagic, 4);
    PutU32(head, entries.size());
    uint64_t offset = stubSize + 8 + tableSize;
    for (size_t i = 0; i < entries.size(); ++i) {
        PutU32(head, offset);
        PutU32(head, data[i].size());
        PutU32(head, entries[i].Bytes.size());
        head += char(compressed[i] ? 1 : 0);
        PutU32(head, entries[i].SourceName.size());
        head += entries[i].SourceName;
        PutU32(head, entries[i].TargetName.size());
        head += entries[i].TargetName;
        offset += data[i].size();
    }
    out.write(head.data(), std::streamsize(head.size()));
    for (const auto& block : data)
        out.write(block.data(), std::streamsize(block.size()));
    std::string tail;
    PutU32(tail, offset - stubSize + 12);
    tail.append(PackageTrailer, 8);
    out.write(tail.data(), std::streamsize(tail.size()));
    return bool(out.flush());
}
