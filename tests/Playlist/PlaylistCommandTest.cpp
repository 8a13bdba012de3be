// qorva playlist read / write as a user runs them.
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(PlaylistCommand, ReadAndWrite)
{
    TempFolder folder;
    // The list repeats "a.avi" and gives one duration that is not a number.
    const std::string list = folder.Write("in.m3u", "#EXTM3U\r\n#EXTINF:213,Title\r\na.avi\r\n"
                                                    "#EXTINF:x,Title\r\n/m/b.mp3\r\na.avi\r\n");
    auto read = RunProgram("qorva", {"playlist", "read", list});
    EXPECT_EQ(read.ExitCode, 0) << read.Errors;
    // read prints each entry as duration, tab, file name. The relative "a.avi" is resolved against
    // the list's folder, its repeat is dropped, and "x" reads as -1.
    EXPECT_EQ(read.Output, "213\t" + folder / "a.avi" + "\n-1\t/m/b.mp3\n");

    const std::string out = folder / "out.m3u";
    // write takes the output file first. A list among the inputs is expanded, "/m/b.mp3", already
    // in it, is not written twice, and durations are not kept.
    auto write = RunProgram("qorva", {"playlist", "write", out, list, folder / "c.ogg", "/m/b.mp3"});
    EXPECT_EQ(write.ExitCode, 0) << write.Errors;
    read = RunProgram("qorva", {"playlist", "read", out});
    EXPECT_EQ(read.Output, "-1\t" + folder / "a.avi" + "\n-1\t/m/b.mp3\n-1\t" + folder / "c.ogg" + "\n");
}

TEST(PlaylistCommand, Errors)
{
    TempFolder folder;
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
    } cases[] = {
        {{"playlist", "read", folder / "missing.m3u"}, 1},
        {{"playlist", "read", folder.Path}, 1},
        {{"playlist", "read"}, 2},
        {{"playlist", "read", "a", "b"}, 2},
        {{"playlist", "write", folder / "out.m3u"}, 2},
        {{"playlist", "write", folder / "no/out.m3u", "a.avi"}, 1},
        {{"playlist", "read", "--bogus", "a"}, 2},
        {{"playlist", "frobnicate"}, 2},
        {{"playlist", "read", "--help"}, 0},
    };
    for (const auto& c : cases) {
        auto result = RunProgram("qorva", c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments.back();
        // Error output is expected exactly when the exit code is not 0.
        EXPECT_EQ(result.Errors.empty(), c.ExitCode == 0) << c.Arguments.back();
    }
}
