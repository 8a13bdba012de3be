// Discs read with libdvdread and played by the media graph on real GStreamer, on a tiny
// disc the test makes (menu of two buttons, two titles, chapters, pl/en audio and subpictures).
#include "qlib/Thread/CallLoop.h"
#include "Platform/Media/DvdDisc.h"
#include "Platform/Media/MediaGraph.h"
#include "support/TestDisc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

class DvdGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Disc().Made) << "dvdauthor, spumux or genisoimage could not make the disc"; }
};

TEST_F(DvdGraphTest, DiscFactsFromFolderAndImage)
{
    const int pl = DvdLanguageId("pl"), en = DvdLanguageId("en");
    for (const std::string& path : {Disc().Root, Disc().Root + "/VIDEO_TS", Disc().Iso}) {
        SCOPED_TRACE(path);
        TDvdDiscInfo info = ReadDvdDisc(path);
        ASSERT_TRUE(info.Valid()) << info.Message;
        ASSERT_EQ(info.Titles.size(), 2u);
        EXPECT_EQ(info.Titles[0].Chapters, 4);
        EXPECT_EQ(info.Titles[1].Chapters, 2);
        EXPECT_EQ(info.Titles[0].Angles, 1);
        EXPECT_NEAR(info.Titles[0].Seconds, 8.0, 0.3);
        EXPECT_EQ(info.Titles[0].FramesPerSecond, 25);  // PAL
        // dvdauthor starts a chapter at the group of pictures (0.48 s) before the time it was given.
        for (auto [title, starts] : {std::pair{0, std::vector<double>{0, 2, 4, 6}}, std::pair{1, std::vector<double>{0, 1.5}}}) {
            ASSERT_EQ(info.Titles[title].ChapterStarts.size(), starts.size());
            for (size_t c = 0; c < starts.size(); ++c)
                EXPECT_NEAR(info.Titles[title].ChapterStarts[c], starts[c], 0.48) << "title " << title + 1 << " chapter " << c + 1;
        }
        ASSERT_EQ(info.Titles[0].Audio.size(), 2u);
        EXPECT_EQ(info.Titles[0].Audio[0].Language, pl);
        EXPECT_EQ(info.Titles[0].Audio[0].Format, 0);  // AC3
        EXPECT_EQ(info.Titles[0].Audio[1].Language, en);
        EXPECT_EQ(info.Titles[0].Subpictures, (std::vector<int>{pl, en}));
        EXPECT_FALSE(info.Titles[0].ChapterPlayForbidden);
    }
}

