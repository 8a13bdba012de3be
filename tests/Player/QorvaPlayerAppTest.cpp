// The application controller under Qt offscreen with the real main window, frame and media
// graph, on clips generated for the test.
#include "Playlist/PlayListTools.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Subtitles/CaptionPlacement.h"
#include "Subtitles/Rendering/MakeRegionThread.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"
#include "support/MediaClips.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <set>
#include <sys/stat.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

int OpenDescriptors()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Bytes the program holds allocated now (freed memory waiting in a sanitizer's quarantine
// does not count).
size_t HeldHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Captions of Film: the second starts late enough that the intelligence leaves both alone.
const char* const FilmCaptions = "1\r\n00:00:00,300 --> 00:00:01,300\r\nRaz\r\n\r\n"
                                 "2\r\n00:00:02,000 --> 00:00:02,900\r\nDwa – żółć\r\ni trzy\r\n\r\n";

// A 3 s film with its subtitles beside it.
struct TFilms {
    TempFolder Folder;
    std::string Film, Subtitles;
    bool Made = false;
};

const TFilms& Films()
{
    static TFilms films;
    static bool made = [] {
        films.Film = films.Folder / "film.avi";
        films.Subtitles = films.Folder.Write("film.srt", FilmCaptions);
        films.Made = Clips().Made &&
                     MakeClip("videotestsrc num-buffers=75 ! video/x-raw,width=320,height=180,framerate=25/1 ! "
                              "avenc_mpeg4 ! queue ! avimux name=m ! filesink location=" + ShellQuote(films.Film) +
                              " audiotestsrc num-buffers=130 ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! "
                              "mpegaudioparse ! queue ! m.");
        return true;
    }();
    (void)made;
    return films;
}

class QorvaPlayerAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp("player_app_tests");
        TMakeRegionThread::Niceness = 0;  // a loaded machine starves idle threads
        ASSERT_TRUE(Films().Made) << "gst-launch-1.0 could not make the clips";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        SettingsFile = Folder / "QorvaPlayer.ini";
    }

    void TearDown() override { Stop(); }

    // The program entry's steps, without the message loop.
    TQorvaPlayer& Start(std::vector<std::string> arguments)
    {
        TQorvaPlayer& player = CreateQorvaPlayer(std::move(arguments), SettingsFile);
        player.MessageBox = [this](const std::string& text, const std::string&, TMessageKind) {
            Messages.push_back(text);
            return false;
        };
        View = std::make_unique<TPlayerView>(player.Settings.get(), player.IsDvdMode());
        player.Initialize(View.get());
        return player;
    }

    void Stop()
    {
        FreeQorvaPlayer();
        View.reset();
    }

    TDShowPlayerFrame& Frame() { return *View->Frame(); }

    // Captions in the frame's label instead of the subtitle window.
    void UseLabelMode()
    {
        TSettings settings(SettingsFile);
        settings.Load();
        settings.SubtitleTransparent = false;
        ASSERT_TRUE(settings.Save());
    }

    TempFolder Folder;
    std::string SettingsFile;
    std::unique_ptr<TPlayerView> View;
    std::vector<std::string> Messages;
};

TEST_F(QorvaPlayerAppTest, OpensTheCommandLineFilmAndShowsItsSubtitlesInTime)
{
    UseLabelMode();
    TQorvaPlayer& player = Start({Films().Film});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
    EXPECT_EQ(player.CurrentFileName, Films().Film);
    EXPECT_TRUE(View->isVisible());
    EXPECT_FALSE(player.TransparentMode());
    ASSERT_EQ(player.CaptionList->Count(), 2);

    // Each caption appears in the label within two timer ticks of its start.
    struct Shown {
        std::string Text;
        double Position;
    };
    std::vector<Shown> shown;
    ProcessUntil([&] {
        if (!Frame().IsLoaded())
            return true;
        std::string text = Frame().Text();
        if (shown.empty() || shown.back().Text != text)
            shown.push_back({text, Frame().FilePosition()});
        return false;
    }, 8000);
    std::vector<std::string> texts;
    for (const auto& s : shown)
        texts.push_back(s.Text);
    ASSERT_EQ(texts, (std::vector<std::string>{"", "Raz", "Dwa – żółć\ri trzy"}));
    EXPECT_NEAR(shown[1].Position, 0.3, 0.15);
    EXPECT_NEAR(shown[2].Position, 2.0, 0.15);
    EXPECT_EQ(Frame().laText()->text().toStdString(), "Dwa – żółć\ni trzy");  // two label lines
    // Without the exit switch the player stays after the last film.
    EXPECT_FALSE(player.Terminating);
}

