// A session bus of the test's own: a dbus-daemon started for it, made the process's session
// bus, and stopped at the end.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class PrivateSessionBus {
public:
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; Started() tells whether it ran.
    PrivateSessionBus()
    {
        // The address is read back from the daemon, then its pid.
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!daemon)
            return;
        char line[512] = {};
        if (fgets(line, sizeof line, daemon))
            Address = std::string(line, strcspn(line, "\n"));
        if (fgets(line, sizeof line, daemon))
            Pid = atoi(line);
        pclose(daemon);
        if (Started())
            setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    }
    ~PrivateSessionBus()
    {
        if (Pid > 0)
            kill(Pid, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Started() const { return Pid > 0 && !Address.empty(); }

    std::string Address;
    int Pid = 0;
};