TEST_F(DvdGraphTest, BadDiscsAreRefusedWithTheReason)
{
    // An image cut short behind its title tables, as an interrupted copy leaves it.
    const std::string halfIso = Disc().Folder / "half.iso";
    std::filesystem::copy_file(Disc().Iso, halfIso, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(halfIso, std::filesystem::file_size(Disc().Iso) / 2);
    EXPECT_NE(ReadDvdDisc(halfIso).Message.find("damaged or incomplete"), std::string::npos);
    const struct {
        const char* Name;
        std::string Path;
        TDvdProblem Problem;
    } cases[] = {
        {"missing", Disc().Folder / "nowhere", dpNotFound},
        {"folder of files", Disc().NotADisc, dpNotADisc},
        {"truncated image", Disc().TruncatedIso, dpDamaged},
        {"image cut in half", halfIso, dpDamaged},
        {"damaged title set", Disc().DamagedIfo, dpDamaged},
        {"empty title table", Disc().NoTitles, dpDamaged},
        {"no title with chapters", Disc().NoChapters, dpNoTitles},
        {"drive without a disc", "/dev/null", dpUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDvdDiscInfo info = ReadDvdDisc(c.Path);
        EXPECT_EQ(info.Problem, c.Problem) << info.Message;
        EXPECT_FALSE(info.Message.empty());
        EXPECT_TRUE(info.Titles.empty());
    }
}

TEST(DvdLanguageTest, IdsCodesAndNames)
{
    EXPECT_EQ(DvdLanguageId("pl"), ('p' << 8) | 'l');
    EXPECT_EQ(DvdLanguageId("EN"), DvdLanguageId("en"));
    EXPECT_EQ(DvdLanguageId("pol"), -1);
    EXPECT_EQ(DvdLanguageCode(DvdLanguageId("de")), "de");
    EXPECT_EQ(DvdLanguageName(DvdLanguageId("pl")), "Polish");
    EXPECT_EQ(DvdLanguageName(DvdLanguageId("en")), "English");
    EXPECT_EQ(DvdLanguageName(DvdLanguageId("qq")), "");
    EXPECT_EQ(DvdLanguageName(-1), "");
}

// The colour of the subpicture bar the disc draws near the bottom: 'r' (pl), 'g' (en) or '-'.
char BarColour(const std::vector<uint8_t>& bgrx, int width, int height)
{
    if (bgrx.empty())
        return '?';
    int x = width / 2, y = height * 252 / 288;
    const uint8_t* p = &bgrx[(size_t(y) * width + x) * 4];
    int b = p[0], g = p[1], r = p[2];
    if (r > 150 && g < 100 && b < 100)
        return 'r';
    if (g > 150 && r < 100 && b < 100)
        return 'g';
    return '-';
}

// The pitch of the latest fifth of a second of 16-bit mono sound in a growing file, from its
// zero crossings: about 440 for the disc's "pl" track, 880 for "en"; 0 when silent.
int LatestPitch(const std::string& path)
{
    constexpr int Rate = 48000, Samples = Rate / 5;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::streamoff size = file ? std::streamoff(file.tellg()) : 0;
    if (size < Samples * 2)
        return 0;
    std::vector<int16_t> sound(Samples);
    file.seekg((size / 2 - Samples) * 2);
    file.read(reinterpret_cast<char*>(sound.data()), Samples * 2);
    int crossings = 0, loudest = 0;
    for (int i = 1; i < Samples; ++i) {
        crossings += (sound[i - 1] < 0) != (sound[i] < 0);
        loudest = std::max(loudest, std::abs(int(sound[i])));
    }
    return loudest < 1000 ? 0 : crossings * 5 / 2;
}

// A disc graph whose events a plain loop collects, with the last picture kept.
struct DiscPlayer {
    TCallLoop Loop;
    TMediaGraph Graph{Loop.Dispatcher()};
    std::vector<TGraphEvent> Events;
    std::mutex PictureLock;
    std::vector<uint8_t> Picture;
    int Width = 0, Height = 0;

    DiscPlayer()
    {
        Graph.SetEventNotify([this] {
            TGraphEvent event;
            while (Graph.GetEvent(event))
                Events.push_back(event);
        });
    }
    TempFolder SoundFolder;
    std::string Sound = SoundFolder / "sound.raw";  // what the disc plays, when asked to keep it

    ~DiscPlayer() { Graph.Abort(); }

    // The disc rendered, running and at its first menu.
    ::testing::AssertionResult StartAtMenu(const std::string& path, bool keepSound = false)
    {
        if (!Graph.RenderDisc(ReadDvdDisc(path), Options(keepSound)).Rendered())
            return ::testing::AssertionFailure() << "the disc did not render";
        if (Graph.Run() == srFailed)
            return ::testing::AssertionFailure() << "the disc did not run";
        if (!WaitFor(evDvdDomainChange, 2))
            return ::testing::AssertionFailure() << "the disc menu never showed";
        return ::testing::AssertionSuccess();
    }
    TGraphOptions Options(bool keepSound = false)
    {
        TGraphOptions options;
        options.AudioSink = keepSound ? "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=48000 ! "
                                        "filesink sync=true buffer-mode=unbuffered location=" + Sound
                                      : "fakeaudiosink sync=true";
        options.OnFrame = [this](const TVideoFrame& frame) {
            std::lock_guard<std::mutex> guard(PictureLock);
            Width = frame.Width;
            Height = frame.Height;
            Picture.resize(size_t(frame.Width) * frame.Height * 4);
            for (int row = 0; row < frame.Height; ++row)
                std::copy_n(frame.Data + size_t(row) * frame.Stride, frame.Width * 4, &Picture[size_t(row) * frame.Width * 4]);
        };
        return options;
    }
    bool WaitFor(long code, long param, int timeoutMs = 8000)
    {
        return Loop.RunUntil([&] {
            return std::any_of(Events.begin(), Events.end(),
                               [&](const TGraphEvent& e) { return e.Code == code && e.Param1 == param; });
        }, timeoutMs);
    }
    std::string Log() const
    {
        std::string text;
        for (const auto& e : Events)
            if (e.Code != evDvdTimeTick)
                text += std::to_string(e.Code) + ":" + std::to_string(e.Param1) + " ";
        return text;
    }
    char Bar()
    {
        std::lock_guard<std::mutex> guard(PictureLock);
        return BarColour(Picture, Width, Height);
    }
    bool WaitForBar(char colour, int timeoutMs = 5000)
    {
        return Loop.RunUntil([&] { return Bar() == colour; }, timeoutMs);
    }
    bool Running()
    {
        TGraphState state = gsStopped;
        return Graph.GetState(0, state) == srDone && state == gsRunning;
    }
    // Running, and the disc's time moves on.
    bool WaitPlaying(int timeoutMs = 5000)
    {
        if (!Loop.RunUntil([&] { return Running(); }, timeoutMs))
            return false;
        Events.clear();
        return WaitFor(evDvdTimeTick, 0, timeoutMs) && Running();
    }
};

class DvdPlayTest : public DvdGraphTest, public ::testing::WithParamInterface<bool> {
protected:
    std::string Path() const { return GetParam() ? Disc().Iso : ReadDvdDisc(Disc().Root).Root; }
};

TEST_P(DvdPlayTest, MenuButtonStartsTitleAndChaptersLandAtTheirStart)
{
    DiscPlayer player;
    TRenderResult render = player.Graph.RenderDisc(ReadDvdDisc(Path()), player.Options());
    ASSERT_TRUE(render.Rendered()) << render.Message;
    EXPECT_TRUE(player.Graph.DiscLoaded());
    EXPECT_EQ(player.Graph.VideoWidth(), 352);
    ASSERT_NE(player.Graph.Run(), srFailed);
    ASSERT_TRUE(player.WaitFor(evDvdDomainChange, 2)) << "the disc menu never showed";

    // Pointer over the left button, then a release there: title 1 starts.
    player.Loop.RunFor(300);
    EXPECT_TRUE(player.Graph.DvdPointerMove(100, 210));
    EXPECT_TRUE(player.WaitFor(evDvdButtonChange, 1));
    player.Events.clear();
    EXPECT_TRUE(player.Graph.DvdPointerRelease(100, 210));
    ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 1));
    ASSERT_TRUE(player.WaitFor(evDvdChapterStart, 1));
    EXPECT_TRUE(player.WaitFor(evDvdDomainChange, 4));
    EXPECT_TRUE(player.WaitFor(evDvdTimeTick, 0));

    player.Events.clear();
    ASSERT_TRUE(player.Graph.DvdPlayChapter(3));
    ASSERT_TRUE(player.WaitFor(evDvdChapterStart, 3)) << player.Log();
    // The position is unknown for a moment while the jump flushes the streams.
    double position = -1;
    ASSERT_TRUE(player.Loop.RunUntil([&] { return player.Graph.GetPosition(position); }, 2000));
    EXPECT_NEAR(position, 4.0, 0.6);
    int title = 0, chapter = 0;
    ASSERT_TRUE(player.Graph.DvdLocation(title, chapter));
    EXPECT_EQ(title, 1);
    EXPECT_GE(chapter, 3);  // playing on, it may be in the next chapter by now

}

