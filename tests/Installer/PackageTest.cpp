// The package layout: building, finding, listing and extracting entries, and the log frame.
#include "Installer/Package.h"
#include "Installer/PackageWriter.h"
#include "support/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The stub's length shifts every offset in the package, so the tests compute positions from
// Stub.size() instead of fixed numbers.
const std::string Stub = "\x7f" "ELF pretend stub bytes";

// A stub followed by a package of the given entries, as qipbuild lays it out.
std::string Installer(const std::vector<TPackageSource>& entries, int level, const std::string& stub = Stub)
{
    std::ostringstream out;
    out << stub;
    // Passing the stub's length as the start makes the offsets WritePackage records count from the
    // start of the whole file, not from the start of the package.
    EXPECT_TRUE(WritePackage(out, stub.size(), entries, level));
    return out.str();
}

// The project file comes first, so "take first" returns it. The second entry is 100004 bytes, so
// it spans many buffers. The third entry is empty.
const std::vector<TPackageSource> Entries = {
    {"Project.xml", "%Temporary%\\Project.qip", "<qiproject/>"},
    {"App\\x.exe", "%InstallPath%\\x.exe", std::string(100000, 'x') + "tail"},
    {"App\\empty.txt", "%InstallPath%\\empty.txt", ""},
};

std::string Extract(const std::string& path, const std::string& name, bool* ok = nullptr, TCompressor* compressor = nullptr)
{
    std::stringstream out;
    // An empty name turns on ExtractEntry's take-first mode. The bytes written are returned even
    // when extraction fails, so callers learn the outcome only through ok.
    bool result = ExtractEntry(path, out, name.empty(), name, compressor);
    if (ok)
        *ok = result;
    return out.str();
}

// Extraction fails by returning false or, for bytes that are no zlib stream, by raising.
bool ExtractionFails(const std::string& path, const std::string& name)
{
    try {
        bool ok = true;
        Extract(path, name, &ok);
        return !ok;
    } catch (const EDecompressError&) {
        return true;
    }
}

// Writes value little-endian over four existing bytes: byte i gets bits 8i to 8i+7. For example,
// 0x01020304 becomes 04 03 02 01. The string is not bounds-checked, so the caller must pass at + 4
// within its size.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// An output that keeps no bytes: it counts them and tells whether all were zero.
struct ZeroCounter : std::streambuf {
    // Count holds the total number of bytes received. AllZero stays false once any nonzero byte is
    // seen.
    uint64_t Count = 0;
    bool AllZero = true;
    std::streamsize xsputn(const char* bytes, std::streamsize n) override
    {
        static const char zeros[TCompressor::BufferSize] = {};
        // The bytes are compared one BufferSize chunk at a time against a static block of zeros,
        // so memcmp never reads past that block. For n = 2.5 buffers this makes three compares,
        // the last one half a buffer long.
        for (std::streamsize at = 0; at < n; at += std::streamsize(sizeof zeros))
            AllZero = AllZero && std::memcmp(bytes + at, zeros, size_t(std::min<std::streamsize>(n - at, sizeof zeros))) == 0;
        Count += uint64_t(n);
        return n;
    }
    int overflow(int c) override
    {
        char byte = char(c);
        // A single character goes through xsputn. EOF is answered with 0, not EOF, so a
        // flush-style call does not fail the stream.
        return c == EOF ? 0 : (xsputn(&byte, 1), c);
    }
    // Only a seek to the start succeeds. Any other absolute or relative seek returns -1, so the
    // output can never be rewound into the middle.
    pos_type seekpos(pos_type position, std::ios_base::openmode) override { return position == 0 ? 0 : -1; }
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode mode) override
    {
        return way == std::ios_base::beg ? seekpos(offset, mode) : pos_type(-1);
    }
};

} // namespace

