/*
 * Carries out an installation on a POSIX system from the project configuration. InitList turns the
 * selected features' components into the file list and the registry, INI, shortcut and program
 * lists. Execute then checks every target path, opens an install journal, extracts each file,
 * writes desktop entries, INI values and registry values, and runs the project's programs. Writes
 * are announced to the journal before they happen, so Rollback can undo a failed run and a later
 * run can find and undo an interrupted one. Meanwhile Log gathers what was created, and WriteLog
 * appends it to the installed uninstaller. The log of an earlier installation, read from the
 * uninstaller already there, decides which existing files and values count as the installation's
 * own.
 */
#include "Installer/RunInstall.h"

#include "Installer/SystemFolders.h"
#include "Platform/Desktop/DesktopAssociations.h"
#include "Platform/RegistryTools.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/Process.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Spells a flag the way the event log lines show it.
const char* Bool(bool value)
{
    return value ? "True" : "False";
}

// Uses lstat, so a symbolic link counts as present even when it points nowhere.
bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Installed programs and scripts keep their execute bit; the package itself has no modes.
mode_t ModeOf(const std::string& path)
{
    char head[4] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, 4);
    // Only the first four bytes are examined. An ELF header or a "#!" line gives 0755; anything
    // else, including a file shorter than two bytes, gives 0644.
    bool program = (in.gcount() == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) ||
                   (in.gcount() >= 2 && head[0] == '#' && head[1] == '!');
    return program ? 0755 : 0644;
}

} // namespace

// Turns a project path into a POSIX one: backslashes become slashes, runs of slashes collapse and
// trailing slashes are dropped, except for a lone "/". For example "\opt\\app\" becomes
// "/opt/app".
std::string NativeTarget(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::string collapsed;
    for (char c : native)
        if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/'))
            collapsed += c;
    while (collapsed.size() > 1 && collapsed.back() == '/')
        collapsed.pop_back();
    return collapsed;
}

TRunInstall::TRunInstall(TSetupConfig& config) : Config(config) {}

TRunInstall::~TRunInstall() = default;

// Appends line to EventLog and returns false, so callers can write return Fail(...) or x ||
// Fail(...).
bool TRunInstall::Fail(const std::string& line)
{
    EventLog.push_back(line);
    return false;
}

// A warning goes to the handler when one is set and into EventLog otherwise, never both.
void TRunInstall::Warn(const std::string& text)
{
    if (OnWarning)
        OnWarning(text);
    else
        EventLog.push_back("warning: " + text);
}

void TRunInstall::QueueComponent(const TTag* component)
{
    // A missing action means add, and a missing registry type means str. Only the registry key is
    // expanded here, to split it into root and path; the other values keep their variables until
    // the Make methods run.
    auto expandFlags = [](const TTag* tag) { return ParseFlags(Attr(tag, "flags")); };
    auto action = [](const TTag* tag) { return ParseAction(Attr(tag, "action").empty() ? "add" : Attr(tag, "action")); };
    for (const TTag* tag : ChildrenNamed(ChildNamed(component, "registry"), "reg")) {
        TRegistryItem item;
        std::string key = Config.ExpandVariables(Attr(tag, "key"));
        item.Root = RootFromKey(key);
        item.Path = PathFromKey(key);
        item.Param = Attr(tag, "param");
        item.Value = Attr(tag, "value");
        item.Type = ParseRegType(Attr(tag, "type").empty() ? "str" : Attr(tag, "type"));
        item.Action = action(tag);
        item.Flags = expandFlags(tag);
        item.Condition = Attr(tag, "condition");
        item.Log = !(item.Flags & ifDontLog);
        RegistryList.push_back(item);
    }
    for (const TTag* tag : ChildrenNamed(ChildNamed(component, "inifiles"), "ini")) {
        TIniFileItem item;
        item.File = Attr(tag, "file");
        item.Section = Attr(tag, "section");
        item.Key = Attr(tag, "param");
        item.Value = Attr(tag, "value");
        item.Action = action(tag);
        item.Flags = expandFlags(tag);
        item.Condition = Attr(tag, "condition");
        item.Log = !(item.Flags & ifDontLog);
        IniList.push_back(item);
    }
    for (const TTag* tag : ChildrenNamed(ChildNamed(component, "shortcuts"), "shortcut")) {
        TShortCutItem item;
        item.Name = Attr(tag, "name");
        item.Target = Attr(tag, "cmdline");
        item.Arguments = Attr(tag, "arg");
        item.WorkDir = Attr(tag, "workdir");
        item.ShowMode = ParseShowMode(Attr(tag, "showcmd"));
        item.IconFile = Attr(tag, "iconfile");
        item.Icon = std::atoi(Attr(tag, "icon").c_str());
        item.HotKey = Attr(tag, "hotkey");
        item.Description = Attr(tag, "description");
        item.Title = Attr(tag, "title");
        item.Categories = Attr(tag, "categories");
        item.MimeTypes = Attr(tag, "mimetype");
        item.Action = action(tag);
        item.Flags = expandFlags(tag);
        item.Condition = Attr(tag, "condition");
        item.Log = !(item.Flags & ifDontLog);
        ShortCutList.push_back(item);
    }
    for (const TTag* tag : ChildrenNamed(ChildNamed(component, "runapps"), "runapp")) {
        // Filled positionally, so the field order of TRunAppsItem must match this list.
        TRunAppsItem item{Attr(tag, "cmdline"), Attr(tag, "arg"), Attr(tag, "workdir"),
                          ParseShowMode(Attr(tag, "showcmd")), Attr(tag, "msg"),
                          ParseStartMode(Attr(tag, "whenstart")), expandFlags(tag), Attr(tag, "condition")};
        RunAppsList.push_back(item);
    }
}

