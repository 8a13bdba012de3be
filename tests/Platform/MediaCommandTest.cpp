// qorva media probe / play on clips made for the test.
#include "support/MediaClips.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Splits text at each newline with getline, so a trailing newline adds no empty last entry:
// "a\nb\n" gives two lines and empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MediaCommandTest : public ::testing::Test {
protected:
    // Checks once, before the suite's first test, that the clips were made, so a missing
    // gst-launch-1.0 is reported with one plain message instead of as unrelated probe failures.
    static void SetUpTestSuite() { ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips"; }
};

TEST_F(MediaCommandTest, ProbeVideoFile)
{
    auto result = RunProgram("qorva", {"media", "probe", Clips().VideoAvi});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    auto lines = Lines(result.Output);
    // Nine or more lines: the eight fixed fields, then at least one filter line; the head is
    // compared whole, so the order of the fields matters too.
    ASSERT_GE(lines.size(), 9u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
    const std::vector<std::string> expected = {"rendered=true", "state=stInitialized", "duration=2.038", "width=320",
                                               "height=240", "framerate=25.000", "video=true", "volume=100"};
    EXPECT_EQ(head, expected);
    bool demuxer = false;
    // Every line after the head must read "filter=NAME<tab>NUMBER"; atoi reads the number just
    // past the tab, which must not be negative, and one of the names must mention avidemux0.
    for (size_t i = 8; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].starts_with("filter=")) << lines[i];
        auto tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << lines[i];
        EXPECT_GE(std::atoi(lines[i].c_str() + tab + 1), 0);
        demuxer = demuxer || lines[i].find("(avidemux0)") != std::string::npos;
    }
    EXPECT_TRUE(demuxer) << result.Output;
}

TEST_F(MediaCommandTest, ProbeAudioOnlyAndPartialFiles)
{
    auto audio = RunProgram("qorva", {"media", "probe", Clips().AudioMp3});
    ASSERT_EQ(audio.ExitCode, 0) << audio.Errors;
    // The audio-only clip reports no picture as one unbroken run of fields: zero size, framerate
    // -1.000 and video=false, followed by full volume.
    EXPECT_NE(audio.Output.find("width=0\nheight=0\nframerate=-1.000\nvideo=false\nvolume=100\n"), std::string::npos)
        << audio.Output;

    // A file whose video cannot be decoded still probes with exit code 0; the missing renderer
    // shows only as a message on standard error.
    auto partial = RunProgram("qorva", {"media", "probe", Clips().PartialAvi});
    ASSERT_EQ(partial.ExitCode, 0) << partial.Errors;
    EXPECT_NE(partial.Output.find("video=false"), std::string::npos);
    EXPECT_NE(partial.Errors.find("Cannot play back the video stream: could not find a suitable renderer."),
              std::string::npos)
        << partial.Errors;
}

TEST_F(MediaCommandTest, ProbeRefusesWhatCannotPlay)
{
    TempFolder folder;
    // Each case must exit with 1, print nothing on standard output and name its reason on standard
    // error; the missing file lies inside a fresh folder, so it cannot exist, and the folder
    // itself is passed as a file.
    const std::pair<std::string, const char*> cases[] = {
        {Clips().UnsupportedAvi, "Unsupported stream"},
        {Clips().EmptyAvi, "Stream contains no data."},
        {Clips().TextAvi, "Could not determine type of stream."},
        {folder / "missing.avi", "File not found"},
        {folder.Path, "is a folder"},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        auto result = RunProgram("qorva", {"media", "probe", file});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Output, "");
        EXPECT_NE(result.Errors.find(text), std::string::npos) << result.Errors;
    }
}

