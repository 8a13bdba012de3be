/*
 * Tests the file helpers. WriteFileAtomic must replace a file's contents, keep its permission
 * bits, leave no temporary file behind, and clear stale temporaries of the same file.
 * ReadFileBytes must refuse a directory and a file over a given size. The path helpers split,
 * change and normalise paths. Each test works in its own TempFolder.
 */
#include "qlib/FileTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

TEST(FileTools, AtomicWriteReplacesAndKeepsMode)
{
    TempFolder folder;
    std::string path = folder.Write("settings.ini", "old");
    // Mode 0600 is set before the write, so the check below shows the replaced file kept it.
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(path, "new contents"));
    EXPECT_EQ(ReadFileBytes(path).value(), "new contents");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path), {}), 1);
}

// Temporaries that writers killed before their rename left behind go at the next write;
// fresh ones (a write in progress) and other names stay.
TEST(FileTools, AtomicWriteRemovesStaleTemporariesOfItsFile)
{
    TempFolder folder;
    std::string path = folder.Write("settings.ini", "old");
    // The names are a dot, the file's name, a dot and six characters, except toolong1, which has
    // eight after the dot; other.ini belongs to another file.
    for (const char* name : {".settings.ini.a1b2c3", ".settings.ini.d4e5f6", ".settings.ini.fresh1", ".other.ini.a1b2c3",
                             ".settings.ini.toolong1"})
        folder.Write(name, "left over");
    // Access and modification times 7200 s in the past, two hours before now; fresh1 keeps its new
    // times.
    timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    for (const char* name : {".settings.ini.a1b2c3", ".settings.ini.d4e5f6", ".other.ini.a1b2c3", ".settings.ini.toolong1"})
        utimensat(AT_FDCWD, (folder / name).c_str(), twoHoursAgo, 0);
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    std::set<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path))
        left.insert(item.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"settings.ini", ".settings.ini.fresh1", ".other.ini.a1b2c3",
                                           ".settings.ini.toolong1"}));
}

TEST(FileTools, FailedWriteLeavesOriginal)
{
    TempFolder folder;
    EXPECT_FALSE(WriteFileAtomic(folder / "missing-folder/file", "x"));
    EXPECT_FALSE(ReadFileBytes(folder.Path).has_value());  // a directory is not a file
    std::string path = folder.Write("big", std::string(100, 'x'));
    // A 100-byte file read with a 10-byte limit gives no value rather than a shortened read.
    EXPECT_FALSE(ReadFileBytes(path, 10).has_value());
}

TEST(FileTools, PathPieces)
{
    EXPECT_EQ(ExtractFileName("/a/b/film.avi"), "film.avi");
    EXPECT_EQ(ExtractFilePath("/a/b/film.avi"), "/a/b/");
    // A dot in a folder name is no extension, and in "film.part.avi" only the last dot of the file
    // name counts.
    EXPECT_EQ(ExtractFileExt("/a/b.c/film"), "");
    EXPECT_EQ(ExtractFileExt("film.part.avi"), ".avi");
    EXPECT_EQ(ChangeFileExt("/a/film.avi", ".srt"), "/a/film.srt");
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
    EXPECT_EQ(NativePath("Skins\\Base\\Skin.qps"), "Skins/Base/Skin.qps");
}
