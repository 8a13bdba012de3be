// The control panel on a real X server with a window manager, as the user sees it: shaped
// (the desktop shows where the skin is cut), its buttons and sliders driving the playing
// film, its hover, pressed and disabled pictures, and a change of skin.
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/ScreenLook.h"

#include <QTest>

#include <gtest/gtest.h>


namespace {

// The control's on-screen pixels equal its painted face (where the face is not cut out).
bool ScreenShowsFace(const QImage& shot, const TRegionedCustomControl& control)
{
    QPoint origin = control.mapToGlobal(QPoint(0, 0));
    const QImage& face = control.Face();
    int differing = 0, compared = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            QRgb want = face.pixel(x, y);
            if (IsKeyColor(want))
                continue;
            ++compared;
            differing += (shot.pixel(origin.x() + x, origin.y() + y) & 0xFFFFFF) != (want & 0xFFFFFF);
        }
    return compared > 0 && differing == 0;
}

class PlayerPanelXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("player_panel_xvfb_tests")) << "Xvfb did not start";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
        Film = Folder / "film.avi";
        ASSERT_TRUE(MakeClip("videotestsrc pattern=smpte num-buffers=250 ! video/x-raw,width=320,height=240,"
                             "framerate=25/1 ! avenc_mpeg4 ! avimux ! filesink location=" + ShellQuote(Film)));
        SettingsFile = Folder / "QorvaPlayer.ini";
    }

    TQorvaPlayer& Start(std::vector<std::string> arguments)
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, std::move(arguments));
        View = Session.View.get();
        return player;
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

} // namespace

TEST_F(PlayerPanelXvfb, ShapedPanelDrivesThePlayingFilm)
{
    TQorvaPlayer& player = Start({Film});
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_TRUE(player.Panel);
    TPlayerControl& panel = *player.Panel;
    ASSERT_TRUE(ProcessUntil([&] { return panel.isVisible(); }));
    ProcessFor(500);
    EXPECT_EQ(panel.size(), QSize(240, 179));
    EXPECT_EQ(panel.SkinName(), "");  // the base skin

    // Shaped: the cut-out corner shows the desktop, the inside the panel's own picture.
    QImage shot = GrabScreen("panel-base");
    QPoint corner = panel.mapToGlobal(QPoint(0, 0));
    QPoint inside = panel.mapToGlobal(QPoint(120, 170));
    EXPECT_TRUE(IsKeyColor(panel.Face().pixel(0, 0)));
    EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, shot.pixel(corner - QPoint(3, 3)) & 0xFFFFFF) << "the desktop";
    EXPECT_EQ(shot.pixel(inside) & 0xFFFFFF, panel.Face().pixel(120, 170) & 0xFFFFFF);
    EXPECT_TRUE(ScreenShowsFace(shot, *panel.rbPlay));

    // The transport buttons drive the frame; the enable table follows its state.
    QTest::mouseClick(panel.rbPause, Qt::LeftButton, {}, QPoint(12, 9));
    ASSERT_TRUE(ProcessUntil([&] { return frame.State() == stPaused; }));
    ProcessFor(300);
    EXPECT_EQ(panel.slState->text(), "Status: paused");
    EXPECT_EQ(panel.slFileName->text(), "film.avi");
    EXPECT_FALSE(panel.rbPause->Enabled());
    EXPECT_EQ(panel.rbPause->ButtonIndex(), 3);  // the disabled picture
    EXPECT_TRUE(panel.rbPlay->Enabled());
    EXPECT_TRUE(ScreenShowsFace(GrabScreen("panel-paused"), *panel.rbPause));
    QTest::mouseClick(panel.rbPlay, Qt::LeftButton, {}, QPoint(12, 9));
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }));
    QTest::mouseClick(panel.rbStop, Qt::LeftButton, {}, QPoint(12, 9));
    ASSERT_TRUE(ProcessUntil([&] { return frame.State() == stStopped && frame.FilePosition() < 0.5; }));
    EXPECT_FALSE(panel.SliderBackground->isEnabled());  // a stopped film has no position to drag
    QTest::mouseClick(panel.rbPlay, Qt::LeftButton, {}, QPoint(12, 9));
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }));

    // Dragging the thumb seeks.
    TRegionedSliderBackground& track = *panel.SliderBackground;
    TRegionedSliderButton& thumb = *panel.SliderButton;
    ASSERT_TRUE(track.isEnabled());
    EXPECT_EQ(track.MaxPos(), int(std::lround(frame.FileDuration() * 100)));
    QPoint grab(thumb.width() / 2, thumb.height() / 2);
    QTest::mousePress(&thumb, Qt::LeftButton, {}, grab);
    EXPECT_EQ(thumb.ButtonIndex(), 0);  // pressed
    QPoint target = thumb.mapFromGlobal(track.mapToGlobal(QPoint(track.width() * 3 / 4, 2)));
    QMouseEvent drag(QEvent::MouseMove, target, thumb.mapToGlobal(target), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&thumb, &drag);
    QTest::mouseRelease(&thumb, Qt::LeftButton, {}, target);
    ASSERT_TRUE(ProcessUntil([&] { return std::abs(frame.FilePosition() - track.Position() / 100.0) < 0.6; }));
    EXPECT_GT(frame.FilePosition(), frame.FileDuration() / 2);

    // The volume slider sets the volume.
    TRegionedFlatSlider& volume = *panel.slSoundVolume;
    QTest::mouseClick(&volume, Qt::LeftButton, {}, QPoint(volume.width() / 4, volume.height() / 2));
    EXPECT_LT(volume.Position(), 50);
    EXPECT_EQ(player.Volume, SliderToVolume(volume.Position()));

    // Hover shows its own frame, on screen too.
    QEnterEvent enter(QPointF(5, 5), panel.rbLoadFilm->mapToGlobal(QPointF(5, 5)), QPointF(5, 5));
    QApplication::sendEvent(panel.rbLoadFilm, &enter);
    EXPECT_EQ(panel.rbLoadFilm->ButtonIndex(), 2);
    ProcessFor(200);
    EXPECT_TRUE(ScreenShowsFace(GrabScreen("panel-hover"), *panel.rbLoadFilm));

    // Full screen: the panel shows as last chosen, a click on the video flips it, its hide
    // button hides it, and leaving full screen brings it back.
    QTest::mouseClick(panel.rbFullScreen, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(ProcessUntil([&] { return player.IsFullScreen(); }));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.rbSubtitleEditor->Enabled());
    player.TogglePanel();
    EXPECT_FALSE(panel.isVisible());
    player.TogglePanel();
    EXPECT_TRUE(panel.isVisible());
    QTest::mouseClick(panel.rbHide, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(panel.isVisible());
    player.SetFullScreen(false);
    ASSERT_TRUE(ProcessUntil([&] { return !player.IsFullScreen() && panel.isVisible(); }));
    EXPECT_FALSE(player.Settings->ShowPanelOnFullScreen);  // the last choice is remembered
}

