// Installing for real: the built QorvaPlayerSetup and small test installers run silently into
// throw-away homes; uninstalling, rollbacks after real failures and kills at random moments.
#include "Installer/Package.h"
#include "Platform/Registry.h"
#include "support/RunProgram.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string Bin = QORVA_BIN_DIR;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// A home of its own: the XDG folders inside it, the temporary folder beside it.
struct TestHome {
    TempFolder Root;
    std::string Home = Root / "home";
    std::string Tmp = Root / "tmp";
    TestHome()
    {
        // The XDG state folder is the user's; a run killed as it makes its journal folder
        // in there could not tell whether it had made the state folder itself.
        fs::create_directories(Home + "/.local/state");
        fs::create_directories(Tmp);
    }
    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", Home},
                {"QORVA_REGISTRY_DIR", RegistryFolder()},
                {"XDG_DATA_HOME", Home + "/.local/share"},
                {"XDG_CONFIG_HOME", Home + "/.config"},
                {"XDG_STATE_HOME", Home + "/.local/state"},
                {"TMPDIR", Tmp},
                {"LANG", "C"}};
    }
    std::string Shell() const
    {
        std::string text;
        for (const auto& [name, value] : Environment())
            text += name + "=" + ShellQuote(value) + " ";
        return text;
    }
    // Runs a shell command line with this home's environment; the exit code.
    int Run(const std::string& command, std::string* output = nullptr) const
    {
        std::string text = CommandOutput("export " + Shell() + "; " + command + " 2>&1; echo \"#exit $?\"");
        size_t mark = text.rfind("#exit ");
        if (output)
            *output = text.substr(0, mark);
        return mark == std::string::npos ? -1 : std::atoi(text.c_str() + mark + 6);
    }
    // Every hive, the machine's too, lies in the home: the player registers file types in the
    // machine's classes when it runs as root.
    std::string RegistryFolder() const { return Home + "/.config/qorva/registry"; }
    // Everything under the home but the registry hives (shared files that outlive any one
    // program, in $XDG_CONFIG_HOME/qorva) and the sound server's client folder (made by the
    // sound library for any program that plays): path -> type, mode and contents.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> state;
        for (auto it = fs::recursive_directory_iterator(Home); it != fs::recursive_directory_iterator(); ++it) {
            std::string relative = fs::relative(it->path(), Home).string();
            if (relative.find(".config/qorva") == 0 || relative.find(".config/pulse") == 0) {
                it.disable_recursion_pending();
                continue;
            }
            struct stat info;
            lstat(it->path().c_str(), &info);
            std::string kind = S_ISDIR(info.st_mode) ? "dir" : S_ISLNK(info.st_mode) ? "link" : "file";
            state[relative] = kind + " " + std::to_string(info.st_mode & 07777) +
                              (kind == "file" ? " " + Read(it->path()) : std::string());
        }
        return state;
    }
    void SetRegistry(const std::string& key, const std::string& name, const std::string& value) const
    {
        setenv("QORVA_REGISTRY_DIR", RegistryFolder().c_str(), 1);
        TRegistry registry(HKEY_CURRENT_USER);
        if (registry.OpenKey(key, true))
            registry.WriteString(name, value);
        unsetenv("QORVA_REGISTRY_DIR");
    }
    // A registry value of this home's current-user hive; "" when absent.
    std::string Registry(const std::string& key, const std::string& name) const
    {
        setenv("QORVA_REGISTRY_DIR", RegistryFolder().c_str(), 1);
        TRegistry registry(HKEY_CURRENT_USER);
        std::string value = registry.OpenKeyReadOnly(key) ? registry.ReadString(name) : "";
        unsetenv("QORVA_REGISTRY_DIR");
        return value;
    }
};

std::string Quote(const std::string& text)
{
    return ShellQuote(text);
}