// The clock once ran on the caption pacing only: a film with no subtitle file beside it
// showed "0:00:00" until its end.
TEST_F(QorvaPlayerAppTest, PanelClockAndSliderMoveWithoutSubtitles)
{
    for (bool labelMode : {false, true}) {
        SCOPED_TRACE(labelMode ? "captions in the label" : "transparent captions");
        if (labelMode)
            UseLabelMode();
        std::string film = Folder / "plain.avi";
        std::filesystem::copy_file(Films().Film, film, std::filesystem::copy_options::overwrite_existing);
        TQorvaPlayer& player = Start({film});
        ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
        ASSERT_EQ(player.CaptionList->Count(), 0);
        std::set<std::string> clocks;
        int slider = 0;
        ProcessUntil([&] {
            clocks.insert(player.Panel->slTime->text().toStdString());
            slider = std::max(slider, player.Panel->SliderBackground->Position());
            return clocks.count("0:00:02 / 0:00:03") > 0;
        }, 6000);
        EXPECT_TRUE(clocks.count("0:00:01 / 0:00:03")) << *clocks.rbegin();
        EXPECT_TRUE(clocks.count("0:00:02 / 0:00:03")) << *clocks.rbegin();
        EXPECT_GE(slider, 150);
        Stop();
    }
}

TEST_F(QorvaPlayerAppTest, EndOfMediaAdvancesThroughThePlaylistThenExitsWithTheSwitch)
{
    TQorvaPlayer& player = Start({Films().Film, Clips().AudioMp3, "/X"});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
    EXPECT_EQ(player.CurrentFileName, Films().Film);
    EXPECT_EQ(player.PlayList().Count(), 2);
    EXPECT_EQ(player.CaptionList->Count(), 2);
    ASSERT_TRUE(ProcessUntil([&] { return player.CurrentFileName == Clips().AudioMp3; }, 8000));
    EXPECT_EQ(player.CaptionList->Count(), 0);  // the film's captions went with it
    EXPECT_FALSE(Frame().TextVisible());
    EXPECT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 5000));
    ASSERT_TRUE(ProcessUntil([&] { return player.Terminating; }, 8000));
    EXPECT_FALSE(Frame().IsLoaded());
    EXPECT_TRUE(player.VolumeControlAvailable);
    player.ExitPlayer();  // a second request does nothing
    EXPECT_TRUE(player.Terminating);
}

TEST_F(QorvaPlayerAppTest, BookmarkRoundTripThroughTheSettingsFile)
{
    TQorvaPlayer* player = &Start({Films().Film});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
    Frame().Pause();
    Frame().SetFilePosition(1.5);
    ASSERT_TRUE(player->SaveToBookmark(3));
    player->CloseMedia();
    EXPECT_TRUE(player->CurrentFileName.empty());
    EXPECT_EQ(player->CaptionList->Count(), 0);
    Stop();

    TSettings stored(SettingsFile);
    ASSERT_TRUE(stored.Load());
    TBookmarkData data;
    ASSERT_TRUE(stored.GetBookmark(3, data));
    EXPECT_EQ(data.Films, Films().Film + "\r\n");
    EXPECT_EQ(data.Subtitles, Films().Subtitles + "\r\n");
    EXPECT_NEAR(data.PlayPosition, 1.5, 0.05);
    EXPECT_TRUE(data.AutoPlay);
    EXPECT_EQ(stored.RunCount, 1);

    player = &Start({});
    ProcessFor(500);  // the start-up step finds nothing to open
    EXPECT_FALSE(Frame().IsLoaded());
    player->LoadFromBookmark(3);
    EXPECT_EQ(player->CurrentFileName, Films().Film);
    EXPECT_TRUE(Frame().IsPlaying());
    EXPECT_NEAR(Frame().FilePosition(), 1.5, 0.3);
    EXPECT_EQ(player->CaptionList->Count(), 2);
    player->LoadFromBookmark(7);  // empty: nothing happens
    EXPECT_EQ(player->CurrentFileName, Films().Film);
}