TEST_F(PlayerPanelXvfb, SwitchingToTheShippedSkinChangesLookAndShapeAndIsKept)
{
    TQorvaPlayer& player = Start({});
    ASSERT_TRUE(player.Panel);
    TPlayerControl& panel = *player.Panel;
    ASSERT_TRUE(ProcessUntil([&] { return panel.isVisible(); }));
    ProcessFor(400);
    QImage before = GrabScreen("skin-base");
    std::vector<TRect> baseShape = panel.ShapeRects();
    EXPECT_FALSE(panel.rbPlay->Enabled());  // nothing loaded: nothing to play

    ASSERT_GE(panel.SkinManager().SkinCount(), 1);
    player.ShowSkinsDialog = [&] { panel.LoadSkin("Daylight"); };
    player.ShowSkins();
    ASSERT_TRUE(ProcessUntil([&] { return panel.isVisible(); }));
    ProcessFor(400);
    EXPECT_EQ(panel.SkinName(), "Daylight");
    EXPECT_EQ(panel.size(), QSize(412, 86));
    EXPECT_NE(panel.ShapeRects(), baseShape);
    EXPECT_TRUE(panel.rbZoomFull->isVisible());  // hidden by the base skin, shown by this one
    EXPECT_EQ(panel.rbPlay->ButtonIndex(), 3);  // still disabled, in the new skin's picture
    QImage after = GrabScreen("skin-daylight");
    EXPECT_TRUE(ScreenShowsFace(after, *panel.rbPlay));
    QPoint probe = panel.mapToGlobal(QPoint(200, 45));
    EXPECT_NE(after.pixel(probe), before.pixel(probe));
    EXPECT_EQ(player.Settings->SkinName(), "Daylight");

    // The choice survives a restart.
    Session.Stop();
    TQorvaPlayer& again = Start({});
    ASSERT_TRUE(again.Panel);
    EXPECT_EQ(again.Panel->SkinName(), "Daylight");
    EXPECT_EQ(again.Panel->size(), QSize(412, 86));
    again.Panel->LoadSkin("<<Base Skin>>");
    EXPECT_EQ(again.Panel->size(), QSize(240, 179));
}

TEST_F(PlayerPanelXvfb, StateLabelSaysWhyAFileCannotBePlayed)
{
    std::string junk = Folder.Write("junk.avi", "this is no film at all");
    TQorvaPlayer& player = Start({junk});
    ASSERT_TRUE(player.Panel);
    ASSERT_TRUE(ProcessUntil([&] { return player.Panel->slState->text().size() > QString("Status: empty").size(); }));
    EXPECT_TRUE(player.Panel->slState->text().startsWith("Status: empty ("));
    EXPECT_FALSE(player.Panel->rbPause->Enabled());
    EXPECT_FALSE(player.Panel->SliderBackground->isEnabled());
}