TEST(Package, RoundTripsStoredAndCompressedEntries)
{
    TempFolder folder;
    // Level 0 stores the entries and level 6 compresses them, so both layouts go through the same
    // checks.
    for (int level : {0, 6}) {
        std::string path = folder.Write("setup" + std::to_string(level), Installer(Entries, level));
        TFileConfigurationList list;
        ASSERT_TRUE(ReadPackageTable(path, list));
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list[1].SourceName, "App\\x.exe");
        EXPECT_EQ(list[1].TargetName, "%InstallPath%\\x.exe");
        EXPECT_EQ(list[1].PackagePath, path);
        EXPECT_EQ(list[1].Size, 100004u);
        EXPECT_EQ(list[1].Compressed, level > 0);
        // offsets count from the start of the stub
        size_t table = 0;
        // Each table row is 21 fixed bytes plus the two names. The project row is 21 + 11
        // ("Project.xml") + 23 ("%Temporary%\Project.qip") = 55 bytes.
        for (const auto& entry : Entries)
            table += 21 + entry.SourceName.size() + entry.TargetName.size();
        // The data follows the stub, the 8-byte table header and the table, in entry order. So the
        // second entry starts where the first one's packed bytes end.
        EXPECT_EQ(list[0].Offset, Stub.size() + 8 + table);
        EXPECT_EQ(list[1].Offset, list[0].Offset + list[0].PackedSize);
        for (const auto& entry : Entries) {
            bool ok = false;
            EXPECT_EQ(Extract(path, entry.SourceName, &ok), entry.Bytes) << entry.SourceName;
            EXPECT_TRUE(ok) << entry.SourceName;
        }
        EXPECT_EQ(Extract(path, ""), Entries[0].Bytes);  // "take first": the project file
        // Lookup by name ignores case here, unlike TFileConfigurationList::IndexOf, which the
        // duplicate test shows to be exact.
        EXPECT_EQ(Extract(path, "APP\\X.EXE"), Entries[1].Bytes);  // lookup ignores case
        bool ok = true;
        Extract(path, "App\\missing", &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(Package, ProgressEndsAtTheFileSize)
{
    TempFolder folder;
    // Level 9 is used. The start report must give the entry's full size, the positions must never
    // go back, and the last position must reach 100004.
    std::string path = folder.Write("setup", Installer(Entries, 9));
    TCompressor compressor;
    int64_t started = -1, last = -1;
    int reports = 0;
    compressor.OnStart = [&](int64_t, int64_t max) { started = max; };
    compressor.OnProgress = [&](int64_t position) {
        EXPECT_GE(position, last);
        last = position;
        ++reports;
    };
    bool ok = false;
    Extract(path, "App\\x.exe", &ok, &compressor);
    EXPECT_TRUE(ok);
    EXPECT_EQ(started, 100004);
    EXPECT_EQ(last, 100004);
    // More than ten reports for a 100004-byte entry show that progress is reported while the data
    // is inflated, not only at the end.
    EXPECT_GT(reports, 10);
}

TEST(Package, MalformedFilesAreNoPackage)
{
    // Every case damages a copy of this good installer. Counts sit at start + 4, and the total
    // length sits 12 bytes before the end.
    const std::string good = Installer(Entries, 6);
    const size_t start = Stub.size();
    struct Case {
        const char* Name;
        std::function<std::string()> Bytes;
        bool NothingExtracts = true;  // else only the table as a whole is refused
    } cases[] = {
        {"empty file", [] { return std::string(); }},
        {"no trailer", [&] { return good.substr(0, good.size() - 8); }},
        {"total length before the file start", [&] { auto b = good; PutU32(b, b.size() - 12, uint32_t(b.size() + 1)); return b; }},
        {"total length at other bytes", [&] { auto b = good; PutU32(b, b.size() - 12, uint32_t(b.size() - start - 1)); return b; }},
        {"count 0", [&] { auto b = good; PutU32(b, start + 4, 0); return b; }},
        {"count past the table", [&] { auto b = good; PutU32(b, start + 4, 1000000); return b; }, false},
        {"name length past the file", [&] { auto b = good; PutU32(b, start + 8 + 13, 0x7fffffff); return b; }},
        {"truncated table", [&] { return good.substr(0, start + 30) + good.substr(good.size() - 12); }},
        {"plain program", [] { return std::string(5000, 'p'); }},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::string path = folder.Write("bad", c.Bytes());
        TFileConfigurationList list;
        EXPECT_FALSE(ReadPackageTable(path, list)) << c.Name;
        // A refused table leaves the list empty, never partly filled with the rows read before the
        // damage.
        EXPECT_EQ(list.Count(), 0) << c.Name;
        if (c.NothingExtracts) {
            // For the case marked false, only ReadPackageTable is checked, and extraction is not
            // tried.
            EXPECT_TRUE(ExtractionFails(path, "")) << c.Name;
        }
    }
    TFileConfigurationList list;
    // A missing file is refused the same way as a malformed one.
    EXPECT_FALSE(ReadPackageTable(folder / "missing", list));
}

TEST(Package, EntriesThatCannotBeExtracted)
{
    TempFolder folder;
    std::string good = Installer(Entries, 6);
    const size_t table = Stub.size() + 8;
    // The second row starts after the header and the first row. Within a row, its offset is at
    // byte 0, its packed size at 4 and its size at 8.
    const size_t second = table + 21 + Entries[0].SourceName.size() + Entries[0].TargetName.size();

    // the stub was replaced by a longer one: the absolute offsets now point at other bytes
    std::string moved = "longer stub " + good;
    EXPECT_TRUE(ExtractionFails(folder.Write("moved", moved), "App\\x.exe"));

    auto changed = [&](size_t field, uint32_t value) {
        std::string bytes = good;
        PutU32(bytes, second + field, value);
        return folder.Write("changed", bytes);
    };
    struct Case {
        const char* Name;
        size_t Field;
        uint32_t Value;
    } cases[] = {
        {"packed size 0", 4, 0},
        {"data past the end of the file", 0, uint32_t(good.size() - 10)},
        {"recorded size smaller than the inflated data (a bomb stops there)", 8, 1000},
        {"recorded size larger than the inflated data", 8, 200000},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ExtractionFails(changed(c.Field, c.Value), "App\\x.exe")) << c.Name;
    }

    // a stored entry whose data ends before its recorded size
    std::string stored = Installer(Entries, 0);
    // The stored length is kept as it is, and only the recorded size grows, so copying would run
    // out of data before it reached that size.
    PutU32(stored, second + 8, 100004 + 89);
    EXPECT_TRUE(ExtractionFails(folder.Write("short", stored), "App\\x.exe"));

    // an empty file is stored as a non-empty zlib stream, so it can be extracted
    bool ok = false;
    // Extraction succeeds here even though the entry's data is a non-empty zlib stream that
    // inflates to zero bytes.
    EXPECT_EQ(Extract(folder.Write("good", good), "App\\empty.txt", &ok), "");
    EXPECT_TRUE(ok);
}

TEST(Package, DamagedZlibDataRaises)
{
    TempFolder folder;
    std::string bytes = Installer(Entries, 6);
    TFileConfigurationList list;
    std::string path = folder.Write("setup", bytes);
    ASSERT_TRUE(ReadPackageTable(path, list));
    // Bytes 2 to 39 are overwritten, and the two-byte zlib header is kept. Inflation starts, then
    // meets broken data and raises EDecompressError instead of returning false.
    for (uint32_t i = 2; i < 40; ++i)
        bytes[list[1].Offset + i] = char(0xff);
    path = folder.Write("setup", bytes);
    EXPECT_THROW(Extract(path, "App\\x.exe"), EDecompressError);
}

TEST(Package, LogFrameRoundTrips)
{
    TempFolder folder;
    std::string uninstaller = folder.Write("Uninstall", Stub);
    std::string log;
    // A file with no frame appended is refused without changing log.
    EXPECT_FALSE(ReadLogFrame(uninstaller, log));  // nothing appended yet
    const std::string text = "<?xml version=\"1.0\"?>\r\n<uninstall version=\"2.0\"/>\r\n";
    // An empty string means the frame was written.
    EXPECT_EQ(WriteLogFrame(uninstaller, text), "");
    ASSERT_TRUE(ReadLogFrame(uninstaller, log));
    EXPECT_EQ(log, text);
    std::ifstream in(uninstaller, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // The frame adds 8 bytes before the text and 12 after it. The last 8 of those 12 are the end
    // marker checked next.
    EXPECT_EQ(all.size(), Stub.size() + 8 + text.size() + 12);
    EXPECT_EQ(all.substr(all.size() - 8), std::string("QIP1END\0", 8));
}

TEST(Package, DuplicateSourceNamesRefreshTheEntry)
{
    TFileConfigurationList list;
    std::string warned;
    list.OnDuplicate = [&](const std::string& name) { warned = name; };
    TFileConfiguration entry;
    entry.SourceName = "a.txt";
    entry.TargetName = "first";
    list.Add(entry);
    entry.TargetName = "second";
    // A second Add with the same SourceName returns the existing slot. It replaces the target
    // there and reports the name through OnDuplicate, so the count stays 1.
    EXPECT_EQ(list.Add(entry), &list[0]);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].TargetName, "second");
    EXPECT_EQ(warned, "a.txt");
    // IndexOf compares SourceName exactly, so a name differing only in case is not found.
    EXPECT_EQ(list.IndexOf("A.TXT"), -1);  // exact lookup
}

