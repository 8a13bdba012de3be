// Starts a copy of QorvaPlayer as a user would, on a given X display, with its registry and
// its desktop folders (the player registers its file types at start) in a test folder, and its
// standard error kept in a file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The child's process id (-1 when it could not be forked).
inline pid_t StartPlayerProcess(std::string program, const std::string& display, const std::string& registryFolder,
                                const std::string& errorsFile, std::vector<std::string> arguments)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QORVA_REGISTRY_DIR", registryFolder.c_str(), 1);
    const std::string testFolder = registryFolder.substr(0, registryFolder.rfind('/'));
    setenv("XDG_CONFIG_HOME", (testFolder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (testFolder + "/data").c_str(), 1);
    setenv("LSAN_OPTIONS", (std::string(getenv("LSAN_OPTIONS") ?: "") + ":print_suppressions=0").c_str(), 1);
    if (!freopen(errorsFile.c_str(), "w", stderr))
        _exit(127);
    std::vector<char*> argv{program.data()};
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}
