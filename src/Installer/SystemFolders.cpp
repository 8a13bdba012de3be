/*
 * Computes the values of the installer's system variables on a Linux desktop and hands them to
 * TSetupConfig through SetVariable. Folder choices follow the XDG environment variables with
 * home-relative fallbacks, and machineWide picks /opt and /usr/local/share instead of the per-user
 * ~/.local folders. Each call of SetSystemVariables makes a private temporary folder with mkdtemp
 * and guards it with a flock on a lock file inside it; folders of dead runs are swept first. The
 * remaining helpers hash an install path, list the mapped folders, reject folders that contain
 * home and place the per-installation state folder under that same hash.
 */
#include "Installer/SystemFolders.h"

#include "Installer/SetupConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A variable that is unset and one set to the empty string both give fallback.
std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string Home()
{
    return Env("HOME", "/tmp");
}

std::string DataHome()
{
    return Env("XDG_DATA_HOME", Home() + "/.local/share");
}

// Uses the first XDG_DESKTOP_DIR line of user-dirs.dirs; if the file is missing or has no such
// line, it falls back to the environment variable, then to ~/Desktop.
std::string DesktopFolder()
{
    // user-dirs.dirs names it as XDG_DESKTOP_DIR="$HOME/..."
    std::ifstream dirs(Env("XDG_CONFIG_HOME", Home() + "/.config") + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0)
            continue;
        // 16 is the length of "XDG_DESKTOP_DIR=". Quotes are stripped and a leading $HOME is
        // replaced, so "$HOME/Desktop" with HOME=/home/u becomes "/home/u/Desktop". Any other
        // variable in the value stays literal.
        std::string value = line.substr(16);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        if (value.rfind("$HOME", 0) == 0)
            value = Home() + value.substr(5);
        return value;
    }
    return Env("XDG_DESKTOP_DIR", Home() + "/Desktop");
}

// Returns the first NAME= value of /etc/os-release with its quotes removed, or "Linux" when the
// file or the line is missing.
std::string OsName()
{
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);)
        if (line.rfind("NAME=", 0) == 0) {
            std::string value = line.substr(5);
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            return value;
        }
    return "Linux";
}