// A setting changed while the player runs reaches the disk within an interval or two, not only
// at the exit, so a crash or a kill keeps it; settings that did not change are not rewritten.
TEST_F(QorvaPlayerAppTest, ChangedSettingsReachTheDiskWhileRunning)
{
    TQorvaPlayer& player = Start({});
    auto settle = [](int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 20) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    settle(3 * SettingsSaveInterval);
    player.Settings->AutoPlay = false;  // as Preferences' OK leaves it
    player.SetVolume(30);
    std::string text;
    for (int waited = 0; waited < 10 * SettingsSaveInterval; waited += 100) {
        settle(100);
        text = ReadFileBytes(SettingsFile).value_or("");
        if (text.find("AutoPlay=0\r\n") != std::string::npos && text.find("AudioVolume=30\r\n") != std::string::npos)
            break;
    }
    EXPECT_NE(text.find("AutoPlay=0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AudioVolume=30\r\n"), std::string::npos) << text;

    struct stat before {}, after {};
    stat(SettingsFile.c_str(), &before);
    settle(3 * SettingsSaveInterval);
    stat(SettingsFile.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);  // every rewrite renames a new file in
}

// A large subtitle file is read in the background: the window answers meanwhile and shows how
// far the reading is. (bench/SubtitleBench measures the longest pause for a file near the cap.)
TEST_F(QorvaPlayerAppTest, LargeSubtitleFileLoadsWhileTheWindowAnswers)
{
    constexpr int CaptionCount = 60000;  // 3.4 MB
    std::string text;
    for (int i = 0; i < CaptionCount; ++i)
        text += FormatText("%d\r\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\r\nCaption number %d\r\n\r\n", i + 1,
                           i / 3600, i / 60 % 60, i % 60, i / 3600, i / 60 % 60, i % 60, i);
    std::string big = Folder.Write("big.srt", text);
    TQorvaPlayer& player = Start({Films().Film});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(player.LoadSubtitleFile(big));
    qint64 longestPause = clock.elapsed();
    ASSERT_TRUE(player.SubtitlesLoading());
    bool progressShown = false;
    qint64 last = clock.elapsed();
    ASSERT_TRUE(ProcessUntil([&] {
        longestPause = std::max(longestPause, clock.elapsed() - last);
        last = clock.elapsed();
        progressShown = progressShown || player.ProgressStripMessage() == "Loading subtitles...";
        return !player.SubtitlesLoading();
    }, 120000));
    longestPause = std::max(longestPause, clock.elapsed() - last);
    EXPECT_EQ(player.CaptionList->Count(), CaptionCount);
    EXPECT_TRUE(progressShown);
    // Far above the real figure: a sanitized build on a machine shared by several builds.
    EXPECT_LT(longestPause, 3000) << "the window stood still for " << longestPause << " ms";
    RecordProperty("longest_pause_ms", int(longestPause));
}

// A film that loops opens its subtitles again: they come from memory while the file is unchanged.
TEST_F(QorvaPlayerAppTest, LoopingFilmDoesNotReadItsSubtitlesAgain)
{
    {
        TSettings settings(SettingsFile);
        settings.Load();
        settings.PlayListRepeatMedia = true;
        ASSERT_TRUE(settings.Save());
    }
    std::string film = Folder / "loop.avi", subtitles = Folder / "loop.srt";
    std::filesystem::copy_file(Films().Film, film);
    auto writeInPlace = [&](const std::string& text) {
        std::ofstream(subtitles, std::ios::binary | std::ios::trunc) << text;
        struct timespec times[2] = {{1577880000, 0}, {1577880000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, subtitles.c_str(), times, 0), 0);
    };
    writeInPlace("1\r\n00:00:00,300 --> 00:00:01,300\r\nBefore\r\n\r\n");
    TQorvaPlayer& player = Start({film});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying() && Frame().FilePosition() > 1; }, 10000));
    ASSERT_EQ(player.CaptionList->Count(), 1);
    writeInPlace("1\r\n00:00:00,300 --> 00:00:01,300\r\nBehind\r\n\r\n");  // as long, as old
    const TFilmCaptionList* before = player.CaptionList.get();
    ASSERT_TRUE(ProcessUntil([&] { return player.CaptionList.get() != before && Frame().IsPlaying(); }, 10000))
        << "the film did not loop";
    EXPECT_EQ(player.CurrentFileName, film);
    ASSERT_EQ(player.CaptionList->Count(), 1);
    EXPECT_EQ(player.CaptionList->Get(0)->GetText(), "Before") << "the file was read again";
}

