// The tray icon, the about box and the splash on a real X server with a window manager. Xvfb
// has no tray, so the test runs its own (tests/support/TrayHost.cpp, an XEmbed system tray
// owning _NET_SYSTEM_TRAY_S0); the session bus is left out, so the XEmbed tray is the one
// Qt uses, as on desktops without a StatusNotifier host.
#include "Player/Window/AboutForm.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/SplashWindow.h"
#include "Player/Window/Tray.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ScreenLook.h"
#include "support/PlayerSession.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace {

class PlayerShellXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(StartQtOnXvfbDesktop("player_shell_xvfb_tests")) << "Xvfb did not start";
        static QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QString(QORVA_BIN_DIR) + "/qorva_tray_host", {});
        ASSERT_TRUE(host.waitForReadyRead(10000)) << "the tray host did not start";
        Host = &host;
    }

    static void TearDownTestSuite()
    {
        if (Host) {
            Host->kill();
            Host->waitForFinished(3000);
        }
    }

    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(Folder / "QorvaPlayer.ini", {}, true);
        View = Session.View.get();
        return player;
    }

    // The screen position of the last icon the tray docked.
    static bool DockedIcon(QPoint& at)
    {
        Host->waitForReadyRead(50);
        HostOutput += Host->readAllStandardOutput().toStdString();
        size_t line = HostOutput.rfind("docked ");
        if (line == std::string::npos)
            return false;
        std::istringstream words(HostOutput.substr(line + 7));
        unsigned window = 0;
        int x = 0, y = 0;
        words >> window >> x >> y;
        at = QPoint(x, y);
        return bool(words);
    }

    static inline QProcess* Host = nullptr;
    static inline std::string HostOutput;
    TempFolder Folder;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

TEST_F(PlayerShellXvfb, TheTrayIconRestoresTheMinimisedPlayer)
{
    TQorvaPlayer& player = Start();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(player.TrayIcon->Showing()) << "\"MinimizeToTray\" is on by default";
    EXPECT_EQ(player.TrayIcon->Tip(), PlayerTitle);
    QPoint icon;
    ASSERT_TRUE(ProcessUntil([&] { return DockedIcon(icon); }, 10000)) << "no icon reached the tray";
    ProcessFor(500);
    DockedIcon(icon);  // a request again (the icon's window made anew) moves it
    QImage shot = GrabScreen("tray-icon");
    // The icon's emblem (blue) shows where the tray put it.
    EXPECT_GT(CountPixels(shot, QRect(icon, QSize(24, 24)), [](int r, int g, int b) { return b > 150 && b > r + 60; }), 20)
        << icon.x() << "," << icon.y();

    View->showMinimized();
    ASSERT_TRUE(ProcessUntil([&] { return !View->isVisible(); }, 5000)) << "minimised to the tray";
    // A loaded machine may stretch two clicks beyond a double click: the user tries again.
    bool restored = false;
    std::string clicked;
    for (int attempt = 0; attempt < 3 && !restored; ++attempt) {
        DockedIcon(icon);
        clicked = CommandOutput("xdotool mousemove " + std::to_string(icon.x() + 12) + " " +
                                std::to_string(icon.y() + 12) + " click --repeat 2 --delay 60 1 2>&1");
        restored = ProcessUntil([&] { return View->isVisible() && !View->isMinimized(); }, 5000);
    }
    EXPECT_TRUE(restored) << clicked;
}

TEST_F(PlayerShellXvfb, AboutBoxOpensFromTheMenuAndEscClosesIt)
{
    Start();
    ProcessFor(300);
    std::string version;
    bool closed = false;
    QTimer::singleShot(800, [&] {
        auto* about = dynamic_cast<TAbout*>(QApplication::activeModalWidget());
        if (!about)
            return;
        version = about->laVersion->text().toStdString();
        GrabScreen("about-box");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(about, &escape);
        closed = true;
    });
    EXPECT_TRUE(View->ClickMenuItem(PlayerMenu::MenuAbout));
    EXPECT_TRUE(closed) << "the about box was not the modal window";
    EXPECT_EQ(version, "version 3.5");
}

TEST_F(PlayerShellXvfb, SplashShowsCentredWithItsPicture)
{
    TSettings settings(Folder / "QorvaPlayer.ini");
    settings.HideSplashScreen = false;
    std::unique_ptr<TSplashForm> splash = ShowSplash(settings, false);
    ASSERT_NE(splash, nullptr);
    ProcessFor(500);
    QImage shot = GrabScreen("splash");
    QRect on = splash->frameGeometry();
    EXPECT_EQ(on.center(), QRect(0, 0, 1024, 768).center());
    QImage picture(":/player/Splash.png");
    EXPECT_EQ(shot.pixel(on.topLeft() + QPoint(187, 90)) & 0xFFFFFF, picture.pixel(187, 90) & 0xFFFFFF);
    splash.reset();
    ProcessFor(300);
    EXPECT_NE(GrabScreen("splash-gone").pixel(on.topLeft() + QPoint(187, 90)) & 0xFFFFFF,
              picture.pixel(187, 90) & 0xFFFFFF);
}

} // namespace