// A run holds a lock on its temporary folder while it lives; a folder nobody holds is what a
// killed run left (one without its lock file only once it is a minute old: it may be in the
// making).
void RemoveAbandonedTemporaries(const std::string& folder)
{
    std::error_code error;
    // With the error_code constructor, a folder that cannot be read ends the loop at once instead
    // of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info;
        // Only this effective user's real directories qualify, named as the setup prefix plus the
        // six characters mkdtemp fills in (12 + 6 = 18). lstat keeps a symbolic link from being
        // followed into another folder.
        if (name.size() != 18 || name.rfind("qorva-setup-", 0) != 0 || ::lstat(entry.path().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        int lock = ::open((entry.path() / "lock").c_str(), O_RDONLY | O_CLOEXEC);
        // A live run keeps its own exclusive lock, so a failed non-blocking flock means the folder
        // is held. Getting the lock here means nobody holds it, and closing releases it again.
        // Without a lock file, an mtime under 60 seconds counts as held.
        bool held = lock >= 0 ? ::flock(lock, LOCK_EX | LOCK_NB) != 0 : std::time(nullptr) - info.st_mtime < 60;
        if (lock >= 0)
            ::close(lock);
        if (!held)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// Makes this run's own folder under TMPDIR or /tmp after the sweep. If mkdtemp fails, the shared
// folder itself is returned.
std::string PrivateTemporary()
{
    const std::string folder = Env("TMPDIR", "/tmp");
    RemoveAbandonedTemporaries(folder);
    std::string pattern = folder + "/qorva-setup-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return folder;
    // held until the process ends, however it ends
    int lock = ::open((pattern + "/lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The descriptor is never closed, so the kernel drops the lock only when the process exits. A
    // later run's sweep tests exactly that.
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    return pattern;
}

} // namespace

void SetSystemVariables(TSetupConfig& config, const std::string& setupFile, const std::string& paramStr,
                        bool machineWide)
{
    const bool root = machineWide;
    config.MachineWide = machineWide;
    // Keeps the folder of setupFile up to its last '/'. A name without '/' makes rfind return
    // npos, so the whole name is kept.
    std::string folder = setupFile.substr(0, setupFile.rfind('/'));
    std::string programFiles = root ? "/opt" : Home() + "/.local/opt";
    std::string applications = root ? "/usr/local/share/applications" : DataHome() + "/applications";
    std::string fonts = root ? "/usr/local/share/fonts" : DataHome() + "/fonts";
    std::string icons = root ? "/usr/local/share/icons" : DataHome() + "/icons";
    // Folders this system does not have map to one inside the install folder.
    std::string inside = "%InstallPath%\\system";
    char date[32];
    std::time_t now = std::time(nullptr);
    // The date is written in the current locale's "%x" format.
    std::strftime(date, sizeof date, "%x", std::localtime(&now));
    // "%InstallPath%\system" stays unexpanded here and resolves to whatever InstallPath holds when
    // it is expanded later. BootDrive, QuickLaunch, GAC and LangID are empty, OSPlatform is always
    // "NT", and Desktop and CommonDesktop both get the user's desktop.
    const std::pair<const char*, std::string> values[] = {
        {"SourcePath", folder}, {"ParamStr", paramStr}, {"Presetup", "Presetup"},
        {"Temporary", PrivateTemporary()}, {"BootDrive", ""}, {"Windows", inside}, {"System", inside},
        {"Fonts", fonts}, {"Icons", icons}, {"SendTo", inside}, {"Templates", Env("XDG_TEMPLATES_DIR", Home() + "/Templates")},
        {"ProgramFiles", programFiles}, {"CommonFiles", programFiles}, {"Desktop", DesktopFolder()},
        {"ProgramsMenu", applications}, {"StartMenu", applications}, {"StartupMenu", inside},
        {"CommonDesktop", DesktopFolder()}, {"CommonProgramsMenu", applications}, {"CommonStartupMenu", inside},
        {"ApplicationData", Env("XDG_CONFIG_HOME", Home() + "/.config")}, {"QuickLaunch", ""}, {"GAC", ""},
        {"Date", date}, {"LangID", ""}, {"OSPlatform", "NT"}, {"OSVersion", OsName()},
        {"SetupFileName", setupFile}};
    for (const auto& [name, value] : values)
        config.SetVariable(name, value);
    // Hashed on demand: InstallPath changes with the wizard and --dir.
    config.SetVariable("AppPathHash", "");
}

std::string AppPathHash(const std::string& installPath)
{
    std::string path = installPath;
    // Lower-casing is byte-wise through tolower, so "/Opt/App/" and "/opt/app" hash alike. Only
    // one trailing '/' or '\' is dropped, so "/opt/app//" still differs.
    for (char& c : path)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(path.data()), path.size(), digest);
    std::string hex;
    // Each digest byte becomes two hex digits, high nibble first (0xA5 gives "a5"), so 20 bytes
    // give 40 characters.
    for (unsigned char byte : digest) {
        const char* digits = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::vector<std::string> MappedFolders(const TSetupConfig& config)
{
    std::vector<std::string> folders;
    // Each variable is expanded and added in list order; one that expands to empty adds nothing.
    for (const char* name : {"Temporary", "Fonts", "Icons", "Desktop", "ProgramsMenu", "StartMenu", "CommonDesktop",
                             "CommonProgramsMenu", "ApplicationData"})
        if (std::string value = config.ExpandVariables(config.Variable(name)); !value.empty())
            folders.push_back(value);
    return folders;
}

bool HoldsHome(const std::string& folder)
{
    // Both paths are normalised lexically, without resolving links, and trailing slashes are
    // trimmed. With HOME=/home/u: "/", "/home" and "/home/u" hold home, while "/home/u/app" and
    // "/ho" do not.
    std::string home = std::filesystem::path(Home()).lexically_normal().string();
    std::string path = std::filesystem::path(folder).lexically_normal().string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" || path == home || home.rfind(path + "/", 0) == 0;
}

std::string InstallStateFolder(const std::string& installPath)
{
    // Only builds the path. The hash is taken over installPath exactly as passed.
    return Env("XDG_STATE_HOME", Home() + "/.local/state") + "/qorva-setup/" + AppPathHash(installPath);
}
