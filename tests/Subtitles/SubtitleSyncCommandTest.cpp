// qorva subtitles sync on films spoken by espeak-ng, run as a user would.
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/SpokenFilm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

ProgramResult Sync(const std::vector<std::string>& arguments)
{
    // Every call runs "qorva subtitles sync" followed by the given arguments.
    std::vector<std::string> all = {"subtitles", "sync"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram("qorva", all);
}

// The temporary folder and the spoken film are built once for the whole suite. Made records
// whether building the film succeeded, and every test asserts it before using Film.
struct SyncFixture : testing::Test {
    static void SetUpTestSuite()
    {
        Folder = new TempFolder;
        Film = new SpokenFilm;
        Made = CachedSpokenFilm({.Captions = 35, .Seed = 5}, *Film);
    }
    static void TearDownTestSuite()
    {
        delete Film;
        delete Folder;
    }
    static inline TempFolder* Folder = nullptr;
    static inline SpokenFilm* Film = nullptr;
    static inline bool Made = false;
};

TEST_F(SyncFixture, LateCaptionsTimedForAnotherFrameRateAreFittedAndWritten)
{
    ASSERT_TRUE(Made);
    // Stretching the times by 25/23.976 and shifting them by 2.4 s mimics captions timed for
    // another frame rate. The command is expected to name 25 fps.
    const double scale = 25 / 23.976, offset = 2.4;
    const std::string subtitles = Folder->Write("late.srt", SubRipText(MistimedCaptions(Film->Truth, scale, offset)));
    // The original bytes are saved so the test can check that the input file is left untouched and
    // only the --out file is written.
    const std::string before = ReadFileBytes(subtitles).value_or("");

    auto result = Sync({Film->Film, subtitles, "--json", "--out", *Folder / "fitted.srt"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_NE(result.Output.find("\"status\": \"fitted\""), std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("\"timedForFps\": 25.000"), std::string::npos) << result.Output;
    EXPECT_EQ(ReadFileBytes(subtitles).value_or(""), before);

    // the file written, SubRip as it was read, holds the captions at the times they are spoken
    auto parsed = RunProgram("qorva", {"subtitles", "parse", *Folder / "fitted.srt"});
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Errors;
    std::istringstream lines(parsed.Output);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line) && index < Film->Truth.size())
        EXPECT_NEAR(std::stod(line), Film->Truth[index++].Start, 0.61) << line;
    // There must be at least as many output lines as spoken captions.
    EXPECT_EQ(index, Film->Truth.size());

    // Without --json, the same result is printed as tab-separated plain text.
    result = Sync({Film->Film, subtitles});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_NE(result.Output.find("timed for\t25 fps\n"), std::string::npos) << result.Output;
}

TEST_F(SyncFixture, BadInputsSayWhyAndLeaveTheCaptions)
{
    ASSERT_TRUE(Made);
    const std::string subtitles = Folder->Write("in.srt", SubRipText(MistimedCaptions(Film->Truth, 1, -3)));
    auto few = Film->Truth;
    few.resize(4);
    const std::string fewCaptions = Folder->Write("few.srt", SubRipText(few));
    SpokenFilm mute;
    ASSERT_TRUE(CachedSpokenFilm({.Captions = 15, .Seed = 3, .Audio = false}, mute));
    SpokenFilm music;
    // This film has a music bed and no speech, so no fit can be found. Its message is only checked
    // for "no ".
    ASSERT_TRUE(CachedSpokenFilm({.Captions = 15, .Seed = 3, .Bed = FilmBed::Music, .Speak = false}, music));

    struct Case {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const Case cases[] = {
        {{mute.Film, subtitles}, "the film has no audio"},
        {{music.Film, subtitles}, "no "},  // no speech found, or none that fits
        {{Film->Film, fewCaptions}, "too few captions"},
        {{Film->Film, *Folder / "missing.srt"}, "cannot read"},
        {{Folder->Write("text.mkv", "not a film\n"), subtitles}, "cannot read the film's audio"},
        {{Film->Film, Folder->Write("empty.srt", "")}, "no captions were read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        auto arguments = c.Arguments;
        // Every case asks for an output file, so the test can check that a failure writes none.
        arguments.insert(arguments.end(), {"--out", *Folder / "out.srt"});
        auto result = Sync(arguments);
        EXPECT_EQ(result.ExitCode, 1) << result.Output;
        EXPECT_NE(result.Errors.find(c.Message), std::string::npos) << result.Errors;
        EXPECT_NE(result.Errors.find("the captions are left as they are"), std::string::npos) << result.Errors;
        // The same out.srt path is used by every case, so a file left by one case would fail every
        // later check.
        EXPECT_FALSE(FileExists(*Folder / "out.srt"));
    }
    // Leaving out the subtitles argument is a usage error with exit code 2, not 1.
    EXPECT_EQ(Sync({Film->Film}).ExitCode, 2);
}

}  // namespace
