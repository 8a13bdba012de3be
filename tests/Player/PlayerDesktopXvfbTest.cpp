// The player on a desktop with a window manager, which places, frames, stacks and moves the
// windows after they are shown: the captions keep to the picture and stack with the player,
// zoom sizes, dragging, the title and the desktop habits (F11, the wheel), as the user sees
// them on the screen.
#include "Player/Window/FilterGraphProperitesWindow.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "qlib/FileTools.h"
#include "support/FileTimes.h"
#include "support/CaptionedFilm.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/ScreenLook.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>


namespace {

const char* const Captions = "1\r\n00:00:01,000 --> 00:00:03,000\r\nPierwszy\r\n\r\n"
                             "2\r\n00:00:03,000 --> 00:00:05,000\r\nDrugi\r\n\r\n";

// The window with the window manager's frame around it.
QRect FrameRect(const QWidget& window)
{
    std::string extents = Drive("xprop -id " + std::to_string(window.winId()) + " _NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    if (size_t equals = extents.find('='); equals != std::string::npos)
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    return ScreenRect(window).adjusted(-left, -top, right, bottom);
}

int CaptionPixels(const QRect& area, const std::string& name)
{
    QImage shot = GrabScreen(QString::fromStdString("desktop-" + name));
    return CountPixels(shot, area.isNull() ? shot.rect() : area,
                       [](int r, int g, int b) { return g > 200 && r < 80 && b < 80; });
}

class PlayerDesktopXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("player_desktop_xvfb_tests")) << "Xvfb with openbox did not start";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ASSERT_TRUE(MakeCaptionedFilm(Folder, Captions, 150, Film, SettingsFile));
    }

    // Starts the player on the files as the program does.
    TQorvaPlayer& Start(const std::vector<std::string>& files)
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, files);
        View = Session.View.get();
        return player;
    }

    void Stop()
    {
        Session.Stop();
        View = nullptr;
    }

    // Paused on the first caption, once the window manager has placed the window.
    void PauseOnCaption()
    {
        TDShowPlayerFrame& frame = *View->Frame();
        ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
        frame.Pause();
        frame.SetFilePosition(1.5);
        ProcessFor(800);
    }

    // The caption sits at the bottom centre of the player's window where the screen shows it.
    void ExpectCaptionOnThePicture(const std::string& when)
    {
        QRect player = ScreenRect(*View);
        QRect caption = ScreenRect(*QorvaPlayer().SubtitleWindow);
        EXPECT_TRUE(player.contains(caption)) << when << ": caption " << caption.x() << "," << caption.y() << " "
                                              << caption.width() << "x" << caption.height() << " player "
                                              << player.x() << "," << player.y() << " " << player.width() << "x"
                                              << player.height();
        EXPECT_NEAR(caption.center().x(), player.center().x(), 2) << when;
        EXPECT_GT(CaptionPixels(player, when), 200) << when;
        EXPECT_EQ(CaptionPixels(QRect(), when) - CaptionPixels(player, when), 0) << when << ": caption off the picture";
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

} // namespace

TEST_F(PlayerDesktopXvfb, CaptionsFollowTheWindowOverStartsAndMoves)
{
    // A fresh configuration, then restarts at places the settings keep.
    const QPoint places[] = {{-1, -1}, {160, 66}, {400, 300}};
    for (QPoint place : places) {
        std::string start = "start at " + std::to_string(place.x()) + "," + std::to_string(place.y());
        if (place.x() >= 0) {
            TSettings settings(SettingsFile);
            settings.Load();
            settings.PlayerViewPositionX = place.x();
            settings.PlayerViewPositionY = place.y();
            settings.PlayerViewWidth = 520;
            settings.PlayerViewHeight = 300;
            ASSERT_TRUE(settings.Save());
        }
        Start({Film});
        PauseOnCaption();
        ExpectCaptionOnThePicture(start);

        // Moved by the window manager (as a user moving it by its frame or a keyboard shortcut).
        for (QPoint to : {QPoint(30, 40), QPoint(480, 420), QPoint(250, 150)}) {
            Drive("wmctrl -i -r " + std::to_string(View->winId()) + " -e 0," + std::to_string(to.x()) + "," +
                  std::to_string(to.y()) + ",-1,-1");
            ProcessFor(300);
            ExpectCaptionOnThePicture(start + ", moved to " + std::to_string(to.x()) + "," + std::to_string(to.y()));
        }
        // Resized, and through full screen and back.
        View->resize(600, 340);
        ProcessFor(500);
        ExpectCaptionOnThePicture(start + ", resized");
        QorvaPlayer().SetFullScreen(true);
        ProcessFor(800);
        ExpectCaptionOnThePicture(start + ", full screen");
        QorvaPlayer().SetFullScreen(false);
        ProcessFor(800);
        ExpectCaptionOnThePicture(start + ", back from full screen");
        Stop();
    }
}

