// qorva subtitles find and parse --intelligence as a user runs them.
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(SubtitlesCommand, FindListsCandidatesBestFirst)
{
    TempFolder folder;
    const std::string media = folder.Write("film.avi", "");
    // film.srt and film2.srt end at 100 s, and film.eng.srt at one hour.
    folder.Write("film.srt", "1\n00:00:01,000 --> 00:01:40,000\nA\n\n");
    folder.Write("film2.srt", "1\n00:00:01,000 --> 00:01:40,000\nA\n\n");
    folder.Write("film.eng.srt", "1\n00:00:01,000 --> 01:00:00,000\nA\n\n");
    folder.Write("film.txt", "{25}{2500}A\n");  // 100 s at 25 fps, 50 s at 50 fps

    // With a 100 s film, the exact name comes first and the frame file second. film.eng.srt still
    // ranks above film2.srt, whose length fits, so the closeness of the name outweighs the
    // duration here.
    auto result = RunProgram("qorva", {"subtitles", "find", media, "--duration", "100"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, folder / "film.srt\n" + folder / "film.txt\n" + folder / "film.eng.srt\n" +
                                 folder / "film2.srt\n");
    // At 50 fps the frame-counted file ends 50 s early: 20 from time, less than a name step.
    result = RunProgram("qorva", {"subtitles", "find", media, "--duration=100", "--fps", "50"});
    EXPECT_EQ(result.Output, folder / "film.srt\n" + folder / "film.txt\n" + folder / "film.eng.srt\n" +
                                 folder / "film2.srt\n");
    // With a one-hour film, the file ending at one hour comes first.
    result = RunProgram("qorva", {"subtitles", "find", media, "--duration", "3600"});
    EXPECT_EQ(result.Output.substr(0, result.Output.find('\n')), folder / "film.eng.srt");
    // another film's subtitles are listed, but the exit tells that none belongs to the media
    result = RunProgram("qorva", {"subtitles", "find", folder.Write("film3.avi", "")});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Output, "");

    // Exit 1 when the media file is missing and 2 for bad usage: no media, a negative or
    // non-numeric duration, a zero fps; --help exits 0.
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
    } errors[] = {
        {{"subtitles", "find", folder / "missing.avi"}, 1},
        {{"subtitles", "find"}, 2},
        {{"subtitles", "find", media, "--duration", "-5"}, 2},
        {{"subtitles", "find", media, "--duration", "abc"}, 2},
        {{"subtitles", "find", media, "--fps", "0"}, 2},
        {{"subtitles", "find", media, "--help"}, 0},
    };
    for (const auto& e : errors)
        EXPECT_EQ(RunProgram("qorva", e.Arguments).ExitCode, e.ExitCode) << e.Arguments.back();

    // A folder with no subtitles at all gives no output and exit 1.
    TempFolder empty;
    result = RunProgram("qorva", {"subtitles", "find", empty.Write("x.avi", "")});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "");
}

TEST(SubtitlesCommand, ParseWithIntelligence)
{
    TempFolder folder;
    // Both captions end at 9 s, and the second starts at 1 s, while the first is still shown.
    const std::string file = folder.Write("a.srt", "1\n00:00:00,000 --> 00:00:09,000\nHi\n\n"
                                                   "2\n00:00:01,000 --> 00:00:09,000\nHello there\n\n");
    auto plain = RunProgram("qorva", {"subtitles", "parse", file});
    // Each caption prints its start, its duration and its text, so 1 to 9 s gives 1.000 and 8.000.
    EXPECT_EQ(plain.Output, "0.000\t9.000\tHi\n1.000\t8.000\tHello there\n");
    // QORVA_TRACE names a log file, given as part of the program's environment, where the changes
    // are written.
    auto result = RunProgram("qorva", {"subtitles", "parse", file, "--intelligence"},
                             "QORVA_TRACE=" + ShellQuote(folder / "trace.log"));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    // SubRip gives its own end times: only the overlap is repaired.
    EXPECT_EQ(result.Output, "0.000\t1.000\tHi\n1.000\t8.000\tHello there\n");
    std::ifstream trace(folder / "trace.log");
    std::string first;
    std::getline(trace, first);
    EXPECT_EQ(first, "[TSubtitleIntellect.Analyse] {2} Updating Caption Duration 0) 9.00->1.00 \"Hi\"");
}
