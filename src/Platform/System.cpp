// Where the running program is and where its files live.
#include "Platform/System.h"

#include "qlib/FileTools.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string ExecutablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ExecutableFolder()
{
    return ExtractFilePath(ExecutablePath());
}

std::string ReadOnlyDataPath(const std::string& name)
{
    std::string beside = ExecutableFolder() + name;
    std::string shared = ExecutableFolder() + "../share/qorvaplayer/" + name;
    if (access(beside.c_str(), F_OK) != 0 && access(shared.c_str(), F_OK) == 0)
        return ExpandFileName(shared);
    return beside;
}

std::string UserConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

std::string WritableFolder()
{
    std::string folder = ExecutableFolder();
    if (!folder.empty() && access(folder.c_str(), W_OK) == 0)
        return folder;
    folder = UserConfigFolder() + "/QorvaPlayer/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::string WritableFilePath(const std::string& name)
{
    return WritableFolder() + name;
}