TEST_F(PlayerDesktopXvfb, CaptionWindowStacksWithThePlayer)
{
    Start({Film});
    PauseOnCaption();
    QRect player = ScreenRect(*View);
    ASSERT_GT(CaptionPixels(player, "stacking-start"), 200);

    // Another program's window over the player hides the caption too, while captions change.
    pid_t cover = fork();
    if (cover == 0) {
        setenv("DISPLAY", XvfbDesktop().Display.c_str(), 1);
        if (!freopen("/dev/null", "w", stderr))
            _exit(127);
        std::string geometry = "900x700+" + std::to_string(std::max(player.x() - 50, 0)) + "+" +
                               std::to_string(std::max(player.y() - 50, 0));
        execlp("xmessage", "xmessage", "-geometry", geometry.c_str(), "cover", (char*)nullptr);
        _exit(127);
    }
    ProcessFor(1500);
    EXPECT_EQ(CaptionPixels(QRect(), "stacking-covered"), 0);
    TDShowPlayerFrame& frame = *View->Frame();
    for (double position : {2.0, 3.5, 4.5}) {  // the same caption, the next one, after a blank step
        frame.SetFilePosition(position);
        ProcessFor(600);
        EXPECT_EQ(CaptionPixels(QRect(), "stacking-covered-at-" + std::to_string(position)), 0) << position;
    }
    kill(cover, SIGTERM);
    waitpid(cover, nullptr, 0);
    ProcessFor(800);
    EXPECT_GT(CaptionPixels(player, "stacking-uncovered"), 200);

    // Only on the player's desktop.
    Drive("wmctrl -s 1");
    EXPECT_EQ(CaptionPixels(QRect(), "stacking-other-desktop"), 0);
    Drive("wmctrl -s 0");
    EXPECT_GT(CaptionPixels(player, "stacking-back-on-desktop"), 200);

    // Gone while the player is minimised with the panel's hide button, with the panel; both
    // back when it is restored.
    QorvaPlayer().HidePanelClicked();
    ProcessFor(800);
    EXPECT_EQ(CaptionPixels(QRect(), "stacking-minimised"), 0);
    ASSERT_TRUE(QorvaPlayer().Panel);
    EXPECT_FALSE(QorvaPlayer().Panel->isVisible());
    // Restored the way a user does it, through the window manager; openbox now and then lets
    // an activation request pass unanswered, as a user clicking once more would see.
    for (int attempt = 0; attempt < 5 && View->isMinimized(); ++attempt) {
        Drive("xdotool windowactivate " + std::to_string(View->winId()));
        ProcessUntil([&] { return !View->isMinimized(); }, 1000);
    }
    ProcessFor(800);
    EXPECT_GT(CaptionPixels(ScreenRect(*View), "stacking-restored"), 200);
    EXPECT_TRUE(QorvaPlayer().Panel->isVisible());

    // The player's own dialogs stand above it.
    QRect caption = ScreenRect(*QorvaPlayer().SubtitleWindow);
    QDialog dialog(View);
    dialog.setGeometry(caption.adjusted(-20, -20, 20, 20));
    dialog.show();
    ProcessFor(800);
    EXPECT_EQ(CaptionPixels(ScreenRect(dialog), "stacking-dialog"), 0);
}

