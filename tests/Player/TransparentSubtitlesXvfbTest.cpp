// The player on a real X server, as the user sees it: a film with its subtitle file beside it
// plays, and the screen shows the outlined captions over the picture exactly while they are due.
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "support/CaptionedFilm.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/ScreenLook.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Back to back, then a pause; the intelligence is off so that the times stay as written.
const char* const Captions = "1\r\n00:00:01,000 --> 00:00:02,000\r\nPierwszy napis\r\n\r\n"
                             "2\r\n00:00:02,000 --> 00:00:03,000\r\nDrugi napis\r\n\r\n"
                             "3\r\n00:00:04,000 --> 00:00:05,000\r\nTrzeci napis\r\n\r\n";

struct TLook {
    int Caption = 0;  // caption-green pixels over the player's window
    int Video = 0;    // film-blue pixels inside the caption window's rectangle
};

class TransparentSubtitlesXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("transparent_subtitles_xvfb_tests", false)) << "Xvfb did not start";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ASSERT_TRUE(MakeCaptionedFilm(Folder, Captions, 175, Film, SettingsFile));
    }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, {Film});
        View = Session.View.get();
        return player;
    }

    TLook Look(const QWidget& captionWindow, const std::string& name)
    {
        QImage shot = GrabScreen(QString::fromStdString("player-" + name));
        QRect area(View->mapToGlobal(QPoint(0, 0)), View->size());
        QRect captionArea = captionWindow.isVisible() ? captionWindow.geometry().intersected(area) : QRect();
        TLook look;
        look.Caption = CountPixels(shot, area, [](int r, int g, int b) { return g > 200 && r < 80 && b < 80; });
        look.Video = CountPixels(shot, captionArea, [](int r, int g, int b) { return r < 40 && g < 40 && b > 120; });
        return look;
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

} // namespace

TEST_F(TransparentSubtitlesXvfb, CaptionsShowOverThePlayingFilmWhenDue)
{
    TQorvaPlayer& player = Start();
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_TRUE(player.TransparentMode());
    const TSubtitleForm& window = *player.SubtitleWindow;

    // Paused at positions in and between the captions: the screen shows exactly the due ones,
    // with the film visible between the letters.
    frame.Pause();
    struct Sample {
        double Position;
        bool Caption;
    } samples[] = {{0.5, false}, {1.5, true}, {2.5, true}, {3.5, false}, {4.5, true}, {5.5, false}};
    for (const Sample& sample : samples) {
        frame.SetFilePosition(sample.Position);
        ProcessFor(400);
        TLook look = Look(window, "paused-" + std::to_string(sample.Position));
        if (sample.Caption) {
            EXPECT_GT(look.Caption, 200) << "at " << sample.Position << " s";
            EXPECT_GT(look.Video, 100) << "at " << sample.Position << " s: the film shows between the letters";
        } else {
            EXPECT_EQ(look.Caption, 0) << "at " << sample.Position << " s";
        }
    }

    // Playing from the start: whenever the screen is looked at away from a caption's edges
    // (two captions in a row have a blank step between them), a caption shows exactly when
    // one is due.
    frame.SetFilePosition(0);
    frame.Play();
    auto due = [](double t) { return (t > 1.0 && t < 3.0) || (t > 4.0 && t < 5.0); };
    auto nearEdge = [](double t) {
        for (double edge : {1.0, 2.0, 3.0, 4.0, 5.0})
            if (std::abs(t - edge) < 0.25)
                return true;
        return false;
    };
    int looked = 0, shown = 0;
    while (frame.IsPlaying() && frame.FilePosition() < 5.6) {
        double before = frame.FilePosition();
        TLook look = Look(window, "playing");
        double after = frame.FilePosition();
        ProcessFor(60);
        if (nearEdge(before) || nearEdge(after) || due(before) != due(after))
            continue;
        ++looked;
        shown += look.Caption > 200;
        EXPECT_EQ(look.Caption > 200, due(before)) << "between " << before << " and " << after << " s";
    }
    EXPECT_GT(looked, 5);
    EXPECT_GT(shown, 2);

    // The caption keeps to the bottom centre of the picture through a resize and full screen.
    frame.Pause();
    frame.SetFilePosition(1.5);
    auto expectPlacedAtTheBottom = [&](const QRect& client, const char* when) {
        ProcessFor(600);
        TLook look = Look(window, when);
        EXPECT_GT(look.Caption, 200) << when;
        QRect bounds = window.geometry();
        int bottomGap = player.IsFullScreen() ? client.height() / 20 : 10;
        EXPECT_EQ(bounds.bottom() + 1 - client.top(), client.height() - bottomGap) << when;
        EXPECT_NEAR(bounds.center().x(), client.center().x(), 2) << when;
    };
    View->resize(800, 450);
    expectPlacedAtTheBottom(QRect(View->mapToGlobal(QPoint(0, 0)), View->size()), "resized");
    player.SetFullScreen(true);
    ProcessFor(600);
    ASSERT_TRUE(player.IsFullScreen());
    expectPlacedAtTheBottom(QGuiApplication::primaryScreen()->geometry(), "full-screen");
}
