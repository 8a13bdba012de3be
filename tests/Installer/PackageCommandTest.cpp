// qorva package extract against hostile packages and hostile target folders: nothing is
// written outside the target, and no entry is written short or over another one.
#include "Installer/PackageWriter.h"
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Writes the entries with WritePackage at start offset 0, so the returned bytes are a bare package
// with no stub before it and every recorded offset counts from its first byte. A failed write is
// reported as a test failure, and whatever was written is still returned.
std::string Package(const std::vector<TPackageSource>& entries, int level)
{
    std::ostringstream out;
    EXPECT_TRUE(WritePackage(out, 0, entries, level));
    return out.str();
}

size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    // Counts regular files and symlinks at any depth, but not folders. A link left in the target
    // counts as a file, so a refused extraction that leaves a temporary file or a stray link
    // changes the count.
    for (const auto& item : fs::recursive_directory_iterator(folder))
        count += item.is_regular_file() || item.is_symlink();
    return count;
}

} // namespace

TEST(PackageCommand, LinksInTheTargetAreNeverWrittenThrough)
{
    TempFolder folder;
    std::string package = folder.Write("p.qip", Package({{"App\\x.exe", "x", "evil"}, {"readme.txt", "r", "new"}}, 6));
    std::string outside = folder / "outside";
    fs::create_directories(outside);
    std::string victim = folder.Write("outside/victim.txt", "mine");
    std::string target = folder / "target";
    fs::create_directories(target);
    // Three links are set up. App is a folder link that leads outside the target. readme.txt is a
    // file link to victim. hard.txt is a hard link sharing victim's data.
    fs::create_directory_symlink(outside, target + "/App");
    fs::create_symlink(victim, target + "/readme.txt");
    fs::create_hard_link(victim, target + "/hard.txt");

    // Exit code 1 is expected even though readme.txt is still written, as the later checks show:
    // one refused entry makes the whole run fail.
    auto result = RunProgram("qorva", {"package", "extract", package, "--to", target});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("\"App\\x.exe\" cannot be extracted: \"App\" is not a folder"), std::string::npos)
        << result.Errors;
    EXPECT_EQ(ReadFileBytes(victim), "mine");
    EXPECT_FALSE(fs::exists(outside + "/x.exe"));
    // The link itself is replaced by the entry; what it pointed at stays as it was.
    EXPECT_FALSE(fs::is_symlink(target + "/readme.txt"));
    EXPECT_EQ(ReadFileBytes(target + "/readme.txt"), "new");

    // The second package holds only hard.txt and stores it (level 0). The run succeeds, and victim
    // still reads "mine". So hard.txt must have been replaced by a new file rather than written
    // into the data it shared with victim.
    std::string hard = folder.Write("h.qip", Package({{"hard.txt", "h", "new"}}, 0));
    EXPECT_EQ(RunProgram("qorva", {"package", "extract", hard, "--to", target}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(victim), "mine");
    EXPECT_EQ(ReadFileBytes(target + "/hard.txt"), "new");
}

TEST(PackageCommand, CollidingAndShortEntriesAreRefused)
{
    TempFolder folder;
    std::string stored = Package({{"short.txt", "s", "0123456789"}, {"ok.txt", "o", "fine"}}, 0);
    // The table starts 8 bytes into the package, and the size field sits 8 bytes into an entry
    // row, so the field begins at byte 8 + 8 = 16.
    const size_t sizeField = 8 + 8;  // the first entry's recorded size
    // Only the field's first byte changes, from 10 to 99. The stored entry then claims more bytes
    // than the ten that follow it.
    stored[sizeField] = char(99);
    struct TCase {
        const char* Name;
        std::string Package;
        std::string Refused;
        std::vector<std::pair<std::string, std::string>> Files;  // what the target holds after
    };
    // In every case the earlier entry is extracted and the later one is refused, so Files lists
    // only what the first entry left behind.
    const TCase cases[] = {
        {"names equal but for case", Package({{"Same", "a", "first"}, {"same", "b", "second"}}, 6),
         "\"same\" cannot be extracted: has the name of an entry already extracted", {{"Same", "first"}}},
        {"the same name twice", Package({{"a\\b", "a", "first"}, {"a\\b", "b", "second"}}, 0),
         "\"a\\b\" cannot be extracted: has the name", {{"a/b", "first"}}},
        {"stored entry shorter than its size", stored, "\"short.txt\" cannot be extracted: the entry's data",
         {{"ok.txt", "fine"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Each case extracts into its own folder, named after the case, so files left by one case
        // never count toward another.
        std::string target = folder / test.Name;
        // The same p.qip is rewritten on every round before qorva reads it.
        auto result = RunProgram("qorva", {"package", "extract", folder.Write("p.qip", test.Package), "--to", target});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Errors.find(test.Refused), std::string::npos) << result.Errors;
        EXPECT_EQ(FilesIn(target), test.Files.size());  // no temporary left
        for (const auto& [name, bytes] : test.Files)
            EXPECT_EQ(ReadFileBytes(target + "/" + name), bytes) << name;
    }
}