TEST_P(DvdPlayTest, MenuKeysStartTheOtherTitleWhichPlaysToTheEnd)
{
    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(Path()));
    player.Loop.RunFor(300);
    EXPECT_TRUE(player.Graph.DvdNavigate("Right"));
    EXPECT_TRUE(player.Graph.DvdNavigate("Return"));
    ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 2)) << player.Log();
    // Title 2 has two chapters and ends the disc.
    EXPECT_TRUE(player.WaitFor(evDvdChapterStart, 2, 5000)) << player.Log();
    EXPECT_TRUE(player.WaitFor(evDvdDomainChange, 5, 5000)) << player.Log();
    EXPECT_TRUE(player.WaitFor(evComplete, 0, 2000));
}

TEST_P(DvdPlayTest, SubpictureStreamsSwitchThePicture)
{
    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(Path()));
    ASSERT_TRUE(player.Graph.DvdPlayTitle(1));
    ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 1));

    ASSERT_TRUE(player.Graph.DvdSelectSubpicture(1, true));

    EXPECT_TRUE(player.WaitForBar('g')) << player.Bar();
    ASSERT_TRUE(player.Graph.DvdSelectSubpicture(0, true));
    EXPECT_TRUE(player.WaitForBar('r')) << player.Bar();
    ASSERT_TRUE(player.Graph.DvdSelectSubpicture(0, false));
    EXPECT_TRUE(player.WaitForBar('-')) << player.Bar();
    int stream = -1;
    bool shown = true;
    player.Graph.DvdSubpicture(stream, shown);
    EXPECT_EQ(stream, 0);
    EXPECT_FALSE(shown);

    ASSERT_TRUE(player.Graph.DvdSelectAudio(1));
    EXPECT_EQ(player.Graph.DvdAudio(), 1);
    // The English track is MPEG audio: it decodes and the disc plays on.
    double before = 0, after = 0;
    player.Graph.GetPosition(before);
    player.Loop.RunFor(1000);
    player.Graph.GetPosition(after);
    EXPECT_GT(after, before + 0.5);
    // The choice outlives the disc's own stream announcements at the next chapter.
    ASSERT_TRUE(player.Graph.DvdPlayChapter(2));
    ASSERT_TRUE(player.WaitFor(evDvdChapterStart, 2));
    player.Loop.RunFor(300);
    EXPECT_EQ(player.Graph.DvdAudio(), 1);
    EXPECT_TRUE(player.Loop.RunUntil([&] { return player.Bar() != '-'; }, 1000) == false) << "hidden pictures came back";
}

