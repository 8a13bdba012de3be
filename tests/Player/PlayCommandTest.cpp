// qorva play: captions printed in order while a generated clip plays headless.
#include "support/MediaClips.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Two captions with CRLF line ends, from 0.1 to 1.6 s and from 1.8 to 2.0 s. The second has two
// lines and non-ASCII letters.
const char* const TwoCaptions =
    "1\r\n00:00:00,100 --> 00:00:01,600\r\nPierwszy napis\r\n\r\n"
    "2\r\n00:00:01,800 --> 00:00:02,000\r\nDrugi: żółć\r\nw dwóch liniach\r\n\r\n";

class PlayCommandTest : public ::testing::Test {
protected:
    // If the clips could not be made, every test in the suite stops here.
    static void SetUpTestSuite() { ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips"; }
    TempFolder Folder;
};

TEST_F(PlayCommandTest, PrintsEachCaptionWhenDueThenTheEnd)
{
    // The name differs from the clip's, so the captions can be found only through --subtitles.
    std::string subtitles = Folder.Write("other name.srt", TwoCaptions);
    auto result = RunProgram("qorva", {"play", Clips().VideoAvi, "--subtitles", subtitles});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    // The start times appear rounded to whole seconds, so 1.8 s prints as 0:00:02. The two lines
    // are joined with " / ", and EndPlaying follows the last caption.
    EXPECT_EQ(result.Output, "subtitles=" + subtitles + "\n[0:00:00] Pierwszy napis\n"
                             "[0:00:02] Drugi: żółć / w dwóch liniach\nEndPlaying\n");
}

TEST_F(PlayCommandTest, FindsTheSubtitlesBesideTheFilm)
{
    std::string film = Folder / "clip.avi";
    std::filesystem::copy_file(Clips().VideoAvi, film);
    std::string subtitles = Folder.Write("clip.srt", TwoCaptions);
    // Stopping at 1.95 s comes after the second caption starts at 1.8 s, so both print, but
    // EndPlaying does not.
    auto result = RunProgram("qorva", {"play", film, "--seconds", "1.95"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, "subtitles=" + subtitles + "\n[0:00:00] Pierwszy napis\n"
                             "[0:00:02] Drugi: żółć / w dwóch liniach\n");
}

TEST_F(PlayCommandTest, BadInput)
{
    struct Case {
        std::vector<std::string> Arguments;
        int ExitCode;
        std::string ErrorPart;
    };
    // The length is given explicitly because the bytes contain NULs, which would otherwise end the
    // string.
    std::string unreadable = Folder.Write("broken.srt", std::string("\x00\x01\x02garbage", 10));
    // Files that cannot be opened or played exit with 1, and bad arguments with 2.
    const Case cases[] = {
        {{"play", Folder / "missing.avi"}, 1, "no such file"},
        {{"play", Clips().TextAvi}, 1, "qorva play:"},
        {{"play", Clips().VideoAvi, "--subtitles", Folder / "missing.srt"}, 1, "no such file"},
        {{"play", Clips().VideoAvi, "--seconds", "-1"}, 2, "--seconds"},
        {{"play", Clips().VideoAvi, Clips().AudioMp3}, 2, "one file"},
        {{"play", Clips().VideoAvi, "--loud"}, 2, "--loud"},
    };
    for (const Case& c : cases) {
        auto result = RunProgram("qorva", c.Arguments);
        // The last argument tells the cases apart in a failure message.
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments.back() << ": " << result.Errors;
        EXPECT_NE(result.Errors.find(c.ErrorPart), std::string::npos) << result.Errors;
    }
    // Subtitles that cannot be parsed: a message, and the film still plays to its end.
    auto result = RunProgram("qorva", {"play", Clips().VideoAvi, "--subtitles", unreadable});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_NE(result.Errors.find("no captions"), std::string::npos) << result.Errors;
    // Only EndPlaying is printed: no subtitles line and no captions.
    EXPECT_EQ(result.Output, "EndPlaying\n");
}

} // namespace