TEST(Package, HundredThousandEntries)
{
    std::vector<TPackageSource> many;
    for (int i = 0; i < 100000; ++i)
        many.push_back({"F\\" + std::to_string(i), "%InstallPath%\\" + std::to_string(i), std::to_string(i)});
    TempFolder folder;
    std::string path = folder.Write("many", Installer(many, 0));
    TFileConfigurationList list;
    ASSERT_TRUE(ReadPackageTable(path, list));
    ASSERT_EQ(list.Count(), 100000);
    // Finding the last of 100000 names shows the whole table was read.
    EXPECT_EQ(list.IndexOf("F\\99999"), 99999);
    std::stringstream out;
    // ExtractKnownEntry works from a row already read, so no name lookup runs.
    ASSERT_TRUE(ExtractKnownEntry(list[77777], out));
    EXPECT_EQ(out.str(), "77777");
}

// The sizes are unsigned: an entry of more than 2 GB (a sparse file of zeros, so that neither it
// nor its packed form takes room) is written with its size, listed with it and inflates to
// exactly that many bytes, counted without being kept.
TEST(Package, EntryPastTwoGigabytes)
{
    // 2^31 + 12345 = 2147495993 bytes, more than a signed 32-bit count can hold.
    const uint64_t size = (uint64_t(1) << 31) + 12345;
    TempFolder folder;
    std::string big = folder.Write("big.bin", "");
    std::filesystem::resize_file(big, size);
    // The stub is empty, so the package starts at byte 0. The entry's bytes come from the file
    // path in the fourth field, and its own Bytes string is empty.
    std::string path = folder.Write("big", Installer({{"big.bin", "%InstallPath%\\big.bin", "", big}}, 1, ""));
    TFileConfigurationList list;
    ASSERT_TRUE(ReadPackageTable(path, list));
    EXPECT_EQ(uint64_t(list[0].Size), size);
    // Zeros compress far below 16 MiB, so the test needs little disk room.
    EXPECT_LT(list[0].PackedSize, 16u << 20);

    ZeroCounter counter;
    std::ostream out(&counter);
    TCompressor compressor;
    int64_t expected = 0, last = 0;
    compressor.OnStart = [&](int64_t, int64_t max) { expected = max; };
    compressor.OnProgress = [&](int64_t position) { last = position; };
    ASSERT_TRUE(ExtractKnownEntry(list[0], out, &compressor));
    // Every byte reaches ZeroCounter, which stores nothing, so the full size is counted without
    // holding 2 GB in memory.
    EXPECT_EQ(counter.Count, size);
    EXPECT_TRUE(counter.AllZero);
    EXPECT_EQ(uint64_t(expected), size);
    EXPECT_EQ(uint64_t(last), size);
}
