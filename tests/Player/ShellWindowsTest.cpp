// The small windows around the main window under Qt offscreen: the tray icon's tip and the
// clicks it hands on, the banner window, the about box and the splash.
#include "Player/Window/AboutForm.h"
#include "Player/Window/LogoWindow.h"
#include "Player/Window/MyLabel.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/SplashWindow.h"
#include "Player/Window/Tray.h"
#include "support/QtTestApp.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// TestApp is called once for the whole suite, before the first test builds any widget, so every
// test here shares it.
class ShellWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApp("shell_windows_tests"); }
};

TEST_F(ShellWindowsTest, TrayTipIsCutTo63Characters)
{
    // The cut counts characters, not bytes: 70 'a' become 63, 70 two-byte ż become 63 characters
    // (126 bytes), and a 19-character title passes unchanged.
    std::string polish;
    for (int i = 0; i < 70; ++i)
        polish += "\xc5\xbc";  // ż, two bytes
    EXPECT_EQ(TrayTip(std::string(70, 'a')), std::string(63, 'a'));
    EXPECT_EQ(TrayTip(polish), polish.substr(0, 126));
    EXPECT_EQ(TrayTip("Qorva Player XP 3.5"), "Qorva Player XP 3.5");

    // A fresh icon starts hidden with the tip "TTrayIcon"; SetTip goes through the same cut, and
    // the Qt icon it wraps receives the 63-character tip too.
    TTrayIcon tray;
    EXPECT_EQ(tray.Tip(), "TTrayIcon");
    EXPECT_FALSE(tray.Visible());
    tray.SetTip(std::string(100, 'x'));
    EXPECT_EQ(tray.Tip(), std::string(63, 'x'));
    EXPECT_EQ(tray.Platform()->toolTip().size(), 63);
}

TEST_F(ShellWindowsTest, TrayReportsReachTheDesignedEvents)
{
    // Each case gives the Qt activation reason, whether an OnClick handler is set, and the report
    // expected; an empty Expected means no handler may fire.
    struct Case {
        QSystemTrayIcon::ActivationReason Reason;
        bool WithClick;
        const char* Expected;
    };
    // Trigger goes to OnClick when one is set, else to OnMouseDown with Qt::LeftButton (1); a
    // middle click reports Qt::MiddleButton (4), the context request Qt::RightButton (2), and
    // Unknown reaches nobody.
    const Case cases[] = {{QSystemTrayIcon::Trigger, true, "click"},       {QSystemTrayIcon::Trigger, false, "down 1"},
                          {QSystemTrayIcon::MiddleClick, true, "down 4"},  {QSystemTrayIcon::Context, true, "down 2"},
                          {QSystemTrayIcon::DoubleClick, true, "double"}, {QSystemTrayIcon::Unknown, true, ""}};
    for (const Case& c : cases) {
        // A new icon for each case, so a handler set in one case cannot answer in the next.
        TTrayIcon tray;
        std::string got;
        if (c.WithClick)
            tray.OnClick = [&] { got = "click"; };
        tray.OnDblClick = [&] { got = "double"; };
        tray.OnMouseDown = [&](Qt::MouseButton button) { got = "down " + std::to_string(int(button)); };
        tray.Activated(c.Reason);
        EXPECT_EQ(got, c.Expected) << int(c.Reason) << " " << c.WithClick;
    }
}