// Jumps between the titles while one plays and from the still menu: each one gets to
// playing the new title, many times over.
TEST_P(DvdPlayTest, TitleJumpsAlwaysReachPlaying)
{
    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(Path()));
    for (int jump = 0; jump < 12; ++jump) {
        int title = jump % 2 + 1;
        bool fromMenu = jump % 4 == 3;
        SCOPED_TRACE("jump " + std::to_string(jump) + " to title " + std::to_string(title) +
                     (fromMenu ? " from the menu" : ""));
        if (fromMenu) {
            player.Events.clear();
            ASSERT_TRUE(player.Graph.DvdShowMenu(2));
            ASSERT_TRUE(player.WaitFor(evDvdDomainChange, 2)) << player.Log();
            player.Loop.RunFor(200);
        }
        player.Events.clear();
        ASSERT_TRUE(player.Graph.DvdPlayTitle(title));
        ASSERT_TRUE(player.WaitFor(evDvdTitleChange, title, 5000)) << player.Log();
        ASSERT_TRUE(player.WaitPlaying()) << player.Log();
    }
}

// A title started from the still menu shows the subpicture stream chosen right after the
// jump, round after round, each from the still menu again: each jump comes with stream 0 in
// effect and the choice then moves to stream 1 and back, both drawn in their own colour.
TEST_P(DvdPlayTest, SubpicturesChosenAfterAJumpFromTheStillMenuShow)
{
    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(Path()));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0) {
            player.Events.clear();
            ASSERT_TRUE(player.Graph.DvdShowMenu(2));
            ASSERT_TRUE(player.WaitFor(evDvdDomainChange, 2)) << player.Log();
        }
        player.Loop.RunFor(300);  // the menu reaches its still picture
        player.Events.clear();
        ASSERT_TRUE(player.Graph.DvdPlayTitle(1));
        ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 1)) << player.Log();
        ASSERT_TRUE(player.Graph.DvdSelectSubpicture(1, true));
        ASSERT_TRUE(player.WaitForBar('g')) << "bar " << player.Bar() << "; " << player.Log();
        ASSERT_TRUE(player.Graph.DvdSelectSubpicture(0, true));
        ASSERT_TRUE(player.WaitForBar('r')) << "bar " << player.Bar() << "; " << player.Log();
    }
}