TEST_F(MediaCommandTest, PlayToTheEnd)
{
    auto result = RunProgram("qorva", {"media", "play", Clips().VideoAvi});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    auto lines = Lines(result.Output);
    // Seven lines: two state reports, one position report per second of wall time, then stopped,
    // uninitialized and EndPlaying.
    ASSERT_EQ(lines.size(), 7u) << result.Output;
    EXPECT_EQ(lines[0], "state=stInitialized");
    EXPECT_EQ(lines[1], "state=stPlaying");
    // The clip lasts 2.04 s: the reports at 1 s and 2 s of wall time show where it is.
    ASSERT_TRUE(lines[2].starts_with("position=") && lines[3].starts_with("position="));
    // Skips the nine characters of "position=" before reading the number.
    double first = std::atof(lines[2].c_str() + 9), second = std::atof(lines[3].c_str() + 9);
    EXPECT_NEAR(first, 1.0, 0.25);
    EXPECT_NEAR(second, 2.0, 0.25);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"state=stStopped", "state=stUninitialized", "EndPlaying"}));
}

TEST_F(MediaCommandTest, PlayWithSeekRateVolumeAndLimit)
{
    // After a seek to 1.5 s only about 0.54 s of the clip remains, less than the first report at 1
    // s, so the output holds no position line at all.
    auto seeked = RunProgram("qorva", {"media", "play", Clips().VideoAvi, "--seek", "1.5", "--volume", "40"});
    ASSERT_EQ(seeked.ExitCode, 0) << seeked.Errors;
    EXPECT_EQ(seeked.Output, "state=stInitialized\nstate=stPlaying\nstate=stStopped\nstate=stUninitialized\nEndPlaying\n");

    // At four times speed the clip ends after about half a second, well inside the 3 s limit and
    // before any position report.
    auto fast = RunProgram("qorva", {"media", "play", Clips().AudioMp3, "--rate", "4", "--seconds", "3"});
    ASSERT_EQ(fast.ExitCode, 0) << fast.Errors;
    EXPECT_NE(fast.Output.find("EndPlaying"), std::string::npos) << "two seconds at four times speed end early";
    EXPECT_EQ(fast.Output.find("position="), std::string::npos);

    // A 1.2 s limit stops after the report at 1 s: four lines ending in stUninitialized, with no
    // stStopped and no EndPlaying.
    auto cut = RunProgram("qorva", {"media", "play", Clips().VideoAvi, "--seconds", "1.2"});
    ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
    auto lines = Lines(cut.Output);
    ASSERT_EQ(lines.size(), 4u) << cut.Output;
    EXPECT_TRUE(lines[2].starts_with("position="));
    EXPECT_EQ(lines[3], "state=stUninitialized");

    // A seek past the end is not an error: the player exits with 0 and still reports EndPlaying.
    auto pastEnd = RunProgram("qorva", {"media", "play", Clips().VideoAvi, "--seek", "99"});
    EXPECT_EQ(pastEnd.ExitCode, 0) << pastEnd.Errors;
    EXPECT_NE(pastEnd.Output.find("EndPlaying"), std::string::npos);
}

TEST_F(MediaCommandTest, WrongUsage)
{
    // Each call breaks the usage: no file, a rate of 0, a volume above 100, a non-numeric limit,
    // an unknown option, two files, an unknown subcommand; all must exit with 2 and print usage on
    // standard error.
    const std::vector<std::vector<std::string>> cases = {
        {"media", "play"},
        {"media", "play", Clips().VideoAvi, "--rate", "0"},
        {"media", "play", Clips().VideoAvi, "--volume", "101"},
        {"media", "play", Clips().VideoAvi, "--seconds", "x"},
        {"media", "play", Clips().VideoAvi, "--loud"},
        {"media", "probe", "a", "b"},
        {"media", "stretch", Clips().VideoAvi},
    };
    for (const auto& arguments : cases) {
        auto result = RunProgram("qorva", arguments);
        EXPECT_EQ(result.ExitCode, 2) << arguments.back();
        EXPECT_NE(result.Errors.find("Usage: qorva media"), std::string::npos);
    }
    // --help prints the usage on standard output and exits with 0, unlike wrong usage.
    auto help = RunProgram("qorva", {"media", "play", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Output.starts_with("Usage: qorva media play FILE"));
    // A missing file is a runtime failure with exit code 1, not a usage error with 2.
    auto missing = RunProgram("qorva", {"media", "play", "/nonexistent/film.avi"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("File not found"), std::string::npos);
}

} // namespace