TEST_F(PlayerDesktopXvfb, DraggingMovesTheWindowExactlyWithThePointer)
{
    Start({Film});
    PauseOnCaption();
    // Three drags in a row, in steps, by the picture and by the window around it.
    for (int drag = 0; drag < 3; ++drag) {
        QRect before = ScreenRect(*View);
        QPoint grab = before.topLeft() + QPoint(before.width() / 2, 30);
        std::string steps;
        for (int step = 0; step < 10; ++step)
            steps += " mousemove_relative -- 10 10 sleep 0.03";
        Drive("xdotool mousemove " + std::to_string(grab.x()) + " " + std::to_string(grab.y()) +
              " sleep 0.2 mousedown 1 sleep 0.1" + steps + " sleep 0.2 mouseup 1");
        ProcessFor(500);
        QRect after = ScreenRect(*View);
        EXPECT_EQ(after.topLeft() - before.topLeft(), QPoint(100, 100)) << "drag " << drag;
        EXPECT_EQ(after.size(), before.size()) << "drag " << drag;
    }
}

// The panel belongs to the film window: the window manager keeps it above the film when the
// film is clicked or dragged over it, and at a start where the two would overlap the panel
// is placed beside the film.
TEST_F(PlayerDesktopXvfb, ThePanelStaysAboveTheFilmWindow)
{
    {
        TSettings settings(SettingsFile);
        settings.Load();
        settings.WindowLayoutUnset = false;
        settings.PlayerViewPositionX = 100, settings.PlayerViewPositionY = 100;
        settings.PlayerViewWidth = 480, settings.PlayerViewHeight = 270;
        settings.PlayerControlPositionX = 200, settings.PlayerControlPositionY = 200;
        ASSERT_TRUE(settings.Save());
    }
    Start({Film});
    PauseOnCaption();
    ASSERT_TRUE(QorvaPlayer().Panel);
    TPlayerControl& panel = *QorvaPlayer().Panel;
    EXPECT_FALSE(ScreenRect(*View).intersects(ScreenRect(panel))) << "placed beside the film";

    char viewId[32];
    std::snprintf(viewId, sizeof viewId, "0x%llx", static_cast<unsigned long long>(View->winId()));
    EXPECT_NE(Drive("xprop -id " + std::to_string(panel.winId()) + " WM_TRANSIENT_FOR").find(viewId), std::string::npos);

    // The panel is stacked above the film after the film window is dragged over it and clicked.
    auto stackedAbove = [&] {
        std::string stacking = Drive("xprop -root _NET_CLIENT_LIST_STACKING");
        char panelId[32];
        std::snprintf(panelId, sizeof panelId, "0x%llx", static_cast<unsigned long long>(panel.winId()));
        size_t film = stacking.find(viewId), control = stacking.find(panelId);
        return film != std::string::npos && control != std::string::npos && control > film;
    };
    QRect film = ScreenRect(*View);
    QRect place = ScreenRect(panel);
    Drive("xdotool windowmove " + std::to_string(View->winId()) + " " + std::to_string(place.x() - 50) + " " +
          std::to_string(place.y() - 50));
    ProcessFor(500);
    film = ScreenRect(*View);
    ASSERT_TRUE(film.intersects(place));
    QPoint click = film.topLeft() + QPoint(10, 10);
    Drive("xdotool mousemove " + std::to_string(click.x()) + " " + std::to_string(click.y()) + " click 1");
    ProcessFor(800);
    EXPECT_TRUE(stackedAbove()) << Drive("xprop -root _NET_CLIENT_LIST_STACKING") << " film " << viewId;
}

