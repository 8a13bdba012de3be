// QorvaPlayer in DVD player mode as a user starts it, on a real X server:
// "QorvaPlayer /startmode=dvd DISC" shows the disc's menu, and a click on a button starts
// the title. Screenshots go to $QORVA_SCREENSHOT_DIR when it is set.
#include "qlib/FileTools.h"
#include "support/PlayerProcess.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/TestDisc.h"
#include "support/XvfbServer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace {

// The area of the screen in the menu's background colour (dark blue): where the picture is.
QRect MenuArea(const QImage& shot)
{
    QRect area;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            QRgb p = shot.pixel(x, y);
            if (std::abs(qRed(p) - 16) < 12 && std::abs(qGreen(p) - 32) < 12 && std::abs(qBlue(p) - 64) < 14)
                area |= QRect(x, y, 2, 2);
        }
    return area;
}

class PlayerDvdXvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Disc().Made) << "dvdauthor, spumux or genisoimage could not make the disc";
        ASSERT_FALSE(Server.Display.empty()) << "Xvfb did not start";
        std::filesystem::copy_file(std::string(QORVA_BIN_DIR) + "/QorvaPlayer", Program);
    }

    void TearDown() override
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }

    void Start(std::vector<std::string> arguments)
    {
        Pid = StartPlayerProcess(Program, Server.Display, Folder / "registry", Folder / "stderr.txt", std::move(arguments));
        ASSERT_GT(Pid, 0);
    }

    QImage Shot(const std::string& name)
    {
        std::string file = Folder / (name + ".png");
        CommandOutput("import -display " + Server.Display + " -window root " + file + " 2>/dev/null");
        QImage shot(QString::fromStdString(file));
        if (const char* folder = getenv("QORVA_SCREENSHOT_DIR"); folder && *folder && !shot.isNull())
            shot.save(QString("%1/%2.png").arg(folder, QString::fromStdString(name)));
        return shot;
    }

    void Xdotool(const std::string& arguments) { CommandOutput("DISPLAY=" + Server.Display + " xdotool " + arguments); }

    void MoveTo(QPoint at) { Xdotool("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())); }

    XvfbServer Server{"1024x768x24", XvfbServer::WithWindowManager};
    TempFolder Folder;
    std::string Program = Folder / "QorvaPlayer";
    pid_t Pid = -1;
};

TEST_F(PlayerDvdXvfbTest, TheDiscMenuShowsAndAClickOnAButtonStartsTheTitle)
{
    Start({"/startmode=dvd", Disc().Root});
    QRect menu;
    for (int i = 0; i < 100 && menu.width() < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        menu = MenuArea(Shot("dvd-menu"));
    }
    ASSERT_GE(menu.width(), 200) << "the disc menu never showed";
    auto onPicture = [&](int x, int y) {
        return QPoint(menu.left() + x * menu.width() / 352, menu.top() + y * menu.height() / 288);
    };
    // The disc draws a yellow frame around the selected button (36-164 or 188-316, 176-244).
    auto framed = [&](const QImage& shot) {
        auto yellow = [&](int x) {
            QRgb p = shot.pixel(onPicture(x, 177));
            return qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) < 100;
        };
        return std::string(yellow(100) ? "left" : "") + (yellow(252) ? "right" : "");
    };
    // Moving the pointer over the right button selects it; a click starts its title 2 (colour bars).
    MoveTo(onPicture(100, 210));
    std::string selected;
    for (int i = 0; i < 30 && selected != "left"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        selected = framed(Shot("dvd-menu-left"));
    }
    EXPECT_EQ(selected, "left");
    MoveTo(onPicture(252, 210));
    for (int i = 0; i < 30 && selected != "right"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        selected = framed(Shot("dvd-menu-right"));
    }
    EXPECT_EQ(selected, "right") << "the button under the pointer is not selected";
    Xdotool("click 1");
    bool title = false;
    for (int i = 0; i < 50 && !title; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        title = MenuArea(Shot("dvd-title")).width() < 50;
    }
    EXPECT_TRUE(title) << "the picture is still the menu";
}

} // namespace