// The two audio tracks are coded differently (AC3 and MPEG): switching between them around
// chapter jumps keeps the disc playing, with no decoding error.
TEST_P(DvdPlayTest, AudioSwitchesAcrossChapterJumpsKeepPlaying)
{
    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(Path(), true));
    ASSERT_TRUE(player.Graph.DvdPlayTitle(1));
    ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 1));
    ASSERT_TRUE(player.WaitPlaying());
    auto pitchNear = [&](int hz) { return std::abs(LatestPitch(player.Sound) - hz) < hz / 5; };
    EXPECT_TRUE(player.Loop.RunUntil([&] { return pitchNear(440); }, 3000)) << LatestPitch(player.Sound);
    for (int round = 0; round < 8; ++round) {
        // Away from where the disc is and from the next chapter, and off the title's end.
        int title = 0, now = 0;
        ASSERT_TRUE(player.Graph.DvdLocation(title, now));
        int stream = round % 2 == 0 ? 1 : 0, chapter = now == 1 ? 3 : 1;
        SCOPED_TRACE("round " + std::to_string(round) + ": audio " + std::to_string(stream) + ", chapter " +
                     std::to_string(chapter));
        player.Events.clear();
        if (round % 4 < 2) {
            ASSERT_TRUE(player.Graph.DvdSelectAudio(stream));
            ASSERT_TRUE(player.Graph.DvdPlayChapter(chapter));
        } else {
            ASSERT_TRUE(player.Graph.DvdPlayChapter(chapter));
            ASSERT_TRUE(player.Graph.DvdSelectAudio(stream));
        }
        ASSERT_TRUE(player.WaitFor(evDvdChapterStart, chapter)) << player.Log();
        EXPECT_TRUE(player.WaitPlaying()) << player.Log();
        int pitch = stream == 1 ? 880 : 440;
        EXPECT_TRUE(player.Loop.RunUntil([&] { return pitchNear(pitch); }, 3000))
            << LatestPitch(player.Sound) << " Hz; " << player.Log();
        EXPECT_FALSE(player.WaitFor(evErrorAbort, 0, 0)) << player.Log();
        EXPECT_EQ(player.Graph.DvdAudio(), stream);
    }
}

INSTANTIATE_TEST_SUITE_P(FolderAndImage, DvdPlayTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Iso") : std::string("Folder"); });

// A title the disc lists without chapters cannot be played: a jump there is refused, from the
// menu and from a playing title, and the disc goes on where it was.
TEST_F(DvdGraphTest, ATitleWithoutChaptersIsRefusedAndTheDiscPlaysOn)
{
    TDvdDiscInfo info = ReadDvdDisc(Disc().EmptyTitle);
    ASSERT_TRUE(info.Valid()) << info.Message;
    ASSERT_EQ(info.Titles.size(), 2u);
    EXPECT_EQ(info.Titles[0].Chapters, 4);
    EXPECT_EQ(info.Titles[1].Chapters, 0);

    DiscPlayer player;
    ASSERT_TRUE(player.StartAtMenu(info.Root));
    player.Loop.RunFor(300);
    EXPECT_FALSE(player.Graph.DvdPlayTitle(2));
    EXPECT_FALSE(player.Graph.DvdPlayTitle(3));
    ASSERT_TRUE(player.Graph.DvdPlayTitle(1));
    ASSERT_TRUE(player.WaitFor(evDvdTitleChange, 1)) << player.Log();
    ASSERT_TRUE(player.WaitPlaying()) << player.Log();
    player.Events.clear();
    EXPECT_FALSE(player.Graph.DvdPlayTitle(2));
    EXPECT_TRUE(player.WaitPlaying()) << player.Log();
    int title = 0, chapter = 0;
    ASSERT_TRUE(player.Graph.DvdLocation(title, chapter));
    EXPECT_EQ(title, 1);
    EXPECT_FALSE(player.WaitFor(evErrorAbort, 0, 0)) << player.Log();
}

TEST_F(DvdGraphTest, ADiscThatCannotPlayFailsInBoundedTime)
{
    DiscPlayer player;
    TGraphOptions options = player.Options();
    options.RenderTimeoutMs = 3000;
    TDvdDiscInfo notADisc;
    notADisc.Root = Disc().NotADisc;
    TRenderResult render = player.Graph.RenderDisc(notADisc, options);
    EXPECT_FALSE(render.Rendered());
    EXPECT_FALSE(render.Message.empty());
    EXPECT_FALSE(player.Graph.Loaded());
    EXPECT_FALSE(player.Graph.DvdPlayTitle(1));
}

} // namespace
