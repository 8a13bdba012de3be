// Preferences and file associations on a real X server, as the user sees them: the dialog
// opened from the menu moves the caption and switches the menus to Polish at once, and a
// film opened the way a file manager opens it (xdg-open) starts the player with its captions.
#include "Platform/Desktop/DesktopMimeTypes.h"
#include "Platform/Desktop/FileAssociation.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Settings/Window/SettingsWindow.h"
#include "support/CaptionedFilm.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/ScreenLook.h"
#include "support/ThrowAwayDesktop.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <vector>

namespace {

const char* const Captions = "1\r\n00:00:00,200 --> 00:00:20,000\r\nNapis na dole\r\n\r\n";

bool IsCaptionGreen(int r, int g, int b) { return g > 200 && r < 80 && b < 80; }

// The median height of the caption-green pixels on the screen (the panel's small green lamp
// does not move it); -1 when there are hardly any.
double CaptionRow(const QImage& shot)
{
    std::vector<int> rows;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            QRgb pixel = shot.pixel(x, y);
            if (IsCaptionGreen(qRed(pixel), qGreen(pixel), qBlue(pixel)))
                rows.push_back(y);
        }
    return rows.size() > 300 ? rows[rows.size() / 2] : -1;
}

class PreferencesXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("preferences_xvfb_tests")) << "Xvfb did not start";
    }

    void SetUp() override
    {
        UseThrowAwayDesktop(Folder);
        ASSERT_TRUE(MakeCaptionedFilm(Folder, Captions, 500, Film, SettingsFile));
    }

    void TearDown() override
    {
        Session.Stop();
        SetLanguage("English");
    }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, {Film});
        View = Session.View.get();
        return player;
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

TEST_F(PreferencesXvfb, TheDialogFromTheMenuMovesTheCaptionAndSwitchesTheLanguageAtOnce)
{
    Start();
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    frame.Pause();
    frame.SetFilePosition(2.0);
    // Where the caption's letters are on the screen, once the window manager and the caption
    // window have settled.
    auto captionRow = [&](const char* name) { return CaptionRow(GrabScreen(name)); };
    double before = -1;
    ProcessUntil([&] { return (before = captionRow("preferences-before")) > 0; }, 8000);
    ASSERT_GT(before, 0) << "the caption shows at the bottom";

    // The context menu's item, as the user clicks it.
    bool shown = false;
    QTimer::singleShot(400, [&] {
        auto* form = dynamic_cast<TSettingsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown = form->isVisible();
        GrabScreen("preferences-dialog");
        form->seYPosition->setValue(40);
        form->cbLanguage->setCurrentText("Polski");
        form->pcPages->setCurrentIndex(2);
        ProcessFor(200);
        GrabScreen("preferences-miscellaneous");
        form->bbOK->click();
    });
    View->MenuItem(PlayerMenu::MenuPreferences)->trigger();
    EXPECT_TRUE(shown);

    double after = -1;
    ProcessUntil([&] { return (after = captionRow("preferences-after")) > 0 && after < before - 60; }, 8000);
    EXPECT_GT(after, 0) << "the caption still shows";
    EXPECT_LT(after, before - View->height() * 0.3) << "the caption moved up to 40 %";
    EXPECT_EQ(View->MenuItem(PlayerMenu::MenuPreferences)->text().toStdString(), "Preferencje");
    EXPECT_EQ(View->MenuItem(PlayerMenu::MenuOptions)->text().toStdString(), "Opcje");
}

// The way a file manager opens a film: xdg-open finds our desktop entry and runs the player
// with the film, whose captions load beside it.
TEST_F(PreferencesXvfb, OpeningAFilmOnTheDesktopStartsThePlayerWithItsCaptions)
{
    std::string program = Folder / "QorvaPlayer";  // a portable copy: its settings beside it
    std::filesystem::copy_file(std::string(QORVA_BIN_DIR) + "/QorvaPlayer", program);
    TSettings settings(SettingsFile);
    InstallFileAssociations(settings.Associations);
    TRegisterAssociationData data = settings.MakeAssociationData("avi");
    data.ExecutablePath = program;
    ASSERT_TRUE(RegisterAssociation(data, false));

    std::string errors = Folder / "stderr.txt";
    pid_t opener = fork();
    if (opener == 0) {
        if (!freopen(errors.c_str(), "w", stderr))
            _exit(127);
        execlp("xdg-open", "xdg-open", Film.c_str(), nullptr);
        _exit(127);
    }
    ASSERT_GT(opener, 0);
    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = CommandOutput("xdotool search --name 'film.avi - Qorva' 2>/dev/null | head -n 1");
        if (window.empty())
            usleep(100000);
    }
    EXPECT_FALSE(window.empty()) << "no player window names the film";
    std::string pid = CommandOutput("xdotool getwindowpid " + window + " 2>/dev/null");
    if (!window.empty()) {
        ProcessFor(2500);  // playing, the caption due from 0.2 s on
        QImage shot = GrabScreen("preferences-xdg-open");
        EXPECT_GT(CountPixels(shot, shot.rect(), IsCaptionGreen), 300) << "the captions were loaded and show";
    }
    if (!pid.empty())
        kill(pid_t(std::stoi(pid)), SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(opener, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(opener, &status, WNOHANG) == 0) {
        kill(opener, SIGKILL);
        waitpid(opener, &status, 0);
    }
}

} // namespace