// A long list on the command line goes in a slice at a time, as from the Load dialog, while
// its first film plays.
TEST_F(QorvaPlayerAppTest, AListOnTheCommandLineIsAddedInSlicesWhileItsFirstFilmPlays)
{
    constexpr int Vanished = 20000;
    std::string list = Folder / "long.m3u";
    {
        std::ofstream out(list, std::ios::binary);
        out << "#EXTM3U\r\n" << Films().Film << "\r\n";
        for (int i = 0; i < Vanished; ++i)
            out << "/gone/film " << i << ".avi\r\n";
    }
    TQorvaPlayer& player = Start({list});
    ASSERT_TRUE(ProcessUntil([&] { return player.PlayList().Count() > 0; }, 10000));
    EXPECT_TRUE(player.AddingFiles()) << "the list went in whole";
    EXPECT_LT(player.PlayList().Count(), Vanished);
    EXPECT_EQ(player.CurrentFileName, Films().Film);
    ASSERT_TRUE(ProcessUntil([&] { return !player.AddingFiles(); }, 120000));
    EXPECT_EQ(player.PlayList().Count(), Vanished + 1);
    EXPECT_EQ(player.CurrentFileName, Films().Film) << "the end of adding started another film";
    EXPECT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
}

TEST_F(QorvaPlayerAppTest, VolumeStepsAndSliderMapping)
{
    struct Mapping {
        int In, SliderToVolume, VolumeToSlider;
    };
    for (const Mapping& m : {Mapping{0, 0, 0}, Mapping{100, 100, 100}, Mapping{50, 74, 24},
                             Mapping{-5, 0, 0}, Mapping{150, 100, 100}}) {
        EXPECT_EQ(SliderToVolume(m.In), m.SliderToVolume) << m.In;
        EXPECT_EQ(VolumeToSlider(m.In), m.VolumeToSlider) << m.In;
    }

    TQorvaPlayer& player = Start({});
    struct Step {
        int From;
        bool Up;
        int To;
    };
    for (const Step& s : {Step{95, true, 96}, Step{0, true, 10}, Step{100, true, 100}, Step{100, false, 99},
                          Step{5, false, 0}, Step{0, false, 0}, Step{42, false, 36}}) {
        player.SetVolume(s.From);
        s.Up ? player.VolumeUp() : player.VolumeDown();
        EXPECT_EQ(player.Volume, s.To) << s.From << (s.Up ? " up" : " down");
    }
    player.SetVolume(30);
    Stop();
    TSettings stored(SettingsFile);
    stored.Load();
    EXPECT_EQ(stored.AudioVolume, 30);
    // The label's font goes back to the settings as it came: bold stays bold.
    EXPECT_EQ(stored.SubtitleFontStyle, fsBold);
    EXPECT_EQ(stored.SubtitleTextFontSize, 26);
}