// A small installer built with qipbuild: a script, two texts, a big incompressible file and
// the uninstaller; extra operations go into its only component.
std::string BuildInstaller(const TempFolder& folder, const std::string& operations = "",
                           const std::string& textTarget = "%InstallPath%\\data\\a.txt",
                           const std::string& variables = "")
{
    fs::create_directories(folder / "files/bin");
    fs::create_directories(folder / "files/data");
    folder.Write("files/bin/tool", "#!/bin/sh\necho tool\n");
    folder.Write("files/data/a.txt", "installed a");
    folder.Write("files/data/b.txt", "installed b");
    std::mt19937 random(7);
    std::string big(3 << 20, '\0');
    for (char& c : big)
        c = char(random());
    folder.Write("files/data/big.bin", big);
    fs::copy_file(Bin + "/Uninstall", folder / "files/Uninstall", fs::copy_options::overwrite_existing);
    folder.Write("Test.xml",
                 "<qiproject version=\"1.0\"><features><feature id=\"f\"><components><component id=\"c\"/>"
                 "</components></feature></features><installtypes><installtype id=\"t\"><features>"
                 "<feature id=\"f\"/></features></installtype></installtypes><packages>"
                 "<package filename=\"TestSetup\" main=\"1\"><components><component id=\"c\"><files>"
                 "<file src=\"bin\\tool\" dst=\"%InstallPath%\\bin\\tool\" flags=\"dont_ask\"/>"
                 "<file src=\"data\\a.txt\" dst=\"" + textTarget + "\" flags=\"dont_ask\"/>"
                 "<file src=\"data\\b.txt\" dst=\"%InstallPath%\\data\\b.txt\" flags=\"dont_ask\"/>"
                 "<file src=\"data\\big.bin\" dst=\"%InstallPath%\\data\\big.bin\" flags=\"dont_ask\"/>"
                 "</files><registry><reg key=\"HKCU\\Software\\QorvaTest\" param=\"Path\" value=\"%InstallPath%\"/>"
                 "</registry><inifiles><ini file=\"%InstallPath%\\data\\test.ini\" section=\"S\" param=\"K\" value=\"V\"/>"
                 "</inifiles><shortcuts><shortcut name=\"%AppFolder%\\Tool\" cmdline=\"%InstallPath%\\bin\\tool\"/>"
                 "</shortcuts>" + operations + "</component></components></package></packages><variables>"
                 "<var name=\"AppName\" value=\"Test App\"/><var name=\"ProgramGroup\" value=\"Test\"/>"
                 "<var name=\"CompressionLevel\" value=\"1\"/>" + variables + "</variables></qiproject>");
    auto result = RunProgram("qipbuild", {folder / "Test.xml", folder / "files", Bin + "/Setup", folder / "TestSetup"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return folder / "TestSetup";
}

// The state a failed or interrupted run must come back to: a user's earlier copy of a file the
// installer replaces, a user's own file, and a registry value the installer replaces.
void PrepareEarlierState(const TestHome& home, const std::string& installFolder)
{
    fs::create_directories(installFolder + "/data");
    std::ofstream(installFolder + "/data/a.txt") << "the user's original";
    std::ofstream(installFolder + "/notes.txt") << "the user's notes";
    fs::permissions(installFolder + "/notes.txt", fs::perms(0600));
    home.SetRegistry("\\Software\\QorvaTest", "Path", "the user's value");
}

// Makes a folder refuse new files and renames, also for root (which write permissions do not
// stop): immutable for root, without write permission for others. False when this file
// system cannot do it.
bool MakeReadOnly(const std::string& folder)
{
    if (geteuid() != 0)
        return ::chmod(folder.c_str(), 0555) == 0;
    return std::system(("chattr +i " + ShellQuote(folder) + " 2>/dev/null").c_str()) == 0;
}

void MakeWritable(const std::string& folder)
{
    if (geteuid() != 0)
        ::chmod(folder.c_str(), 0755);
    else
        std::system(("chattr -i " + ShellQuote(folder) + " 2>/dev/null").c_str());
}

} // namespace

TEST(Install, QorvaPlayerSetupInstallsAndUninstallsWithoutTrace)
{
    TestHome home;
    // the user's own player opens AVI files before ours comes
    fs::create_directories(home.Home + "/.local/share/applications");
    fs::create_directories(home.Home + "/.config");
    std::ofstream(home.Home + "/.local/share/applications/userplayer.desktop")
        << "[Desktop Entry]\nType=Application\nName=User Player\nExec=true %f\nMimeType=video/x-msvideo;\n";
    std::ofstream(home.Home + "/.config/mimeapps.list") << "[Default Applications]\nvideo/x-msvideo=userplayer.desktop;\n";
    std::string output;
    ASSERT_EQ(home.Run("xdg-mime query default video/x-msvideo", &output), 0) << output;
    ASSERT_EQ(output, "userplayer.desktop\n");
    auto before = home.Snapshot();
    ASSERT_EQ(home.Run(Quote(Bin + "/QorvaPlayerSetup") + " --silent --user", &output), 0) << output;
    EXPECT_NE(output.find("RI.Execute: end. Result: True"), std::string::npos) << output;

    const std::string folder = home.Home + "/.local/opt/Qorva Player";
    struct Expected {
        const char* Name;
        unsigned Mode;
    } files[] = {{"QorvaPlayer", 0755}, {"qorva", 0755}, {"qorva-media", 0755}, {"QorvaPlayer.lng", 0644},
                 {"QorvaPlayer.html", 0644}, {"Skins/Daylight/Skin.qps", 0644}, {"Skins/Daylight/play.bmp", 0644},
                 {"demo/QorvaDemo.srt", 0644}, {"icons/qorva-player.svg", 0644}};
    for (const auto& file : files) {
        std::string path = folder + "/" + file.Name;
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(Read(path), Read(Bin + "/" + file.Name)) << path;
        EXPECT_EQ(unsigned(fs::status(path).permissions()) & 0777, file.Mode) << path;
    }
    EXPECT_EQ(unsigned(fs::status(folder + "/Uninstall").permissions()) & 0777, 0755u);

    // the menu's entries at the top of the applications folder, in the desktop's categories and
    // languages, with the icon from the theme the installation put it in
    const std::string menu = home.Home + "/.local/share/applications/qorvaplayer.desktop";
    const std::string desktop = home.Home + "/Desktop/qorvaplayer.desktop";
    const std::string uninstallLink = home.Home + "/.local/share/applications/qorvaplayer-uninstall.desktop";
    for (const auto& entry : {menu, desktop, uninstallLink}) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
        EXPECT_EQ(home.Run("desktop-file-validate " + Quote(entry), &output), 0) << entry << "\n" << output;
        EXPECT_EQ(output, "") << entry;
    }
    std::string entry = Read(menu);
    for (const std::string& line : std::vector<std::string>
         {"Name=Qorva Player", "Name[pl]=Qorva Player", "Exec=\"" + folder + "/QorvaPlayer\" %F", "Icon=qorvaplayer",
          "Comment=A film player with subtitles", "Comment[pl]=Odtwarzacz filmów z napisami",
          "Categories=AudioVideo;Video;Player;"})
        EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line << "\n" << entry;
    EXPECT_NE(entry.find("\nMimeType=video/mpeg;video/x-msvideo;"), std::string::npos) << entry;
    std::string uninstallEntry = Read(uninstallLink);
    for (const std::string& line : std::vector<std::string>{"Name=Uninstall Qorva Player", "Name[pl]=Deinstalacja Qorva Player",
                                   "Exec=\"" + folder + "/Uninstall\"", "Categories=Settings;"})
        EXPECT_NE(uninstallEntry.find("\n" + line + "\n"), std::string::npos) << line << "\n" << uninstallEntry;
    for (const char* icon : {"16x16/apps/qorvaplayer.png", "48x48/apps/qorvaplayer.png", "256x256/apps/qorvaplayer.png",
                             "scalable/apps/qorvaplayer.svg"})
        EXPECT_EQ(Read(home.Home + "/.local/share/icons/hicolor/" + icon), Read(Bin + "/icons/hicolor/" + icon)) << icon;

    // the installed companion starts from the install folder, the player from the menu entry's
    // Exec line (still running when stopped after 8 s)
    EXPECT_EQ(home.Run("cd " + Quote(folder) + " && ./qorva --help", &output), 0) << output;
    size_t exec = entry.find("Exec=") + 5;
    std::string command = entry.substr(exec, entry.find(" %F\n", exec) - exec);  // started without files
    for (size_t at = 0; (at = command.find("\\\\", at)) != std::string::npos; ++at)
        command.erase(at, 1);  // the entry's own escaping of backslashes
    EXPECT_EQ(home.Run("cd " + Quote(folder) + " && XDG_CACHE_HOME=" + Quote(home.Tmp) + " QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 timeout -s TERM 8 " +
                           command + " </dev/null",
                       &output),
              124)
        << command << "\n" << output;
    home.Run("xdg-mime query default video/x-msvideo", &output);
    EXPECT_EQ(output, "userplayer.desktop\n") << "the first start asks before it takes a file type";

    EXPECT_EQ(home.Registry("\\Software\\Qorva\\Qorva Player", "InstallPath"), folder);
    EXPECT_EQ(home.Registry("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qorva Player", "UninstallString"),
              folder + "/Uninstall");
    EXPECT_NE(Read(folder + "/QorvaPlayer.ini").find("InstallPath=" + folder), std::string::npos);

    std::ofstream(folder + "/Skins/Daylight/mine.bmp") << "a user's own skin picture";
    ASSERT_EQ(home.Run(Quote(folder + "/Uninstall") + " --yes", &output), 0) << output;

    auto after = home.Snapshot();
    std::map<std::string, std::string> expected = before;
    // the folders that still hold the user's picture stay, and the settings the player saved
    // into the file the installer made (the installer's own entry taken out of it); nothing else
    for (std::string kept : {".local/opt", ".local/opt/Qorva Player", ".local/opt/Qorva Player/Skins",
                             ".local/opt/Qorva Player/Skins/Daylight"})
        expected[kept] = "dir 493";
    expected[".local/opt/Qorva Player/Skins/Daylight/mine.bmp"] = "file 420 a user's own skin picture";
    const std::string settings = ".local/opt/Qorva Player/QorvaPlayer.ini";
    EXPECT_NE(after[settings].find("[Options]"), std::string::npos);
    EXPECT_EQ(after[settings].find("[Setup]"), std::string::npos);
    EXPECT_NE(output.find("Kept " + home.Home + "/" + settings + ": it changed after the installation"), std::string::npos)
        << output;
    after.erase(settings);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(home.Run("xdg-mime query default video/x-msvideo", &output), 0);
    EXPECT_EQ(output, "userplayer.desktop\n");
    // none of the registry keys of the installer or the player stay, in any hive,
    // and no hive is left with nothing but its header
    for (const auto& hive : fs::directory_iterator(home.RegistryFolder()))
        if (hive.path().extension() == ".reg") {
            EXPECT_NE(Read(hive.path()).find("\n["), std::string::npos) << hive.path();
            for (const char* key : {"\\Qorva\\Qorva Player]", "\\Qorva\\Player]", "\\Uninstall\\Qorva Player]", "QorvaPlayer.media"})
                EXPECT_EQ(Read(hive.path()).find(key), std::string::npos) << hive.path() << "\n" << Read(hive.path());
        }
}