bool TRunInstall::InitList()
{
    // Every list is emptied first, so a second call starts afresh instead of adding to the first
    // call's items.
    InstallList.Clear();
    RegistryList.clear();
    IniList.clear();
    ShortCutList.clear();
    RunAppsList.clear();
    // When InstallList refuses duplicates, a repeated source name replaces the queued entry and
    // warns through this handler.
    InstallList.OnDuplicate = [this](const std::string& name) {
        Warn("Plik " + name + " już istnieje w liście plików instalacyjnych!\n\r\r\r"
             "Sprawdź plik projektu i zweryfikuj parametry \"src\" i \"dst\" w celu wyeliminowania powtórzeń.");
    };
    const TTag* project = Config.Project();
    std::vector<std::string> features = Config.SelectedFeatures();
    // No project or no selected feature leaves nothing to install.
    if (!project || features.empty())
        return false;
    // Collects the components of the selected features in feature order; components are later
    // matched only by membership, so repeats do no harm.
    std::vector<std::string> components;
    for (const auto& feature : Config.Features)
        if (std::find(features.begin(), features.end(), feature.Id) != features.end())
            components.insert(components.end(), feature.Components.begin(), feature.Components.end());
    for (const TTag* package : ChildrenNamed(ChildNamed(project, "packages"), "package")) {
        std::string path;
        bool main = AttrBool(package, "main");
        // The main package is the running setup file itself. Other packages are files beside it,
        // with ".qip" added when the last path part has no dot: "data/extra" becomes
        // "data/extra.qip", while "data/extra.v2" stays as it is.
        if (main) {
            path = SetupFile;
        } else {
            std::string name = NativeTarget(Config.ExpandVariables(Attr(package, "filename")));
            if (name.find('.', name.rfind('/') + 1) == std::string::npos)
                name += ".qip";
            path = NativeTarget(JoinPath(SourceFolder, name));
        }
        // The working copy keeps duplicates, so IndexOf returns a name's first entry in table
        // order. The read result is ignored: a package that cannot be read gives an empty list,
        // which is reported below once a component asks for files.
        TFileConfigurationList working;
        working.AllowDuplicates = true;
        ReadPackageTable(path, working);
        // With uninstall support on, the main package's Uninstall entry is queued when the package
        // has one, independent of components, together with a menu entry that starts it.
        if (main && Config.BoolVariable("Uninstall")) {
            TShortCutItem link;
            link.Name = "%AppFolder%\\" + Config.Text(94) + " %AppName%";
            // with an application id, a desktop file id of its own beside the program's entry
            if (!Config.ExpandVariables("%AppID%").empty()) {
                link.Name = "%AppFolder%\\%AppID%-uninstall";
                std::string title = Config.TextInEveryLanguage(94);
                // The text is split at its first '|' into two language parts, each followed by the
                // app name: "A|B" gives "A %AppName%|B %AppName%". Without a '|', find yields
                // npos, npos + 1 wraps to 0, and both parts become the whole text.
                link.Title = title.substr(0, title.find('|')) + " %AppName%|" + title.substr(title.find('|') + 1) + " %AppName%";
                link.Categories = "Settings;";
            }
            link.Target = "%InstallPath%\\Uninstall";
            link.WorkDir = "%InstallPath%\\";
            ShortCutList.push_back(link);
            int index = working.IndexOf("Uninstall");
            if (index >= 0) {
                // Works on a copy, so the forced add action and cleared flags do not touch the
                // working table.
                TFileConfiguration entry = working[index];
                entry.Action = iaAdd;
                entry.Flags = 0;
                InstallList.Add(entry);
            }
        }
        for (const TTag* component : ChildrenNamed(ChildNamed(package, "components"), "component")) {
            // Only components of the selected features are used.
            if (std::find(components.begin(), components.end(), Attr(component, "id")) == components.end())
                continue;
            auto files = ChildrenNamed(ChildNamed(component, "files"), "file");
            if (!files.empty() && working.Count() == 0)
                Warn("Nieoczekiwanie lista plików pusta w pliku instalacyjnym " + path);
            for (const TTag* file : files) {
                std::string source = Attr(file, "src");
                auto add = [&](TFileConfiguration entry) {
                    entry.Action = ParseAction(Attr(file, "action").empty() ? "add" : Attr(file, "action"));
                    entry.Flags = ParseFlags(Attr(file, "flags"));
                    entry.Condition = Attr(file, "condition");
                    InstallList.Add(entry);
                };
                // An empty source is skipped with a warning that gives the number of entries
                // queued so far.
                if (source.empty()) {
                    Warn("Brak nazwy pliku źródłowego w projekcie! Pozycja nr " + std::to_string(InstallList.Count()) +
                         " zostanie pominięta");
                } else if (source.find_first_of("*?") == std::string::npos) {
                    // A plain name must be in the package, matched exactly. If it is absent,
                    // InitList throws ESetupError rather than returning false.
                    int index = working.IndexOf(source);
                    if (index < 0)
                        throw ESetupError("File " + source + " not found in package " + path + "!");
                    add(working[index]);
                } else {
                    // A pattern with * or ? adds every matching entry in table order, and only
                    // warns when none match.
                    bool any = false;
                    for (int i = 0; i < working.Count(); ++i)
                        if (MatchWildcard(source, working[i].SourceName)) {
                            add(working[i]);
                            any = true;
                        }
                    if (!any)
                        Warn("Nie znaleziono żadnego pliku w filtrze \"" + source + "\"");
                }
            }
            // The component's other items are queued only after its files.
            QueueComponent(component);
        }
    }
    // True only when at least one file was queued.
    return InstallList.Count() > 0;
}