TEST_F(QorvaPlayerAppTest, SubtitleCommandsInLabelMode)
{
    UseLabelMode();
    TQorvaPlayer& player = Start({Films().Film});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
    Frame().Pause();

    Frame().SetTextFontHeight(39);
    player.SubtitleFontBigger();
    player.SubtitleFontBigger();
    EXPECT_EQ(Frame().TextFontHeight(), 40);
    Frame().SetTextFontHeight(9);
    player.SubtitleFontSmaller();
    player.SubtitleFontSmaller();
    EXPECT_EQ(Frame().TextFontHeight(), 8);

    double start = player.CaptionList->Get(0)->StartTime();
    player.TimeCorrection(true);
    EXPECT_DOUBLE_EQ(player.CaptionList->Get(0)->StartTime(), start + 0.5);
    player.SubtitleUp();
    EXPECT_EQ(player.Settings->SubtitleYPosition(), 97);

    // A file that is no subtitle file still replaces the list, and the label goes away.
    std::string junk = Folder.Write("junk.srt", std::string("\x7f" "ELF\x01\x02\x00\x00 nothing", 17));
    EXPECT_FALSE(player.LoadSubtitleFile(junk));
    EXPECT_EQ(player.CaptionList->Count(), 0);
    EXPECT_FALSE(Frame().TextVisible());
    EXPECT_TRUE(player.LoadSubtitleFile(Films().Subtitles));
    EXPECT_TRUE(Frame().TextVisible());
    player.ClearSubtitles();
    EXPECT_EQ(player.CaptionList->Count(), 0);
    EXPECT_FALSE(Frame().TextVisible());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(QorvaPlayerAppTest, TransparentCaptionsFollowTheFilmTheCommandsAndTheModeSwitch)
{
    TQorvaPlayer& player = Start({Films().Film});
    // The window announces each caption it puts up; the voice hears them with the position.
    struct Shown {
        std::string Text;
        double Position;
    };
    std::vector<Shown> spoken;
    player.Settings->TTSEnabled = true;
    player.Lector().ReplaceSpeaking([&](const std::string& text) { spoken.push_back({text, Frame().FilePosition()}); });
    ASSERT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }, 10000));
    ASSERT_TRUE(player.TransparentMode());
    EXPECT_FALSE(Frame().TextVisible());
    bool shaped = false;
    ProcessUntil([&] {
        shaped = shaped || (player.SubtitleWindow->isVisible() &&
                            !player.SubtitleWindow->mask().intersected(player.SubtitleWindow->rect()).isEmpty());
        return !Frame().IsLoaded() || spoken.size() >= 2;
    }, 8000);
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[0].Text, "Raz");
    EXPECT_NEAR(spoken[0].Position, 0.3, 0.15);
    EXPECT_EQ(spoken[1].Text, "Dwa – żółć\ri trzy");
    EXPECT_NEAR(spoken[1].Position, 2.0, 0.15);
    EXPECT_TRUE(shaped);
    EXPECT_TRUE(Frame().Text().empty());  // the label stays out of it

    // Font size: one point a step within 16-64, stored and given to the caption list, which
    // draws it scaled with the window by default and as set otherwise.
    player.SubtitleFontBigger();
    EXPECT_EQ(player.SubtitleFont.Size, 27);
    EXPECT_EQ(player.Settings->SubtitleTextFontSize, 27);
    EXPECT_EQ(player.CaptionList->GetFont().Size, CaptionFontSize(27, View->height(), true));
    View->resize(View->width() * 2, View->height() * 2);
    player.AlignSubtitleWindow();
    EXPECT_EQ(player.CaptionList->GetFont().Size, CaptionFontSize(27, View->height(), true));
    player.Settings->SubtitleSizeFollowsPicture = false;
    player.AlignSubtitleWindow();
    EXPECT_EQ(player.CaptionList->GetFont().Size, 27);
    player.SubtitleFont.Size = 64;
    player.SubtitleFontBigger();
    EXPECT_EQ(player.CaptionList->GetFont().Size, 64);
    player.SubtitleFont.Size = 16;
    player.SubtitleFontSmaller();
    EXPECT_EQ(player.CaptionList->GetFont().Size, 16);

    // Position: the tallest caption's top follows the vertical setting over the window's height.
    player.SubtitleUp();
    int tallest = player.CaptionList->GetMaxBitmapHeight();
    int available = View->height() - 10 - tallest;
    EXPECT_EQ(player.SubtitleWindow->CaptionBounds().bottom() + 1,
              available * player.Settings->SubtitleYPosition() / 100 + tallest);
    // A caption taller than the picture keeps the others at the bottom margin, not below it.
    player.CaptionList->MaxBitmapHeight = View->height() * 3;
    player.AlignSubtitleWindow();
    EXPECT_EQ(player.SubtitleWindow->CaptionBounds().bottom() + 1, View->height() - 10);

    // Switching to the label and back while the film plays.
    Frame().SetFilePosition(0);
    Frame().Play();
    player.Settings->SubtitleTransparent = false;
    player.ApplyPreferences(true);
    EXPECT_FALSE(player.TransparentMode());
    EXPECT_TRUE(Frame().TextVisible());
    EXPECT_TRUE(ProcessUntil([&] { return Frame().Text() == "Raz"; }, 3000));
    EXPECT_FALSE(player.SubtitleThread->Active());
    player.Settings->SubtitleTransparent = true;
    player.ApplyPreferences(false);
    EXPECT_TRUE(player.TransparentMode());
    EXPECT_FALSE(Frame().TextVisible());
    EXPECT_TRUE(player.SubtitleThread->Active());
    // Closing mid-film (TearDown) stops both threads with the window and the list.
}