// The uninstaller runs it also when the player never started: then it must change nothing.
TEST(Install, RemovingAssociationsThatWereNeverMadeChangesNothing)
{
    TestHome home;
    fs::create_directories(home.Home + "/.local/share/applications");
    fs::create_directories(home.Home + "/.config");  // where the registry's hives are
    std::ofstream(home.Home + "/.local/share/applications/userplayer.desktop")
        << "[Desktop Entry]\nType=Application\nName=User Player\nExec=true %f\nMimeType=video/x-msvideo;\n";
    auto before = home.Snapshot();
    std::string output;
    EXPECT_EQ(home.Run(Quote(Bin + "/qorva") + " associations remove", &output), 0) << output;
    EXPECT_EQ(home.Snapshot(), before);
}

TEST(Install, UninstallerWithoutLogEndsSilently)
{
    TestHome home;
    std::string output;
    EXPECT_EQ(home.Run(Quote(Bin + "/Uninstall") + " </dev/null", &output), 0);
    EXPECT_EQ(output, "");
}

// Each failure happens after files were written; the rollback must put back exactly what was
// there, the user's replaced original included.
TEST(Install, FailedInstallationsRollBackExactly)
{
    TempFolder build;
    struct Case {
        const char* Name;
        std::string Operations;
        std::string Limit;  // shell commands before the installer
        std::string TextTarget = "%InstallPath%\\data\\a.txt";
        std::function<void(const std::string& installFolder)> Prepare = [](const std::string&) {};
        const char* ReadOnlyFolder = nullptr;  // in the install folder, after the files before it were written
        bool SmallDisk = false;                // the install folder on a disk too small for the files
        const char* Reason = "";               // the system's, as the failure line gives it
    } cases[] = {
        {"a program that exits 1", "<runapps><runapp cmdline=\"/bin/sh\" arg=\"-c &quot;exit 1&quot;\"/></runapps>", ""},
        {"a file size limit", "", "ulimit -f 1024;", "%InstallPath%\\data\\a.txt", [](const std::string&) {}, nullptr, false,
         ": File too large"},
        {"a target outside the install folder", "", "", "%InstallPath%\\..\\escaped.txt"},
        {"a line break in a target", "", "", "%InstallPath%\\data\\a&#10;b.txt"},
        {"a symbolic link on the way", "", "", "%InstallPath%\\data\\a.txt",
         [](const std::string& folder) {
             fs::create_directories(folder + "/../elsewhere");
             fs::create_symlink("../elsewhere", folder + "/bin");
         }},
        {"a read-only target folder", "", "", "%InstallPath%\\data\\a.txt", [](const std::string&) {}, "data", false,
         ": Permission denied"},
        {"a disk that fills during the copy", "", "", "%InstallPath%\\data\\a.txt", [](const std::string&) {}, nullptr, true,
         ": No space left on device"},
        {"a file where a folder is needed", "", "", "%InstallPath%\\data\\a.txt",
         [](const std::string& folder) { std::ofstream(folder + "/bin") << "the user's file"; }, nullptr, false,
         ": a file stands where a folder is needed"},
    };
    for (const auto& c : cases) {
        TestHome home;
        std::string setup = BuildInstaller(build, c.Operations, c.TextTarget);
        const std::string folder = home.Home + "/App";
        UnmountAtEnd unmount;
        if (c.SmallDisk) {
            // room for the uninstaller and the small files, not for the 3 MB one
            if (!MountSmallDisk(folder, fs::file_size(Bin + "/Uninstall") + (512 << 10))) {
                std::printf("skipped \"%s\": no file system can be mounted here\n", c.Name);
                continue;
            }
            unmount.Folder = folder;
        }
        PrepareEarlierState(home, folder);
        c.Prepare(folder);
        struct Writable {
            std::string Folder;
            ~Writable() { if (!Folder.empty()) MakeWritable(Folder); }
        } writable;
        if (c.ReadOnlyFolder) {
            if (!MakeReadOnly(folder + "/" + c.ReadOnlyFolder)) {
                std::printf("skipped \"%s\": this file system keeps no folder from root\n", c.Name);
                continue;
            }
            writable.Folder = folder + "/" + c.ReadOnlyFolder;
        }
        auto before = home.Snapshot();
        std::string output;
        EXPECT_EQ(home.Run(c.Limit + Quote(setup) + " --silent --user --dir " + Quote(folder), &output), 1)
            << c.Name << "\n" << output;
        EXPECT_NE(output.find("rolled back"), std::string::npos) << c.Name << "\n" << output;
        EXPECT_EQ(output.find("rolled back in part"), std::string::npos) << c.Name << "\n" << output;
        if (*c.Reason) {
            EXPECT_NE(output.find(std::string(" failed") + c.Reason + "\n"), std::string::npos) << c.Name << "\n" << output;
        }
        if (c.SmallDisk) {  // the copy failed where the disk was full
            EXPECT_NE(output.find("error: Adding file \"" + folder + "/data/big.bin\" failed: No space left on device"),
                      std::string::npos)
                << output;
        }
        EXPECT_EQ(home.Snapshot(), before) << c.Name << "\n" << output;
        EXPECT_EQ(home.Registry("\\Software\\QorvaTest", "Path"), "the user's value") << c.Name;
    }
}