// A first start places nothing from settings; when the film window then takes the film's
// own size (640 x 360) over the panel's default place, the panel moves beside it.
TEST_F(PlayerDesktopXvfb, OnAFirstStartThePanelStaysBesideTheFilmWindow)
{
    {
        TSettings settings(SettingsFile);
        settings.Load();
        ASSERT_TRUE(settings.WindowLayoutUnset);
    }
    Start({Film});
    PauseOnCaption();
    ASSERT_TRUE(QorvaPlayer().Panel);
    auto apart = [&](const char* when) {
        QRect film = FrameRect(*View), panel = FrameRect(*QorvaPlayer().Panel);
        EXPECT_FALSE(film.intersects(panel)) << when << ": film " << film.x() << "," << film.y() << " " << film.width()
                                             << "x" << film.height() << ", panel " << panel.x() << "," << panel.y();
    };
    apart("started");
    View->RunCommand(PlayerMenu::MenuPowiekszenie100);
    ProcessFor(800);
    ASSERT_EQ(ScreenRect(*View).size(), QSize(640, 360));
    GrabScreen("desktop-first-start");
    apart("at the film's size");
}

TEST_F(PlayerDesktopXvfb, FilmSizeZoomGivesTheWindowThatSize)
{
    Start({Film});
    PauseOnCaption();
    struct Case {
        int Item;
        QSize Client;
    } cases[] = {
        {PlayerMenu::MenuPowiekszenie100, {640, 360}}, {PlayerMenu::MenuPowiekszenie75, {480, 270}},
        {PlayerMenu::MenuPowiekszenie90, {576, 324}},  {PlayerMenu::MenuPowiekszenie110, {704, 396}},
        {PlayerMenu::MenuPowiekszenie125, {800, 450}},
    };
    TDShowPlayerFrame& frame = *View->Frame();
    // The panel stays above the film window it belongs to: out of the way of the count.
    ASSERT_TRUE(QorvaPlayer().Panel);
    QorvaPlayer().Panel->hide();
    for (const Case& c : cases) {
        View->RunCommand(c.Item);
        frame.SetFilePosition(1.0);
        frame.Play();  // a paused picture is not drawn again at its new size
        ProcessFor(800);
        frame.Pause();
        QRect window = ScreenRect(*View);
        EXPECT_EQ(window.size(), c.Client) << c.Item;
        EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(window)) << c.Item;
        // The film fills it, edge to edge.
        int film = CountPixels(GrabScreen(QString("desktop-zoom-%1").arg(c.Item)), window,
                               [](int r, int g, int b) { return r < 40 && g < 40 && b > 120; });
        EXPECT_GT(film, window.width() * window.height() * 95 / 100) << c.Item;
    }
}

TEST_F(PlayerDesktopXvfb, TitleNamesTheFilmOrWhyItCannotPlayInBothLanguages)
{
    // A broken download: the first third of a film with sound.
    std::string whole = Folder / "whole.avi";
    ASSERT_TRUE(MakeClip("videotestsrc num-buffers=150 ! video/x-raw,width=320,height=180,framerate=25/1 ! "
                         "avenc_mpeg4 ! queue ! avimux name=m ! filesink location=" + ShellQuote(whole) +
                         " audiotestsrc num-buffers=259 ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! "
                         "mpegaudioparse ! queue ! m."));
    std::string film = ReadFileBytes(whole).value_or("");
    std::string cut = Folder.Write("cut.avi", film.substr(0, film.size() / 3));
    std::string text = Folder.Write("notes.avi", "These are notes, not a film.\n");
    std::string empty = Folder.Write("empty.avi", "");
    const std::string player = " - Qorva Player XP 3.5";
    struct Case {
        std::string File, English, Polish;
    } cases[] = {
        {Film, "film.avi" + player, "film.avi" + player},
        {text, "Cannot play: not a media file - notes.avi" + player,
         "Nie można odtworzyć: to nie jest plik multimedialny - notes.avi" + player},
        {empty, "Cannot play: not a media file - empty.avi" + player,
         "Nie można odtworzyć: to nie jest plik multimedialny - empty.avi" + player},
        {cut, "Cannot play: the file is damaged - cut.avi" + player,
         "Nie można odtworzyć: plik jest uszkodzony - cut.avi" + player},
    };
    for (const char* language : {"English", "Polski"}) {
        TSettings settings(SettingsFile);
        settings.Load();
        settings.Language = language;
        ASSERT_TRUE(settings.Save());
        for (const Case& c : cases) {
            const std::string& expected = std::string(language) == "Polski" ? c.Polish : c.English;
            Start({c.File});
            auto title = [&] { return View->windowTitle().toStdString(); };
            EXPECT_TRUE(ProcessUntil([&] { return title() == expected; }, 15000)) << title();
            // As the window manager shows it.
            std::string shown = Drive("xdotool getwindowname " + std::to_string(View->winId()));
            EXPECT_EQ(shown, expected + "\n");
            Stop();
        }
    }
}

