// QorvaPlayer as a user starts it, on a real X server: "QorvaPlayer /X film" shows its window,
// plays the film, exits by itself at the end and leaves its settings file written.
#include "qlib/FileTools.h"
#include "support/MediaClips.h"
#include "support/PlayerProcess.h"
#include "support/RunProgram.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

std::string WindowTree(const std::string& display)
{
    return CommandOutput("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null");
}

// A command against the display, its standard output.
std::string Drive(const std::string& display, const std::string& command)
{
    return CommandOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

// The first visible window whose title matches the pattern, "" when none shows within 20 s.
std::string WaitForWindow(const std::string& display, const std::string& titlePattern)
{
    for (int i = 0; i < 400; ++i) {
        std::string id = Drive(display, "xdotool search --onlyvisible --name " + ShellQuote(titlePattern) + " | head -1");
        if (!id.empty())
            return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// Waits up to timeoutMs for the child to end; its exit status, or -1 when it did not end.
int WaitForExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// A portable copy of the program (it keeps its settings file beside itself) and a film, in a
// temp folder, on an X server of its own.
class QorvaPlayerXvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
        ASSERT_FALSE(Server.Display.empty()) << "Xvfb did not start";
        std::filesystem::copy_file(std::string(QORVA_BIN_DIR) + "/QorvaPlayer", Program);
        std::filesystem::copy_file(Clips().VideoAvi, Film);
    }

    void TearDown() override
    {
        if (Pid > 0 && WaitForExit(Pid, 0) < 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }

    // Starts the program and waits until its window shows.
    void Start(std::vector<std::string> arguments)
    {
        Pid = StartPlayerProcess(Program, Server.Display, Folder / "registry", Errors, std::move(arguments));
        ASSERT_GT(Pid, 0);
        bool seen = false;
        for (int i = 0; i < 200 && !seen; ++i) {
            seen = WindowTree(Server.Display).find("Qorva Player XP 3.5\"") != std::string::npos;
            if (!seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(seen) << WindowTree(Server.Display);
    }

    void ExpectSettingsWritten()
    {
        std::string settings = ReadFileBytes(Folder / "QorvaPlayer.ini").value_or("");
        EXPECT_NE(settings.find("RunCount=1\r\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("AudioVolume=100\r\n"), std::string::npos) << settings;
    }

    XvfbServer Server{"1024x768x24", XvfbServer::WithWindowManager};
    TempFolder Folder;
    std::string Errors = Folder / "stderr.txt";  // what the program printed there
    std::string Program = Folder / "QorvaPlayer";
    std::string Film = Folder / "clip.avi";
    pid_t Pid = -1;
};

TEST_F(QorvaPlayerXvfbTest, ExitSwitchEndsTheProgramAfterTheFilmQuietlyWithTheSettingsWritten)
{
    Start({"/X", Film});
    EXPECT_EQ(WaitForExit(Pid, 20000), 0);
    ExpectSettingsWritten();
    // Sound libraries without a device, Qt without a runtime folder and GStreamer's warnings
    // all have their say in the trace, not in the user's terminal.
    EXPECT_EQ(ReadFileBytes(Errors).value_or("?"), "");
}

TEST_F(QorvaPlayerXvfbTest, TerminationSignalEndsThePlayerLikeAnyExit)
{
    Start({Film});
    kill(Pid, SIGTERM);
    EXPECT_EQ(WaitForExit(Pid, 10000), 0);
    ExpectSettingsWritten();
}

// Every way of quitting ends the process, whether the playlist window is shown or
// not and whether one film or a playlist was opened: the playlist window only hides on a
// close, and that once kept the program alive with nothing left to end it.
TEST_F(QorvaPlayerXvfbTest, EveryWayOfQuittingEndsTheProgram)
{
    const std::string playlist = Folder.Write("films.m3u", "#EXTM3U\r\n" + Film + "\r\n" + Film + "\r\n");
    enum TWay { PanelExitButton, CtrlQ, AltF4, Sigterm };
    const char* const wayNames[] = {"the panel's exit button", "Ctrl+Q", "Alt+F4", "SIGTERM"};
    for (TWay way : {PanelExitButton, CtrlQ, AltF4, Sigterm})
        for (bool playlistShown : {true, false})
            for (bool m3u : {false, true}) {
                SCOPED_TRACE(std::string(wayNames[way]) + (playlistShown ? ", playlist shown" : ", playlist hidden") +
                             (m3u ? ", an M3U" : ", one film"));
                Folder.Write("QorvaPlayer.ini",
                             std::string("[Options]\r\nPlayListVisible=") + (playlistShown ? "1" : "0") + "\r\n");
                Pid = StartPlayerProcess(Program, Server.Display, Folder / "registry", Errors, {m3u ? playlist : Film});
                ASSERT_GT(Pid, 0);
                const std::string view = WaitForWindow(Server.Display, "^clip.avi - Qorva Player");
                ASSERT_FALSE(view.empty()) << WindowTree(Server.Display);
                const std::string panel = WaitForWindow(Server.Display, "^PlayerControl$");
                ASSERT_FALSE(panel.empty()) << WindowTree(Server.Display);
                if (playlistShown)
                    EXPECT_FALSE(WaitForWindow(Server.Display, "^Playlist$").empty());
                else
                    EXPECT_EQ(Drive(Server.Display, "xdotool search --onlyvisible --name '^Playlist$'"), "");
                switch (way) {
                case PanelExitButton: {
                    // The exit button of the built-in skin: 17 x 17 at 184, 26.
                    std::istringstream place(Drive(Server.Display, "xdotool getwindowgeometry --shell " + panel));
                    int x = 0, y = 0;
                    for (std::string line; std::getline(place, line);) {
                        if (line.rfind("X=", 0) == 0)
                            x = std::stoi(line.substr(2));
                        else if (line.rfind("Y=", 0) == 0)
                            y = std::stoi(line.substr(2));
                    }
                    Drive(Server.Display, "xdotool mousemove " + std::to_string(x + 192) + " " + std::to_string(y + 34) +
                                              " click 1");
                    break;
                }
                case CtrlQ:
                    Drive(Server.Display, "xdotool windowactivate --sync " + view + " key ctrl+q");
                    break;
                case AltF4:  // the window manager's key: it asks the window to close
                    Drive(Server.Display, "xdotool windowactivate --sync " + view + " key alt+F4");
                    break;
                case Sigterm:
                    kill(Pid, SIGTERM);
                    break;
                }
                // It ends, with its settings stored (the time it takes belongs to a benchmark: a
                // sanitizer's leak check at the exit takes seconds on a loaded machine).
                EXPECT_EQ(WaitForExit(Pid, 30000), 0);
                if (WaitForExit(Pid, 0) < 0) {
                    kill(Pid, SIGKILL);
                    waitpid(Pid, nullptr, 0);
                }
                Pid = -1;
            }
}

// A change reaches the disk while the player runs: a kill leaves it in the settings file. The
// window taking its place on the screen is such a change (the stored places start at -1).
TEST_F(QorvaPlayerXvfbTest, ChangedSettingSurvivesAKill)
{
    Start({Film});
    bool written = false;
    for (int i = 0; i < 100 && !written; ++i) {
        written = ReadFileBytes(Folder / "QorvaPlayer.ini").value_or("").find("PlayerViewPositionX=") != std::string::npos;
        if (!written)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(Pid, SIGKILL);
    WaitForExit(Pid, 5000);
    std::string settings = ReadFileBytes(Folder / "QorvaPlayer.ini").value_or("");
    EXPECT_NE(settings.find("PlayerViewPositionX="), std::string::npos) << settings;
    EXPECT_EQ(settings.find("PlayerViewPositionX=-1\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("AudioVolume=100\r\n"), std::string::npos) << settings;
}

} // namespace