TEST(Install, KilledInstallationIsUndoneExactly)
{
    TempFolder build;
    std::string setup = BuildInstaller(build);
    std::mt19937 random(2024);
    int killed = 0;
    for (int round = 0; round < 8; ++round) {
        TestHome home;
        const std::string folder = home.Home + "/App";
        PrepareEarlierState(home, folder);
        auto before = home.Snapshot();
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.push_back(*variable);
        for (const auto& [name, value] : home.Environment())
            environment.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = {setup, "--silent", "--user", "--dir", folder};
        for (auto& text : arguments)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, setup.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status))
            continue;  // it finished first: nothing was interrupted
        std::string output;
        EXPECT_EQ(home.Run(Quote(setup) + " --silent --user --undo-interrupted --dir " + Quote(folder), &output), 0)
            << output;
        std::string log;
        if (output.find("no interrupted installation") != std::string::npos && ReadLogFrame(folder + "/Uninstall", log))
            continue;  // killed on its way out, after the installation was complete
        ++killed;
        EXPECT_EQ(home.Snapshot(), before) << "round " << round << "\n" << output;
        EXPECT_TRUE(fs::is_empty(home.Tmp)) << "round " << round;
        EXPECT_EQ(home.Registry("\\Software\\QorvaTest", "Path"), "the user's value");
    }
    EXPECT_GT(killed, 0);
}

