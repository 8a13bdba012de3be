// QorvaPlayer as a user starts it, on a real X server: "QorvaPlayer /X film" shows its window,
// plays the film, exits by itself at the end and leaves its settings file written.
#include "qlib/FileTools.h"
#include "support/MediaClips.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

std::string WindowTree(const std::string& display)
{
    std::string text;
    std::string command = "DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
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

TEST(QorvaPlayerXvfbTest, ExitSwitchEndsTheProgramAfterTheFilmWithTheSettingsWritten)
{
    ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    XvfbServer server;
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";

    // A portable copy of the program keeps its settings file beside itself.
    TempFolder folder;
    std::string program = folder / "QorvaPlayer";
    std::filesystem::copy_file(std::string(QORVA_BIN_DIR) + "/QorvaPlayer", program);
    std::string film = folder / "clip.avi";
    std::filesystem::copy_file(Clips().VideoAvi, film);

    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server.Display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QORVA_REGISTRY_DIR", (folder / "registry").c_str(), 1);
        execl(program.c_str(), program.c_str(), "/X", film.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = WindowTree(server.Display).find("\"Qorva Player XP 3.5\"") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen) << WindowTree(server.Display);

    int status = WaitForExit(pid, 20000);
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
    std::string settings = ReadFileBytes(folder / "QorvaPlayer.ini").value_or("");
    EXPECT_NE(settings.find("RunCount=1\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("AudioVolume=100\r\n"), std::string::npos) << settings;
}

} // namespace