TEST_F(PlayerDesktopXvfb, PolishModeSpeaksPolishInQtsOwnDialogsAndDates)
{
    TSettings settings(SettingsFile);
    settings.Load();
    settings.Language = "Polski";
    ASSERT_TRUE(settings.Save());
    // A file changed on 5 March 2024 at 9:07:03, local time.
    std::string file = Folder.Write("dated.avi", "x");
    ASSERT_TRUE(SetLocalModificationTime(file, 2024, 3, 5, 9, 7, 3));

    TQorvaPlayer& player = Start({Film});
    struct Expected {
        const char* Yes;
        const char* Cancel;
        const char* LookIn;
        const char* FontStyle;
        const char* Date;
    };
    auto expectLanguage = [&](const Expected& expected, const char* language) {
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::Cancel, View);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), expected.Yes) << language;
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), expected.Cancel) << language;
        QFileDialog files(View);
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        ProcessFor(300);
        auto* lookIn = files.findChild<QLabel*>("lookInLabel");
        ASSERT_TRUE(lookIn);
        EXPECT_EQ(lookIn->text().toStdString(), expected.LookIn) << language;
        GrabScreen(QString("desktop-file-dialog-%1").arg(language));
        files.hide();
        QFontDialog fonts(View);
        fonts.setOption(QFontDialog::DontUseNativeDialog);
        bool styled = false;
        for (QLabel* label : fonts.findChildren<QLabel*>())
            styled = styled || label->text().toStdString() == expected.FontStyle;
        EXPECT_TRUE(styled) << language << ": no label \"" << expected.FontStyle << "\"";
        EXPECT_EQ(FileDateText(file), expected.Date) << language;
    };
    expectLanguage({"&Tak", "Anuluj", "Szukaj w:", "St&yl czcionki", "5 marca 2024    9:07:03"}, "Polski");
    player.ChangeLanguage("English");
    expectLanguage({"&Yes", "Cancel", "Look in:", "Font st&yle", "5 March 2024    9:07:03"}, "English");
}

TEST_F(PlayerDesktopXvfb, F11SwitchesFullScreenAndTheWheelSetsTheVolume)
{
    TQorvaPlayer& player = Start({Film});
    PauseOnCaption();
    std::string window = std::to_string(View->winId());
    Drive("xdotool windowactivate --sync " + window + " key F11");
    EXPECT_TRUE(ProcessUntil([&] { return player.IsFullScreen(); }, 3000));
    Drive("xdotool windowactivate --sync " + window + " key F11");
    EXPECT_TRUE(ProcessUntil([&] { return !player.IsFullScreen(); }, 3000));

    player.SetVolume(50);
    QRect picture = ScreenRect(*View);
    std::string over = "xdotool mousemove " + std::to_string(picture.center().x()) + " " +
                       std::to_string(picture.center().y()) + " sleep 0.2 ";
    Drive(over + "click 4");  // up
    EXPECT_GT(player.GetVolume(), 50);
    int louder = player.GetVolume();
    Drive(over + "click 5 sleep 0.1 click 5");  // down twice
    EXPECT_LT(player.GetVolume(), louder);
}
