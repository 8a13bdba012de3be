// Byte-level helpers of the AVI tests: building small RIFF files, walking the chunks of a
// movi list and reading an idx1 index, independently of the engine under test.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string LE32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char(value >> (8 * i));
    return bytes;
}

inline uint32_t GetLE32(const std::string& bytes, size_t at)
{
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline void PutLE32(std::string& bytes, size_t at, uint32_t value)
{
    bytes.replace(at, 4, LE32(value));
}

inline std::string Chunk(const std::string& id, const std::string& data)
{
    return id + LE32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

inline std::string List(const std::string& id, const std::string& type, const std::string& contents)
{
    return Chunk(id, type + contents);
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct TestChunk {
    size_t Position;  // of the chunk header
    std::string Id;
    uint32_t Size;
};

// Position of the "movi" type field of the first movi list.
inline size_t MoviPosition(const std::string& bytes)
{
    return bytes.find("LIST", 12) == std::string::npos ? 0 : bytes.find("movi");
}

// The chunks of the movi list, walked by their sizes until idx1, the list's end or the file's.
inline std::vector<TestChunk> MoviChunks(const std::string& bytes)
{
    size_t movi = MoviPosition(bytes);
    size_t end = std::min<size_t>(movi + GetLE32(bytes, movi - 4), bytes.size());
    std::vector<TestChunk> chunks;
    for (size_t at = movi + 4; at + 8 <= end;) {
        TestChunk chunk{at, bytes.substr(at, 4), GetLE32(bytes, at + 4)};
        if (chunk.Id == "idx1")
            break;
        chunks.push_back(chunk);
        at += 8 + chunk.Size + (chunk.Size & 1);
    }
    return chunks;
}

struct TestIndexEntry {
    std::string Id;
    uint32_t Flags, Offset, Length;
    bool operator==(const TestIndexEntry&) const = default;
};

// The entries of the idx1 chunk that follows the movi list (empty when there is none).
inline std::vector<TestIndexEntry> Idx1Entries(const std::string& bytes)
{
    size_t movi = MoviPosition(bytes);
    uint32_t moviSize = GetLE32(bytes, movi - 4);
    size_t at = movi + moviSize + (moviSize & 1);
    std::vector<TestIndexEntry> entries;
    if (at + 8 > bytes.size() || bytes.compare(at, 4, "idx1") != 0)
        return entries;
    size_t count = GetLE32(bytes, at + 4) / 16;
    for (size_t i = 0, e = at + 8; i < count && e + 16 <= bytes.size(); ++i, e += 16)
        entries.push_back({bytes.substr(e, 4), GetLE32(bytes, e + 4), GetLE32(bytes, e + 8), GetLE32(bytes, e + 12)});
    return entries;
}

// The file without its idx1 chunk (and anything behind it).
inline std::string WithoutIdx1(const std::string& bytes)
{
    size_t movi = MoviPosition(bytes);
    return bytes.substr(0, movi + GetLE32(bytes, movi - 4));
}
