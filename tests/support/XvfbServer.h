// An Xvfb X server on a display number it chooses itself (-displayfd), for end-to-end tests
// of the windowed programs; stopped when the object goes.
#pragma once

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "1024x768x24")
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
    }
    ~XvfbServer()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        if (ReadEnd >= 0)
            close(ReadEnd);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string Display;  // ":12", empty when the server did not start
    pid_t Pid = -1;

private:
    int ReadEnd = -1;
};