TEST_F(QorvaPlayerAppTest, BadCommandLinesDropsAndSettingsKeepThePlayerRunning)
{
    // A broken settings file: defaults, and the file stays byte for byte.
    std::string garbage("\x7f" "ELF\x02\x01\x00\x00[Options]\n\x00\x00=\x80\x81", 22);
    { std::ofstream(SettingsFile, std::ios::binary) << garbage; }

    TQorvaPlayer& player = Start({Folder / "missing.avi", Clips().TextAvi});
    ProcessFor(1500);
    EXPECT_TRUE(player.CurrentFileName.empty());
    EXPECT_FALSE(Frame().IsLoaded());
    EXPECT_EQ(player.PlayList().Count(), 1);  // the unplayable file is listed, not opened
    EXPECT_FALSE(player.Terminating);

    std::filesystem::create_directory(Folder / "films.avi");
    player.PlayList().Clear();
    player.DropFiles({Folder / "films.avi", Films().Subtitles, Folder / "gone.avi"});
    EXPECT_EQ(player.PlayList().Count(), 0);
    player.DropFiles({Films().Film, Films().Film});
    EXPECT_EQ(player.PlayList().Count(), 1);
    EXPECT_EQ(player.CurrentFileName, Films().Film);
    EXPECT_EQ(player.PlayList().Entry(0)->SubtitleName, Films().Subtitles);
    Stop();
    EXPECT_EQ(ReadFileBytes(SettingsFile).value_or(""), garbage);
}

TEST_F(QorvaPlayerAppTest, LanguageSwitchIsStored)
{
    TQorvaPlayer& player = Start({});
    std::string english = GetText(151);
    player.ChangeLanguage("Polski");
    EXPECT_NE(GetText(151), english);
    EXPECT_EQ(player.Settings->Language, "Polski");
    Stop();
    TSettings stored(SettingsFile);
    stored.Load();
    EXPECT_EQ(stored.Language, "Polski");
    SetLanguage("English");
}

TEST(QorvaPlayerAppText, StartModeAndVideoInformation)
{
    struct Mode {
        std::vector<std::string> Arguments;
        TPlayerStartMode Expected;
    };
    for (const Mode& m : {Mode{{"/startmode=dvd"}, psmDVD}, Mode{{"-StartMode:DVD"}, psmDVD},
                          Mode{{"film.avi", "/startmode", "Dvd"}, psmDVD}, Mode{{"/startmode=texteditor"}, psmTextEditor},
                          Mode{{"/startmode=disco"}, psmDivX}, Mode{{"/start"}, psmDivX}, Mode{{}, psmDivX}})
        EXPECT_EQ(StartModeFromName(StartModeSwitch(m.Arguments)), m.Expected)
            << (m.Arguments.empty() ? "" : m.Arguments.back());

    EXPECT_EQ(VideoInfoText(640, 360, 25.0, "frames/sec"), "640 x 360, 25 frames/sec");
    EXPECT_EQ(VideoInfoText(640, 360, 23.976, "frames/sec"), "640 x 360, 23.976 frames/sec");
    EXPECT_EQ(VideoInfoText(640, 360, 0, "frames/sec"), "640 x 360");
}

// Opening film after film, as next and previous do, gives back what each film took: the
// descriptors stay as they were and the memory settles. A message the bus handler kept once
// held its whole pipeline, with the socket pairs of its buses and over a megabyte per film.
TEST_F(QorvaPlayerAppTest, FilmAfterFilmLeavesNoDescriptorsOrMemoryBehind)
{
    TQorvaPlayer& player = Start({});
    player.PlayList().AddFiles({Films().Film, Clips().VideoAvi}, nullptr, false, false);
    auto openFilms = [&](int count) {
        for (int i = 0; i < count; ++i) {
            player.PlayListItemActivated(i % 2);
            ProcessFor(10);
        }
    };
    openFilms(20);
    const int descriptors = OpenDescriptors();
    const size_t heap = HeldHeapBytes();
    openFilms(200);
    EXPECT_LE(OpenDescriptors(), descriptors + 2);
    const double grownPerFilm = (double(HeldHeapBytes()) - double(heap)) / 200;
    EXPECT_LT(grownPerFilm, 20000) << "bytes held more after each film";
}

} // namespace