TEST_F(ShellWindowsTest, BannerShowsCentredAndOpensItsLinkOnlyWithOne)
{
    QWidget main;
    // The banner centres on its owner: (640 - 200) / 2 gives x 220, and it sits at y 10.
    main.resize(640, 480);
    main.show();
    TLogoForm logo(&main);
    EXPECT_FALSE(logo.isVisible());
    QImage banner(200, 60, QImage::Format_RGB32);
    banner.fill(qRgb(20, 120, 220));
    for (int y = 0; y < 60; ++y)
        banner.setPixel(0, y, qRgb(255, 0, 255));  // fuchsia: cut away
    std::vector<std::string> clicks;
    logo.OnClick = [&](const std::string& url) { clicks.push_back(url); };

    ASSERT_TRUE(logo.ShowBanner(banner, "http://banner.example/"));
    EXPECT_TRUE(logo.isVisible());
    EXPECT_EQ(logo.geometry(), QRect(220, 10, 200, 60));
    EXPECT_FALSE(logo.mask().contains(QPoint(0, 30)));
    EXPECT_TRUE(logo.mask().contains(QPoint(1, 30)));
    EXPECT_EQ(logo.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&logo, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicks, std::vector<std::string>{"http://banner.example/"});

    // With an empty link the banner still shows but is disabled, so the second click adds nothing.
    ASSERT_TRUE(logo.ShowBanner(banner, ""));
    EXPECT_TRUE(logo.isVisible()) << "shown without a link";
    EXPECT_FALSE(logo.isEnabled());
    QTest::mouseClick(&logo, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicks.size(), 1u) << "and deaf to clicks";

    // A zero-width image is refused and the banner hides.
    EXPECT_FALSE(logo.ShowBanner(QImage(0, 60, QImage::Format_RGB32), "http://x/"));
    EXPECT_FALSE(logo.isVisible());
}

TEST_F(ShellWindowsTest, AboutBoxShowsTheVersionItsLinksAndClosesWithEsc)
{
    struct Version {
        const char* Given;
        bool Build;
        const char* Shown;
    };
    for (const Version& v : {Version{"", false, "3.5"}, Version{"4.2.0.117", false, "4.2"},
                             Version{"4.2.0.117", true, "4.2.117"}, Version{"x.y", true, "3.5"}})
        EXPECT_EQ(AboutVersionText(v.Given, v.Build), v.Shown) << v.Given;

    TAbout about(nullptr, "3.5");
    std::vector<std::string> opened;
    // Replacing OpenAddress records each address instead of opening it, and returning true reports
    // success.
    about.OpenAddress = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    EXPECT_EQ(about.windowTitle().toStdString(), "About");
    EXPECT_EQ(about.laVersion->text().toStdString(), "version 3.5");
    EXPECT_EQ(about.size(), QSize(357, 211));
    EXPECT_FALSE(about.OKButton->isVisibleTo(&about));
    EXPECT_EQ(about.WebLabel->pos(), QPoint(137, 125));
    EXPECT_EQ(about.MailLabel->text().toStdString(), std::string("e-mail: ") + MakerEmail);

    // Entering underlines the web label and turns it blue (0, 0, 255); leaving takes the underline
    // away and restores navy (0, 0, 128).
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(about.WebLabel, &enter);
    EXPECT_TRUE(about.WebLabel->font().underline());
    EXPECT_EQ(about.WebLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(about.WebLabel, &leave);
    EXPECT_FALSE(about.WebLabel->font().underline());
    EXPECT_EQ(about.WebLabel->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    about.show();
    // A click on the mail label opens a mailto: address and accepts the dialog, which closes it.
    QTest::mouseClick(about.MailLabel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<std::string>{std::string("mailto:") + MakerEmail});
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());

    about.show();
    // Only a plain Esc rejects and closes the box; Shift+Esc leaves it open.
    QTest::keyClick(&about, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(about.isVisible()) << "Esc with a modifier is not Esc";
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

TEST_F(ShellWindowsTest, SplashShowsUnlessTheSettingsHideIt)
{
    // The settings file does not exist, so the flag set by hand alone decides; hidden means
    // ShowSplash returns null.
    TSettings settings("/nonexistent/QorvaPlayer.ini");
    settings.HideSplashScreen = true;
    EXPECT_EQ(ShowSplash(settings, false), nullptr);
    settings.HideSplashScreen = false;
    // Both kinds are 374 x 297 and centred on the primary screen; the DVD flag picks ImageDVD over
    // Image, and the bonus picture stays hidden either way.
    for (bool dvd : {false, true}) {
        std::unique_ptr<TSplashForm> splash = ShowSplash(settings, dvd);
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(splash->size(), QSize(374, 297));
        EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        EXPECT_EQ(splash->Image->isVisible(), !dvd);
        EXPECT_EQ(splash->ImageDVD->isVisible(), dvd);
        EXPECT_FALSE(splash->ImageBonus->isVisible());
        EXPECT_FALSE(splash->Image->pixmap().isNull()) << "the picture is compiled in";
    }
}

} // namespace
