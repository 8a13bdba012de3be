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

std::string SharedDataFolder()
{
    // The build gives the way from the program folder (bin, or our folder under libexec) to
    // the data, so that a prefix moved as a whole (DESTDIR, a relocated tree) still works.
    for (const char* relative : {QORVA_DATA_FROM_BINDIR, QORVA_DATA_FROM_LIBEXECDIR}) {
        std::string folder = ExecutableFolder() + relative + "/";
        if (access(folder.c_str(), F_OK) == 0)
            return ExpandFileName(folder);
    }
    return {};
}

std::string ReadOnlyDataPath(const std::string& name)
{
    std::string beside = ExecutableFolder() + name;
    if (access(beside.c_str(), F_OK) == 0)
        return beside;
    std::string shared = SharedDataFolder();
    if (!shared.empty() && access((shared + name).c_str(), F_OK) == 0)
        return shared + name;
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
    // root may write to /usr/bin, but a packaged program keeps its settings out of it
    std::string folder = ExecutableFolder();
    if (!folder.empty() && access(folder.c_str(), W_OK) == 0 && SharedDataFolder().empty())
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
