// An Xvfb X server on a display number it chooses itself (-displayfd), for end-to-end tests
// of the windowed programs, optionally with a window manager; stopped when the object goes.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class XvfbServer {
public:
    // WithWindowManager runs openbox on the display, as on a user's desktop: the window manager
    // places, frames, stacks and moves the windows after they are shown, and has four desktops.
    enum TDesktop { Bare, WithWindowManager };

    explicit XvfbServer(const std::string& screen = "1024x768x24", TDesktop desktop = Bare)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The display number and a line end arrive once the server accepts clients.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ReadEnd = fds[0];  // kept open: Xvfb fails when its write meets a closed pipe
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            Display = ":" + number;
        if (desktop == WithWindowManager && !Display.empty() && !StartWindowManager())
            Display.clear();
    }
    ~XvfbServer()
    {
        for (pid_t pid : {WindowManagerPid, Pid})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        if (ReadEnd >= 0)
            close(ReadEnd);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string Display;  // ":12", empty when the server (or its window manager) did not start
    pid_t Pid = -1;

private:
    int ReadEnd = -1;
    pid_t WindowManagerPid = -1;

    void LaunchWindowManager()
    {
        WindowManagerPid = fork();
        if (WindowManagerPid == 0) {
            setenv("DISPLAY", Display.c_str(), 1);
            // Its notes on menus and themes are no test's concern.
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(127);
            execlp("openbox", "openbox", "--sm-disable", (char*)nullptr);
            _exit(127);
        }
    }

    // Ready once it has announced itself on the root window. On a busy machine that can take
    // a while, and a window manager that gave up at start is started again.
    bool StartWindowManager()
    {
        LaunchWindowManager();
        std::string query = "xprop -display " + Display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        int launches = 1;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
             std::chrono::steady_clock::now() < deadline;) {
            std::string answer;
            if (FILE* pipe = popen(query.c_str(), "r")) {
                char buffer[256];
                while (fgets(buffer, sizeof buffer, pipe))
                    answer += buffer;
                pclose(pipe);
            }
            if (answer.find("window id") != std::string::npos)
                return true;
            if (WindowManagerPid > 0 && waitpid(WindowManagerPid, nullptr, WNOHANG) == WindowManagerPid) {
                WindowManagerPid = -1;
                if (launches++ == 3)
                    return false;
                LaunchWindowManager();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};