// Targets may lie in the install folder and the mapped system folders only, reached without
// ".." parts or symbolic links below those folders, and named without control characters.
bool TRunInstall::IsSafeTarget(const std::string& path) const
{
    // Only absolute paths without newline, carriage return or NUL pass; the search string is built
    // with length 3 so that it includes the NUL.
    if (path.empty() || path[0] != '/' || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return false;
    // Each slash-separated part is checked. A part that is exactly ".." refuses the path, while
    // names such as "..a" pass.
    for (size_t start = 1; start <= path.size();) {
        size_t slash = std::min(path.find('/', start), path.size());
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return false;
        start = slash + 1;
    }
    std::vector<std::string> roots = MappedFolders(Config);
    roots.push_back(InstallFolder);
    // A path counts as inside a root only when a slash follows the root: root "/opt/app" admits
    // "/opt/app/x" but not "/opt/application". An empty root or "/" admits nothing.
    for (std::string root : roots) {
        root = NativeTarget(root);
        if (root.empty() || root == "/" || path.size() <= root.size() || path.compare(0, root.size(), root) != 0 ||
            path[root.size()] != '/')
            continue;
        // Every prefix below the root, up to the full path, is checked with lstat; for
        // "/opt/app/bin/x" that is "/opt/app/bin" and then the file itself. A symbolic link
        // anywhere along that path refuses it, and parts that do not exist yet pass. The root
        // itself is not checked.
        for (size_t at = path.find('/', root.size() + 1);; at = path.find('/', at + 1)) {
            std::string part = path.substr(0, at);
            struct stat info;
            if (::lstat(part.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                return false;
            if (at == std::string::npos)
                return true;
        }
    }
    return false;
}

bool TRunInstall::CheckTargets()
{
    // All targets are resolved and checked before any file is written, so a refused target stops
    // the run with nothing changed.
    auto refuse = [this](const std::string& path) {
        return Fail("RI.Execute: error: Target \"" + path + "\" lies outside the install folder");
    };
    if (!IsSafeTarget(InstallFolder + "/x") && InstallFolder.find("/..") != std::string::npos)
        return refuse(InstallFolder);
    for (int i = 0; i < InstallList.Count(); ++i) {
        auto& entry = InstallList[i];
        // DstFullFile is computed here, and ReadEarlierLog and the file loop in Execute rely on
        // it, so this must run first.
        entry.DstFullFile = NativeTarget(JoinPath(InstallFolder, Config.ExpandVariables(entry.TargetName)));
        if (!IsSafeTarget(entry.DstFullFile))
            return refuse(entry.DstFullFile);
    }
    for (const auto& item : IniList)
        if (std::string file = NativeTarget(Config.ExpandVariables(item.File)); !IsSafeTarget(file))
            return refuse(file);
    // Shortcuts are checked at the desktop-entry path they will be written to.
    for (const auto& item : ShortCutList)
        if (std::string file = DesktopEntryPath(NativeTarget(Config.ExpandVariables(Config.LanguagePart(item.Name))));
            !IsSafeTarget(file))
            return refuse(file);
    return true;
}

// Creates folder and any missing parents, parents first. On failure, FDirError holds an errno
// value for the caller's message.
bool TRunInstall::ForceDirs(const std::string& folder)
{
    if (folder.empty())
        throw ESetupError("Unable to create directory");
    std::string path = NativeTarget(folder);
    // Each created folder enters Log.Dirs once. The comparison is exact, so only identical names
    // are merged.
    auto logCreated = [&] {
        // names differing in case only are two folders here ("icons" and "Icons")
        if (std::none_of(Log.Dirs.begin(), Log.Dirs.end(), [&](const TLogString& dir) { return dir.Text == path; }))
            Log.Dirs.push_back({path, true});
    };
    // An empty path or "/" needs nothing.
    if (path.size() < 2)
        return true;
    if (fs::is_directory(path)) {
        // made for the journal moments ago (~/.local in a new home): the installation's too
        if (Journal->MadeFolder(path))
            logCreated();
        return true;
    }
    std::string parent = path.substr(0, path.rfind('/'));
    // A path without any slash has itself as parent and fails. "/opt" has an empty parent and
    // skips the recursion.
    if (parent == path || (!parent.empty() && !ForceDirs(parent)))
        return false;
    // Anything that exists but is not a directory, including a symbolic link, blocks the folder.
    if (PathExists(path)) {
        FDirError = ENOTDIR;
        return false;
    }
    // The journal learns of the folder before mkdir, so a rollback removes it even if the run
    // stops right after.
    if (!Journal->DirCreated(path)) {
        FDirError = errno;
        return false;
    }
    // If mkdir reports EEXIST and the path is now a directory, success is still returned.
    if (::mkdir(path.c_str(), 0755) != 0) {
        FDirError = errno == EEXIST ? ENOTDIR : errno;  // not a folder, or is_directory saw one
        return errno == EEXIST && fs::is_directory(path);
    }
    logCreated();
    return true;
}

bool TRunInstall::OverwriteAllowed(const TFileConfiguration& entry)
{
    // ifDontOverwrite refuses without asking.
    if (entry.Flags & ifDontOverwrite)
        return false;
    // "dont_ask" replaces what an earlier installation put there; a file of the user's own is
    // never replaced without the user's yes.
    if (Owned(entry.DstFullFile))
        return true;
    // Once FApplyToAll is set (the handler receives it), later files reuse the last answer without
    // asking; with no handler the answer is no. A yes with apply-to-all on the first file replaces
    // every following existing file silently.
    bool answer = FApplyToAll ? FLastAnswer : OnOverwriteQuestion && OnOverwriteQuestion(entry.DstFullFile, FApplyToAll);
    FLastAnswer = answer;
    if (!answer)
        EventLog.push_back("RI.Execute: " + Config.Text(1731, entry.DstFullFile));
    return answer;
}

// Counts only when an earlier log was read; FEarlier.OwnsFile then decides.
bool TRunInstall::Owned(const std::string& path) const
{
    return FEarlierFound && FEarlier.OwnsFile(path);
}

void TRunInstall::ReadEarlierLog()
{
    // Reset first, so a second call never keeps a log found by the first.
    FEarlier = {};
    FEarlierFound = false;
    for (int i = 0; i < InstallList.Count(); ++i) {
        const auto& entry = InstallList[i];
        std::string text;
        // Only the main package's Uninstall entry is considered, and its log is read from the file
        // already at its target, which is the uninstaller of an earlier installation.
        if (entry.SourceName != "Uninstall" || entry.PackagePath != SetupFile || !ReadLogFrame(entry.DstFullFile, text))
            continue;
        try {
            std::string name;
            FEarlier.FromXml(text, name);
            FEarlierFound = true;
        } catch (const std::exception&) {
            FEarlier = {};  // not a log of ours: nothing in the folder counts as ours
        }
    }
}

// Appends the system's text for error to line.
bool TRunInstall::FailWithReason(const std::string& line, int error)
{
    return Fail(line + ": " + Config.SystemReason(error));
}

bool TRunInstall::AddFile(TFileConfiguration& entry)
{
    // A refused overwrite skips an ordinary file with success but fails the run for the
    // uninstaller. The earlier uninstaller is replaced without asking once its log was read.
    const std::string path = entry.DstFullFile;
    const bool uninstaller = entry.SourceName == "Uninstall" && entry.PackagePath == SetupFile &&
                             Config.BoolVariable("Uninstall");
    // The uninstaller of an earlier installation carries its log; any other file of that name
    // is the user's.
    if (entry.DstFullFileExists && !(uninstaller && FEarlierFound) && !OverwriteAllowed(entry))
        return !uninstaller || Fail("RI.Execute: error: Adding file \"" + path + "\" failed: " +
                                    Config.Text(1731, path));
    // Creates the target's folders first; a path with no folder part skips this.
    std::string folder = path.substr(0, path.rfind('/'));
    if (!folder.empty() && !ForceDirs(folder))
        return FailWithReason("RI.Execute: error: ForceDirs( \"" + folder + "\") failed", FDirError);
    // The journal handles the existing file before the new one is created, and records the new
    // file before it is opened, so a rollback knows about both.
    if (entry.DstFullFileExists && !Journal->MoveAside(path))
        return FailWithReason("RI.Execute: error: Adding file \"" + path + "\" failed", errno);
    if (!Journal->FileCreated(path))
        return FailWithReason("RI.Execute: error: Adding file \"" + path + "\" failed", errno);
    bool extracted = false;
    int error = 0;
    try {
        // Opening truncates. If opening fails, errno is kept for the message and extraction is
        // skipped.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        error = out ? 0 : errno;
        if (OnCopyFile)
            OnCopyFile(path);
        // FDone adds the final position of the previous file, so total progress is the sum of
        // finished files plus the current file's position.
        if (out && !Cancelled) {
            FDone += FLastPosition;
            FLastPosition = 0;
            if (OnFileStart)
                OnFileStart(0, entry.Size);
            // Totals use units of 256 bytes for both start and progress: 1 MiB is 4096 units.
            if (OnTotalProgress)
                OnTotalProgress(FDone / 256);
            // errno is cleared first, so a false result with errno still 0 means a failure without
            // a system reason, reported without one below.
            errno = 0;
            extracted = ExtractKnownEntry(entry, out, &Compressor);
            error = extracted ? 0 : errno;
            // Closing flushes, and a failure there turns a good extraction into a failure carrying
            // that errno.
            out.close();
            if (extracted && out.fail())
                error = errno;
            extracted = extracted && !out.fail();
        }
    } catch (const EDecompressError&) {
        // The partly written file is still logged, since it now exists on disk.
        if (!(entry.Flags & ifDontLog))
            Log.Files.push_back({path, true});
        return Fail("RI.Execute: error: " + Config.Text(1724, entry.SourceName));
    } catch (const std::exception& exception) {
        if (!(entry.Flags & ifDontLog))
            Log.Files.push_back({path, true});
        return Fail("RI.Execute: error: Exception while adding file \"" + path + "\" failed. " + exception.what());
    }
    ::chmod(path.c_str(), uninstaller ? 0755 : ModeOf(path));
    // TargetName now holds the final path.
    entry.TargetName = path;
    if (!(entry.Flags & ifDontLog))
        Log.Files.push_back({path, true});
    // Even a failed or cancelled file was logged above, because it exists on disk. When cancelled,
    // nothing was extracted and no errno was set, so the generic message applies.
    if (!extracted && error != 0)
        return FailWithReason("RI.Execute: error: Adding file \"" + path + "\" failed", error);
    if (!extracted)
        return Fail("RI.Execute: error: Adding file \"" + path + "\" failed");
    // The uninstaller's two registry values are queued behind the project's, so MakeRegistryKeys
    // later writes them through the journal like the rest. The key path expands the app name now,
    // while the DisplayName value is expanded when written.
    if (uninstaller) {
        UninstallerPath = path;
        TRegistryItem key;
        key.Root = Config.MachineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        key.Path = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Config.ExpandVariables("%AppName%");
        key.Param = "DisplayName";
        key.Value = "%AppName%";
        RegistryList.push_back(key);
        key.Param = "UninstallString";
        key.Value = path;
        RegistryList.push_back(key);
    }
    return true;
}

bool TRunInstall::Execute()
{
    EventLog.push_back("RI.Execute: start");
    // The steps run inside a lambda so the end line is logged whichever step returns, and the
    // journal is committed only on success. A failed run keeps its journal for Rollback or a later
    // UndoInterruptedRun.
    bool result = [this] {
        if (std::string reason = Config.UnsupportedSystemReason(); !reason.empty())
            return Fail("RI.Execute: error: " + reason);
        if (!InitList())
            return Fail("RI.Execute: error: InitList failed");
        InstallFolder = NativeTarget(Config.ExpandVariables("%InstallPath%"));
        // Values written to the registry and INI files name the folder as this system does.
        Config.SetVariable("InstallPath", InstallFolder);
        // The journal lives in the install folder, and one left by an earlier run blocks this run
        // until it is undone.
        Journal = std::make_unique<TInstallJournal>(InstallFolder);
        if (Journal->Exists())
            return Fail("RI.Execute: error: an interrupted installation into \"" + InstallFolder +
                        "\" must be undone first");
        if (HoldsHome(InstallFolder))
            return Fail("RI.Execute: error: " +
                        Config.Text(1732, NativeTarget(InstallFolder + "/" + Config.ExpandVariables("%AppName%"))));
        if (!CheckTargets())
            return false;
        // Must follow CheckTargets, which sets DstFullFile, and precede the file loop, where
        // ownership decides overwrites.
        ReadEarlierLog();
        if (!Journal->Begin())
            return Fail("RI.Execute: error: cannot write the journal in \"" + Journal->Folder + "\"");
        if (!RunApps(stBeforeInstall))
            return Fail("RI.Execute: error: RunApps( BeforeInstall) failed");
        // Only added files count toward the total; removals add no bytes.
        int64_t total = 0;
        for (int i = 0; i < InstallList.Count(); ++i)
            if (InstallList[i].Action == iaAdd)
                total += InstallList[i].Size;
        if (OnTotalStart)
            OnTotalStart(0, total / 256);
        FDone = FLastPosition = 0;
        // Progress from each extraction feeds both the file bar and the total; the total adds
        // FDone for files already finished.
        Compressor.OnProgress = [this](int64_t position) {
            FLastPosition = position;
            if (OnFileProgress)
                OnFileProgress(position);
            if (OnTotalProgress)
                OnTotalProgress((FDone + position) / 256);
        };
        for (int i = 0; i < InstallList.Count(); ++i) {
            auto& entry = InstallList[i];
            // Existence is checked per entry right before acting on it, so a target written
            // earlier in this loop counts as existing.
            entry.DstFullFileExists = PathExists(entry.DstFullFile);
            // A removal needs the file to be there; a missing file fails the run rather than being
            // skipped.
            if (entry.Action == iaRemove) {
                if (!entry.DstFullFileExists || !Journal->MoveAside(entry.DstFullFile))
                    return Fail("RI.Execute: error: DeleteFile \"" + entry.DstFullFile +
                                "\" failed. FC.DstFullFileExists=" + Bool(entry.DstFullFileExists));
            } else if (!AddFile(entry)) {
                return false;
            }
        }
        // The later steps run in a fixed order: shortcuts need their installed targets, and the
        // registry step includes the uninstaller's values queued by AddFile.
        if (!MakeShortCuts())
            return Fail("RI.Execute: error: MakeShortCuts failed");
        if (!MakeIniFiles())
            return Fail("RI.Execute: error: MakeIniFiles failed");
        if (!MakeRegistryKeys())
            return Fail("RI.Execute: error: MakeRegistryKeys failed");
        if (!RegisterCOMServers())
            return Fail("RI.Execute: error: RegisterCOMServers failed");
        if (!RegisterFonts())
            return Fail("RI.Execute: error: RegisterFonts failed");
        if (!RunApps(stAfterInstall))
            return Fail("RI.Execute: error: RunApps( AfterInstall) failed");
        // Runs before WriteLog, which writes these items out.
        LogUninstallPrograms();
        return WriteLog();
    }();
    EventLog.push_back(std::string("RI.Execute: end. Result: ") + Bool(result));
    if (result)
        Journal->Commit();
    return result;
}

bool TRunInstall::WriteLog()
{
    // Without an installed uninstaller there is nowhere to put the log.
    if (UninstallerPath.empty())
        return true;
    // An earlier installation's log is merged in through TakeOver before sizes are filled in.
    if (FEarlierFound)
        Log.TakeOver(FEarlier);
    // The uninstaller's own bytes change with the log appended; it removes itself anyway.
    for (auto& file : Log.Files)
        if (file.Size < 0 && file.Text != UninstallerPath)
            if (auto size = FileSize(file.Text)) {
                // Only entries still without a size are measured, and only when the file exists.
                // Each measured entry gets its size and SHA-256 digest.
                file.Size = int64_t(*size);
                file.Checksum = FileSha256(file.Text);
            }
    // The log is appended to the uninstaller as a frame; a non-empty result is the letter of the
    // step that failed.
    std::string failed = WriteLogFrame(UninstallerPath, Log.ToXml(Config.ExpandVariables("%AppName%")));
    return failed.empty() || Fail("RI.Execute: error: DstFile.Write( " + failed + ") failed");
}

bool TRunInstall::Rollback()
{
    // No journal means nothing was changed.
    if (!Journal)
        return true;
    // Only folders this run created are cleaned (the journal names them): an install folder that
    // existed before may hold a user's empty files.
    return Journal->Undo();
}

bool TRunInstall::InterruptedRunExists()
{
    // Looks for a journal left in the install folder without keeping it.
    return TInstallJournal(NativeTarget(Config.ExpandVariables("%InstallPath%"))).Exists();
}

bool TRunInstall::UndoInterruptedRun()
{
    InstallFolder = NativeTarget(Config.ExpandVariables("%InstallPath%"));
    Journal = std::make_unique<TInstallJournal>(InstallFolder);
    // With no journal found, the object is discarded and nothing is undone.
    if (!Journal->Exists()) {
        Journal->Discard();
        return true;
    }
    return Rollback();
}

// A shown text of a desktop entry in each language of the installer: the English one as the
// plain key, the Polish one as key[pl] (text as in the project: "Polish|English", variables).
std::string TRunInstall::LocalizedKeys(const std::string& key, const std::string& text) const
{
    // Each language part is expanded and escaped for a desktop file.
    auto part = [&](TSetupLanguage language) {
        return DesktopEntryValue(Config.ExpandVariables(Config.LanguagePart(text, language)));
    };
    std::string lines = key + "=" + part(slEnglish) + "\n";
    auto codes = Config.LanguageCodes();
    // The Polish key is written only when the installer offers that language (code "plk").
    if (std::find(codes.begin(), codes.end(), "plk") != codes.end())
        lines += key + "[pl]=" + part(slPolish) + "\n";
    return lines;
}

bool TRunInstall::SetShortCut(const TShortCutItem& item)
{
    // The target must exist before an entry is made for it.
    std::string target = NativeTarget(item.Target);
    if (!PathExists(target))
        return false;
    std::string path = DesktopEntryPath(NativeTarget(item.Name));
    if (!ForceDirs(path.substr(0, path.rfind('/'))))
        return false;
    // An existing entry under ifDontOverwrite counts as done and is left alone.
    if ((item.Flags & ifDontOverwrite) && PathExists(path))
        return true;
    std::string text;
    try {
        // The target and each argument are escaped by DesktopExecArgument. An EDesktopFileError
        // raised here or below ends in a trace line and false.
        std::string exec = DesktopExecArgument(target);
        for (const auto& argument : SplitArguments(item.Arguments))
            exec += " " + DesktopExecArgument(argument);
        if (!item.MimeTypes.empty())
            exec += " %F";  // the files the desktop opens with it
        // The fallback Name is the entry's file name shortened by the length of ".desktop".
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.size() - std::strlen(".desktop"));
        text = "[Desktop Entry]\nType=Application\n";
        // A Title holds every language and goes through LocalizedKeys; without a Title, the file
        // name is the only Name.
        text += item.Title.empty() ? "Name=" + DesktopEntryValue(name) + "\n" : LocalizedKeys("Name", item.Title);
        text += "Exec=" + exec + "\n";
        if (!item.WorkDir.empty())
            text += "Path=" + DesktopEntryValue(NativeTarget(item.WorkDir)) + "\n";
        // a bare name is an icon of the desktop's theme; a path counts only when it exists
        std::string icon = NativeTarget(item.IconFile);
        if (!icon.empty() && (icon.find('/') == std::string::npos || PathExists(icon)))
            text += "Icon=" + DesktopEntryValue(icon) + "\n";
        if (!item.Description.empty())
            text += LocalizedKeys("Comment", item.Description);
        text += "Terminal=false\n";
        if (!item.Categories.empty())
            text += "Categories=" + DesktopEntryValue(item.Categories) + "\n";
        if (!item.MimeTypes.empty())
            text += "MimeType=" + DesktopEntryValue(item.MimeTypes) + "\n";
    } catch (const EDesktopFileError& error) {
        TraceLine(std::string("[TRunInstall.SetShortCut] ") + error.what());
        return false;
    }
    // A hidden show mode keeps the entry out of menus through NoDisplay.
    if (item.ShowMode == smHidden)
        text += "NoDisplay=true\n";
    // An existing entry goes through the journal before the new one is written, and the new entry
    // is recorded before it is opened.
    if (PathExists(path) && !Journal->MoveAside(path))
        return false;
    if (!Journal->LinkCreated(path))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    ::chmod(path.c_str(), 0755);
    // Success is judged by the stream alone; the mode change just before is not checked.
    return !out.fail();
}

bool TRunInstall::MakeShortCuts()
{
    // Each item is copied, so expansion here leaves ShortCutList unexpanded, while the logged copy
    // holds expanded names.
    for (auto item : ShortCutList) {
        // Title and Description stay whole: the entry carries every language's text
        item.Name = Config.ExpandVariables(Config.LanguagePart(item.Name));
        item.Target = Config.ExpandVariables(item.Target);
        item.Arguments = Config.ExpandVariables(item.Arguments);
        item.WorkDir = Config.ExpandVariables(item.WorkDir);
        item.IconFile = Config.ExpandVariables(item.IconFile);
        item.Name = NativeTarget(item.Name);
        if (item.Action == iaAdd) {
            std::string path = DesktopEntryPath(item.Name);
            // earlier is true when the earlier installation's log lists an entry with the same
            // expanded name.
            bool earlier = std::any_of(FEarlier.ShortCuts.begin(), FEarlier.ShortCuts.end(),
                                       [&](const TShortCutItem& link) { return link.Name == item.Name; });
            // the user's own entry of that name stays; the one the player's file associations
            // wrote gives way to the menu entry, which they then name
            if (PathExists(path) && !earlier && !IsAssociationsDesktopEntry(path)) {
                EventLog.push_back("RI.Execute: " + Config.Text(1731, path));
                continue;
            }
            // Any SetShortCut failure, including a missing target, stops the whole step.
            if (!SetShortCut(item))
                return Fail("RI.MakeShortCuts: error: SetShortCut failed. Name=\"" + item.Name + "\", CmdLine=\"" +
                            item.Target + "\", Arg=\"" + item.Arguments + "\", WorkDir=\"" + item.WorkDir + "\"");
            Log.ShortCuts.push_back(item);
        } else {
            // Other actions remove the entry through the journal when it exists.
            std::string path = DesktopEntryPath(item.Name);
            if (PathExists(path) && !Journal->MoveAside(path))
                return false;
        }
    }
    // an earlier installation's entries under names this one no longer makes (the menu folder
    // of older versions, a desktop icon not chosen again) would stay beside the new ones
    for (const auto& link : FEarlier.ShortCuts) {
        // Names are compared in expanded form, since Log.ShortCuts holds this run's expanded
        // names.
        std::string path = DesktopEntryPath(link.Name);
        bool made = std::any_of(Log.ShortCuts.begin(), Log.ShortCuts.end(),
                                [&](const TShortCutItem& item) { return item.Name == link.Name; });
        if (!made && PathExists(path) && !Journal->MoveAside(path))
            return false;
    }
    return true;
}

bool TRunInstall::MakeIniFiles()
{
    // Items are copied and expanded, leaving IniList as it was queued.
    for (auto item : IniList) {
        item.File = NativeTarget(Config.ExpandVariables(item.File));
        item.Section = Config.ExpandVariables(item.Section);
        item.Key = Config.ExpandVariables(item.Key);
        item.Value = Config.ExpandVariables(item.Value);
        try {
            if (item.Action == iaAdd) {
                // A missing file is created empty after its folders, recorded as created, and
                // logged with the item's Log flag.
                if (!PathExists(item.File)) {
                    if (!ForceDirs(item.File.substr(0, item.File.rfind('/'))) || !Journal->FileCreated(item.File))
                        return false;
                    std::ofstream(item.File, std::ios::binary);
                    Log.Files.push_back({item.File, item.Log});
                }
                TQorvaIniFile ini(item.File);
                // The previous state is read before writing: whether the key existed, its old
                // text, and whether the section is new (compared ignoring case).
                bool had = ini.ValueExists(item.Section, item.Key);
                std::string old = ini.ReadString(item.Section, item.Key, "");
                std::vector<std::string> sections;
                ini.ReadSections(sections);
                item.SectionCreated = std::none_of(sections.begin(), sections.end(),
                                                   [&](const std::string& name) { return SameText(name, item.Section); });
                // ifDontOverwrite protects only a non-empty old value; an empty one is
                // overwritten.
                if (((item.Flags & ifDontOverwrite) && !old.empty()) || item.Section.empty())
                    continue;  // nothing written, nothing to undo
                // The journal receives the prior state before the write, so a rollback can restore
                // or remove the key.
                if (!Journal->IniWritten(item.File, item.Section, item.Key, had, old, item.SectionCreated))
                    return false;
                ini.WriteString(item.Section, item.Key, item.Value);
                // an entry that was there before is the user's, unless an earlier installation wrote
                // it: the uninstaller writes it back
                auto earlier = std::find_if(FEarlier.IniFiles.begin(), FEarlier.IniFiles.end(), [&](const TIniFileItem& logged) {
                    return logged.File == item.File && SameText(logged.Section, item.Section) && logged.Key == item.Key;
                });
                // A key the user had before gets HadPrevious and its old text. A key an earlier
                // installation wrote keeps that installation's recorded previous state instead.
                item.HadPrevious = had && earlier == FEarlier.IniFiles.end();
                item.Previous = old;
                if (earlier != FEarlier.IniFiles.end()) {  // the earlier installation's view stays
                    item.HadPrevious = earlier->HadPrevious;
                    item.Previous = earlier->Previous;
                    item.SectionCreated = earlier->SectionCreated;
                }
                Log.IniFiles.push_back(item);
            } else if (PathExists(item.File)) {
                // Removal only touches existing files, recording the prior value in the journal
                // before deleting the key.
                TQorvaIniFile ini(item.File);
                std::string old = ini.ReadString(item.Section, item.Key, "");
                if (!Journal->IniWritten(item.File, item.Section, item.Key, ini.ValueExists(item.Section, item.Key), old, false))
                    return false;
                ini.DeleteKey(item.Section, item.Key);
            }
        } catch (const std::exception& error) {
            // Any exception from the INI code ends the step as a failure.
            return Fail("RI.MakeIniFiles: error: " + std::string(error.what()));
        }
    }
    return true;
}

bool TRunInstall::WriteRegistryItem(const TRegistryItem& item)
{
    std::string value = item.Value;
    // A value starting with "file::" or "filesize::" is replaced by an entry of the main package,
    // found ignoring case: "filesize::readme.txt" for a 1200-byte entry writes "1200". Only the
    // first matching prefix applies.
    for (const char* prefix : {"file::", "filesize::"}) {
        if (value.rfind(prefix, 0) != 0)
            continue;
        // Refused when no file was queued.
        if (InstallList.Count() == 0)
            return false;
        std::string name = Config.ExpandVariables(value.substr(std::strlen(prefix)));
        std::ostringstream bytes;
        if (!ExtractEntry(SetupFile, bytes, false, name))
            return false;
        value = std::strcmp(prefix, "file::") == 0 ? bytes.str() : std::to_string(bytes.str().size());
        break;
    }
    // Variables are expanded only when no prefix replaced the value, so extracted bytes stay
    // untouched.
    if (value == item.Value)
        value = Config.ExpandVariables(value);
    // An empty path is refused.
    if (item.Path.empty())
        return false;
    TRegistry registry(item.Root);
    std::string path;
    // Each prefix ending at a backslash is ensured in turn: "\Software\A\B" gives "\Software",
    // "\Software\A" and then the full path. Each missing key is journaled before creation and
    // logged as a key.
    for (size_t start = 1; start <= item.Path.size();) {
        size_t slash = std::min(item.Path.find('\\', start), item.Path.size());
        path = item.Path.substr(0, slash);
        if (!registry.KeyExists(path)) {
            if (!Journal->RegistryWritten(item.Root, path, "", true) || !registry.CreateKey(path))
                return false;
            TRegistryItem created = item;
            created.Path = path;
            created.Param.clear();
            created.Type = srtStr;
            created.Key = true;
            Log.Registry.push_back(created);
        }
        start = slash + 1;
    }
    if (!registry.OpenKey(item.Path, true))
        return false;
    // A value that was there before and is no earlier installation's is the user's: the log
    // keeps it, so that the uninstaller writes it back.
    TRegistryItem logged = item;
    // earlier finds the same value in the earlier log, matched on root, with path and name
    // compared ignoring case.
    bool existed = registry.ValueExists(item.Param);
    auto earlier = std::find_if(FEarlier.Registry.begin(), FEarlier.Registry.end(), [&](const TRegistryItem& value) {
        return !value.Key && value.Root == item.Root && SameText(value.Path, item.Path) && SameText(value.Param, item.Param);
    });
    if (existed) {
        // the value being replaced goes into the journal, so that a rollback writes it back
        TRegDataType type = registry.GetDataType(item.Param);
        std::string old;
        // The old value is read by its stored type: integers become decimal text, and the parts of
        // a multi-string are joined with NUL characters.
        if (type == rdInteger)
            old = std::to_string(registry.ReadInteger(item.Param));
        else if (type == rdBinary)
            old = registry.ReadBinaryData(item.Param);
        else if (type == rdMultiString)
            for (const auto& text : registry.ReadMultiString(item.Param))
                old += (old.empty() ? "" : std::string(1, '\0')) + text;
        else
            old = registry.ReadString(item.Param);
        if (!Journal->RegistryReplaced(item.Root, item.Path, item.Param, type, old))
            return false;
        // As with INI values, a value found before is the user's unless the earlier log has it; in
        // that case the earlier log's recorded previous value is kept.
        logged.HadPrevious = earlier == FEarlier.Registry.end();
        logged.PreviousType = type;
        logged.Previous = old;
        if (earlier != FEarlier.Registry.end()) {  // the earlier installation's view stays
            logged.HadPrevious = earlier->HadPrevious;
            logged.PreviousType = earlier->PreviousType;
            logged.Previous = earlier->Previous;
        }
    } else if (!Journal->RegistryWritten(item.Root, item.Path, item.Param, false)) {
        // A journal failure stops the step before anything is written.
        return false;
    }
    // The item's type picks the writer; integer values go through atoi, so non-numeric text
    // becomes 0.
    switch (item.Type) {
    case srtStr: registry.WriteString(item.Param, value); break;
    case srtMultiStr: registry.WriteExpandString(item.Param, value); break;
    case srtInt: registry.WriteInteger(item.Param, std::atoi(value.c_str())); break;
    default: registry.WriteBinaryData(item.Param, value); break;
    }
    Log.Registry.push_back(logged);
    return true;
}

bool TRunInstall::MakeRegistryKeys()
{
    for (auto item : RegistryList) {
        // Path and name are expanded here; the value is expanded in WriteRegistryItem.
        item.Path = Config.ExpandVariables(item.Path);
        item.Param = Config.ExpandVariables(item.Param);
        try {
            // Add writes the value. Any other action deletes the named value, or the key itself
            // when no name is given.
            if (item.Action == iaAdd) {
                if (!WriteRegistryItem(item))
                    return false;
            } else if (item.Param.empty() ? !DeleteEmptyRegistryKey(item.Root, item.Path)
                                          : !DeleteRegistryValue(item.Root, item.Path, item.Param)) {
                return false;
            }
        } catch (const std::exception& error) {
            return Fail("RI.MakeRegistryKeys: error: " + std::string(error.what()));
        }
    }
    return true;
}

// Shared-object servers need no registration here; they are logged so the uninstaller knows them.
bool TRunInstall::RegisterCOMServers()
{
    // Only files that did not exist before this run are logged.
    for (int i = 0; i < InstallList.Count(); ++i)
        if ((InstallList[i].Flags & ifRegServer) && !InstallList[i].DstFullFileExists)
            Log.Servers.push_back({InstallList[i].DstFullFile, !(InstallList[i].Flags & ifDontLog)});
    return true;
}

bool TRunInstall::RegisterFonts()
{
    for (int i = 0; i < InstallList.Count(); ++i) {
        const auto& entry = InstallList[i];
        if (!(entry.Flags & ifRegFont))
            continue;
        // fc-cache runs on the font's folder once per font entry, and only a positive result fails
        // the step.
        std::string folder = entry.DstFullFile.substr(0, entry.DstFullFile.rfind('/'));
        // A system without fontconfig still shows the file once its cache is rebuilt elsewhere.
        if (RunAndWait("fc-cache", {folder}) > 0)
            return false;
        // Only fonts that were not there before go into the log.
        if (!entry.DstFullFileExists)
            Log.Fonts.push_back({entry.DstFullFile, !(entry.Flags & ifDontLog)});
    }
    return true;
}

bool TRunInstall::RunApps(int startMode)
{
    // Programs of the given start mode run in list order, and the first failure stops the rest.
    for (const auto& item : RunAppsList)
        if (item.StartMode == startMode &&
            !RunProjectProgram(NativeTarget(Config.ExpandVariables(item.Command)), Config.ExpandVariables(item.Arguments),
                               item.Flags))
            return false;
    return true;
}

// The programs the uninstaller runs go into the log expanded: the uninstaller has no project.
void TRunInstall::LogUninstallPrograms()
{
    // Only before- and after-uninstall programs are logged, with command and arguments expanded
    // and the command turned into a POSIX path.
    for (auto item : RunAppsList) {
        if (item.StartMode != stBeforeUninstall && item.StartMode != stAfterUninstall)
            continue;
        item.Command = NativeTarget(Config.ExpandVariables(item.Command));
        item.Arguments = Config.ExpandVariables(item.Arguments);
        item.Log = !(item.Flags & ifDontLog);
        Log.RunApps.push_back(item);
    }
}