namespace {

// A file or folder (a name ending in "/") of the user's, relative to the home.
struct UserFile {
    std::string Path;
    std::string Contents;
};

void MakeUserFiles(const TestHome& home, const std::vector<UserFile>& files)
{
    for (const auto& file : files) {
        fs::path path = fs::path(home.Home) / file.Path;
        if (file.Path.back() == '/') {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.Contents;
    }
}

// The snapshot of a home whose user added files later: those and every folder holding them.
std::map<std::string, std::string> WithUserFiles(std::map<std::string, std::string> state, const std::vector<UserFile>& files)
{
    for (const auto& file : files) {
        fs::path path = fs::path(file.Path).lexically_normal();
        if (file.Path.back() == '/')
            path = path.parent_path();
        else
            state[path.string()] = "file 420 " + file.Contents;
        for (fs::path folder = file.Path.back() == '/' ? path : path.parent_path(); !folder.empty(); folder = folder.parent_path())
            state.emplace(folder.string(), "dir 493");
    }
    return state;
}

struct UserValue {
    std::string Key, Name, Value;
};

} // namespace

// The uninstaller takes exactly what the installations put there: a user's files (empty or
// not, there before or made after) and registry values in the install folder, beside the
// menu entries, in the folders the installer made and under its registry keys all stay as
// they were; a user's file of a name the installer also uses is neither replaced nor deleted,
// and an INI file of the user's comes back byte for byte.
TEST(Install, UninstallLeavesEveryFileAndValueOfTheUsers)
{
    const std::vector<UserFile> homeFiles = {{".ssh/known_hosts", ""}, {".hushlogin", ""},
                                             {"Documents/thesis/chapter3.tex", ""}, {"Documents/notes.txt", "notes"}};
    const std::vector<UserFile> laterFiles = {{"Desktop/todo.txt", ""},
                                              {"Desktop/project/__init__.py", ""},
                                              {"Desktop/list.txt", "milk"},
                                              {".local/share/otherapp/first-run-done", ""},
                                              {".local/share/applications/mine/", ""},
                                              {".local/share/applications/Qorva Player/other.desktop", ""},
                                              {".local/share/icons/hicolor/48x48/apps/mine.png", "a picture"}};
    const std::vector<UserValue> valuesBefore = {{"\\Software\\Qorva\\Qorva Player", "InstallPath", "the user's path"},
                                                 {"\\Software\\OtherBefore", "Value", "x"}};
    const std::vector<UserValue> valuesAfter = {{"\\Software\\OtherApp", "Value", "written later"},
                                                {"\\Software\\Qorva\\Qorva Player", "UserChoice", "1"}};
    struct Case {
        const char* Name;
        std::string Dir;  // under the home; empty: the project's folder
        std::vector<UserFile> Before, After;
        int Installs = 1;
        std::vector<UserValue> ValuesBefore = {};
    } cases[] = {
        {"a fresh home", "", homeFiles, laterFiles},
        {"installed twice", "", homeFiles, laterFiles, 2},
        {"a folder of the user's",
         "Apps",
         {{"Apps/mytool/__init__.py", ""},
          {"Apps/mytool/.git/refs/stash", ""},
          {"Apps/other/.keep", ""},
          {"Apps/QorvaPlayer.html", "the user's own page"},
          {"Apps/QorvaPlayer.ini", "[Player]\nVolume=5\n"}},
         {{"Apps/mytool/later.txt", ""}, {"Apps/Skins/mine/", ""}},
         1,
         valuesBefore},
        {"the same folder twice", "Apps", {{"Apps/QorvaPlayer.html", ""}, {"Apps/QorvaPlayer.ini", "[Player]\r\nVolume=5\r\n"}},
         laterFiles, 2, valuesBefore},
    };
    for (const auto& c : cases) {
        TestHome home;
        fs::create_directories(home.Home + "/.config");  // where the registry's hives are
        MakeUserFiles(home, c.Before);
        for (const auto& value : c.ValuesBefore)
            home.SetRegistry(value.Key, value.Name, value.Value);
        auto before = home.Snapshot();
        const std::string folder = c.Dir.empty() ? home.Home + "/.local/opt/Qorva Player" : home.Home + "/" + c.Dir;
        std::string command = Quote(Bin + "/QorvaPlayerSetup") + " --silent --user";
        if (!c.Dir.empty())
            command += " --dir " + Quote(folder);
        std::string output;
        for (int i = 0; i < c.Installs; ++i)
            ASSERT_EQ(home.Run(command, &output), 0) << c.Name << "\n" << output;
        for (const auto& file : c.Before)
            if (file.Path.ends_with("QorvaPlayer.html")) {
                EXPECT_EQ(Read(home.Home + "/" + file.Path), file.Contents) << c.Name;
                EXPECT_NE(output.find("Kept the existing file " + home.Home + "/" + file.Path), std::string::npos) << output;
            }
        MakeUserFiles(home, c.After);
        for (const auto& value : valuesAfter)
            home.SetRegistry(value.Key, value.Name, value.Value);
        ASSERT_EQ(home.Run(Quote(folder + "/Uninstall") + " --yes", &output), 0) << c.Name << "\n" << output;
        EXPECT_EQ(home.Snapshot(), WithUserFiles(before, c.After)) << c.Name << "\n" << output;
        for (const auto& value : c.ValuesBefore)
            EXPECT_EQ(home.Registry(value.Key, value.Name), value.Value) << c.Name << " " << value.Key << " " << value.Name;
        for (const auto& value : valuesAfter)
            EXPECT_EQ(home.Registry(value.Key, value.Name), value.Value) << c.Name << " " << value.Key << " " << value.Name;
        EXPECT_EQ(home.Registry("\\Software\\Qorva\\Qorva Player", "Version"), "") << c.Name;
        EXPECT_EQ(home.Registry("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qorva Player", "UninstallString"), "")
            << c.Name;
    }
}

// An installation over an earlier one whose menu entries had other names (a menu folder of
// their own): the earlier entries go, the new ones are valid, and the uninstaller takes both
// generations' leftovers.
TEST(Install, ReinstallReplacesEarlierMenuEntries)
{
    TempFolder oldBuild, newBuild;
    const std::string oldSetup = BuildInstaller(oldBuild);
    const std::string newSetup = BuildInstaller(newBuild, "", "%InstallPath%\\data\\a.txt",
                                                "<var name=\"AppFolder\" value=\"%ProgramsMenu%\"/>"
                                                "<var name=\"AppID\" value=\"testapp\"/>");
    TestHome home;
    fs::create_directories(home.Home + "/.config");  // where the registry's hives are
    auto before = home.Snapshot();
    const std::string folder = home.Home + "/App", menu = home.Home + "/.local/share/applications";
    std::string output;
    ASSERT_EQ(home.Run(Quote(oldSetup) + " --silent --user --dir " + Quote(folder), &output), 0) << output;
    ASSERT_TRUE(fs::exists(menu + "/Test/Uninstall Test App.desktop"));
    ASSERT_EQ(home.Run(Quote(newSetup) + " --silent --user --dir " + Quote(folder), &output), 0) << output;
    EXPECT_FALSE(fs::exists(menu + "/Test/Tool.desktop"));
    EXPECT_FALSE(fs::exists(menu + "/Test/Uninstall Test App.desktop"));
    for (const char* entry : {"Tool.desktop", "testapp-uninstall.desktop"}) {
        EXPECT_EQ(home.Run("desktop-file-validate " + Quote(menu + "/" + entry), &output), 0) << entry;
        EXPECT_EQ(output, "") << entry;
    }
    EXPECT_NE(Read(menu + "/testapp-uninstall.desktop").find("\nName=Uninstall Test App\n"), std::string::npos);
    ASSERT_EQ(home.Run(Quote(folder + "/Uninstall") + " --yes", &output), 0) << output;
    EXPECT_EQ(home.Snapshot(), before) << output;
}

// Refused before anything is written: a system the installation is not made for, the home
// folder (or one holding it) as install folder, one flipped byte in an entry of the package.
TEST(Install, RefusalsWriteNothing)
{
    TempFolder build;
    const std::string other = BuildInstaller(build, "", "%InstallPath%\\data\\a.txt", "<var name=\"SupportedOS\" value=\"9X\"/>");
    fs::rename(other, build / "OtherSetup");
    const std::string setup = BuildInstaller(build);
    TFileConfigurationList entries;
    ASSERT_TRUE(ReadPackageTable(setup, entries));
    auto damaged = [&](int index) {
        std::string bytes = Read(setup);
        const auto& entry = entries[index];
        bytes[entry.Offset + entry.PackedSize / 2] ^= 0x10;
        std::string path = build.Write("Damaged" + std::to_string(index), bytes);
        fs::permissions(path, fs::perms(0755));
        return path;
    };
    auto isDamaged = [](const std::string& name) {
        return "The installer is damaged (entry " + name + " fails its check); download it again";
    };
    struct Case {
        const char* Name;
        std::string Setup;
        std::string Dir;  // under the home
        std::string Message;
    } cases[] = {
        {"made for other systems", build / "OtherSetup", "/App", "made for the systems \"9X\" (SupportedOS), not for \"NT\""},
        {"the home folder", setup, "", "The home folder holds your own files; install Test App into a folder of its own"},
        {"a folder holding the home", setup, "/..", "The home folder holds your own files"},
        {"a damaged project entry", damaged(0), "/App", isDamaged(entries[0].SourceName)},
        {"a damaged file entry", damaged(entries.Count() - 1), "/App", isDamaged(entries[entries.Count() - 1].SourceName)},
    };
    for (const auto& c : cases) {
        TestHome home;
        std::ofstream(home.Home + "/.hushlogin");
        auto before = home.Snapshot();
        std::string output;
        EXPECT_EQ(home.Run(Quote(c.Setup) + " --silent --user --dir " + Quote(home.Home + c.Dir), &output), 1)
            << c.Name << "\n" << output;
        EXPECT_NE(output.find(c.Message), std::string::npos) << c.Name << "\n" << output;
        EXPECT_EQ(output.find("terminate"), std::string::npos) << c.Name << "\n" << output;
        EXPECT_EQ(home.Snapshot(), before) << c.Name;
        EXPECT_TRUE(fs::is_empty(home.Tmp)) << c.Name;
    }
}

// The disk is full just when the install log is appended to the uninstaller: the log is part of
// the installation, so all of it is undone, and the next Setup starts as usual.
TEST(Install, DiskFullWhileTheLogIsWrittenRollsBackWhole)
{
    TempFolder build;
    // programs for the uninstaller enough for a log longer than a page: it never fits into the
    // room left in the uninstaller's last page
    std::string programs = "<runapps>";
    for (int i = 0; i < 30; ++i)
        programs += "<runapp cmdline=\"/bin/true\" whenstart=\"after_uninstall\" arg=\"" + std::to_string(i) +
                    std::string(200, 'x') + "\"/>";
    std::string setup = BuildInstaller(build, programs + "</runapps>");
    TestHome home;
    const std::string folder = home.Home + "/App";
    auto pages = [](uintmax_t bytes) { return (bytes + 4095) / 4096; };
    const uintmax_t uninstaller = fs::file_size(Bin + "/Uninstall");
    // the user's two files (the installer keeps the user's a.txt), the tool, b.txt, the big file,
    // the uninstaller and the INI file
    const uintmax_t room = (2 + 1 + 1 + pages(3 << 20) + pages(uninstaller) + 1) * 4096;
    UnmountAtEnd unmount;
    if (!MountSmallDisk(folder, room)) {
        std::printf("skipped: no file system can be mounted here\n");
        return;
    }
    unmount.Folder = folder;
    PrepareEarlierState(home, folder);
    auto before = home.Snapshot();
    std::string output;
    EXPECT_EQ(home.Run(Quote(setup) + " --silent --user --dir " + Quote(folder), &output), 1) << output;
    EXPECT_NE(output.find("RI.Execute: error: DstFile.Write("), std::string::npos) << output;
    EXPECT_NE(output.find("was rolled back\n"), std::string::npos) << output;
    EXPECT_EQ(home.Snapshot(), before) << output;
    EXPECT_EQ(home.Registry("\\Software\\QorvaTest", "Path"), "the user's value");
    EXPECT_NE(home.Run(Quote(setup) + " --silent --user --dir " + Quote(folder), &output), 0);
    EXPECT_EQ(output.find("interrupted installation"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_empty(home.Tmp));
}
