// Subtitles > Sync to speech on a real X server: a film spoken by espeak-ng opens with a late
// subtitle file, the sound is read while the film plays, the captions land on the spoken lines,
// one command undoes it, and the next opening of the pair applies the correction again.
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/SpeechSyncFlow.h"
#include "Settings/QorvaSettings.h"
#include "Subtitles/TextCaptionList.h"
#include "support/PlayerSession.h"
#include "support/ScreenLook.h"
#include "support/SpokenFilm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace PlayerMenu;

namespace {

constexpr double Late = 2.4;

class SpeechSyncXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("speech_sync_xvfb_tests")) << "Xvfb did not start";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ASSERT_TRUE(CachedSpokenFilm({.Captions = 20, .Seed = 9}, Spoken));
        Film = Folder / "film.mkv";
        std::filesystem::copy_file(Spoken.Film, Film);
        Folder.Write("film.srt", SubRipText(MistimedCaptions(Spoken.Truth, 1, -Late)));
        SettingsFile = Folder / "QorvaPlayer.ini";
        TSettings settings(SettingsFile);
        settings.Load();
        settings.UseSubtitleIntelligence = false;  // the times stay as written
        settings.SubtitleTextFontSize = 30;
        ASSERT_TRUE(settings.Save());
    }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, {Film});
        View = Session.View.get();
        return player;
    }

    bool Trigger(int item)
    {
        View->UpdateMenuState();
        QAction* action = View->MenuItem(item);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    double FirstStart(TQorvaPlayer& player) { return player.CaptionList->Get(0)->StartTime(); }

    TempFolder Folder;
    SpokenFilm Spoken;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

}  // namespace

TEST_F(SpeechSyncXvfb, LateCaptionsMoveToTheSpeechUndoAndAreRemembered)
{
    TQorvaPlayer& player = Start();
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_EQ(player.CaptionList->Count(), int(Spoken.Truth.size()));
    EXPECT_NEAR(FirstStart(player), Spoken.Truth[0].Start + Late, 0.01);
    View->UpdateMenuState();
    EXPECT_FALSE(View->MenuItem(MenuUndoSpeechSync)->isEnabled());

    // the film plays on while its sound is read, and the progress shows
    ProcessFor(1500);  // the window manager places the window
    ASSERT_TRUE(Trigger(MenuSyncToSpeech));
    int progressShown = 0;
    bool playedOn = true;
    ASSERT_TRUE(ProcessUntil([&] {
        if (player.SpeechSync().Message() == "Reading the film's sound..." && ++progressShown == 20)
            GrabScreen("speech-sync-progress");
        playedOn &= frame.IsPlaying();
        return !player.SpeechSync().Running();
    }, 120000));
    EXPECT_GT(progressShown, 0);
    EXPECT_TRUE(playedOn);
    const std::string message = player.SpeechSync().Message();
    EXPECT_TRUE(std::regex_match(message, std::regex("Moved 2\\.[345] s earlier"))) << message;
    for (int i = 0; i < player.CaptionList->Count(); ++i)
        EXPECT_NEAR(player.CaptionList->Get(i)->StartTime(), Spoken.Truth[size_t(i)].Start, 0.15) << i;

    // paused inside a spoken line, its caption shows
    frame.Pause();
    frame.SetFilePosition(Spoken.Truth[3].Start + 0.3);
    QRect area = ScreenRect(*View);
    auto captionShown = [&] {
        QImage shot = GrabScreen("speech-sync-caption");
        return CountPixels(shot, area, [](int r, int g, int b) { return g > 200 && r < 80 && b < 80; }) > 200;
    };
    EXPECT_TRUE(ProcessUntil(captionShown, 10000));  // a loaded machine draws it late

    // one command puts the captions back where the file has them
    ASSERT_TRUE(Trigger(MenuUndoSpeechSync));
    EXPECT_NEAR(FirstStart(player), Spoken.Truth[0].Start + Late, 0.01);
    EXPECT_EQ(player.SpeechSync().Message(), "Sync to speech undone");
    View->UpdateMenuState();
    EXPECT_FALSE(View->MenuItem(MenuUndoSpeechSync)->isEnabled());

    // synced again, the correction comes back with the next opening of the pair
    ASSERT_TRUE(Trigger(MenuSyncToSpeech));
    ASSERT_TRUE(ProcessUntil([&] { return !player.SpeechSync().Running(); }, 120000));
    const double synced = FirstStart(player);
    Session.Stop();
    TQorvaPlayer& again = Start();
    ASSERT_TRUE(ProcessUntil([&] { return View->Frame()->IsPlaying(); }, 10000));
    EXPECT_NEAR(FirstStart(again), synced, 0.002);
    EXPECT_TRUE(std::regex_match(again.SpeechSync().Message(), std::regex("Moved 2\\.[345] s earlier")))
        << again.SpeechSync().Message();
}
