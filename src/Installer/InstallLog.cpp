#include "Installer/InstallLog.h"

#include "Installer/SetupConfig.h"
#include "Platform/RegistryTools.h"
#include "Settings/MyIniFile.h"
#include "qlib/Process.h"
#include "qlib/Xml/XmlDocument.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string TInstallerLog::ToXml(const std::string& appName) const
{
    TXML xml(false, false);
    xml.AddChild("uninstall", "");
    xml.GoToChild();
    xml.SetAttribute("version", "2.0");
    xml.AddChild("appname", appName);
    auto section = [&](const char* name, const char* item, auto& list, auto fill) {
        xml.AddChild(name, "");
        xml.GoToChild();
        for (const auto& entry : list) {
            if (!entry.Log)
                continue;
            xml.AddChild(item, "");
            xml.GoToChild();
            fill(entry);
            xml.GoToParent();
        }
        xml.GoToParent();
    };
    auto strings = [&](const char* name, const char* item, const std::vector<TLogString>& list, const char* attr) {
        section(name, item, list, [&](const TLogString& entry) {
            xml.SetAttribute("action", "add");
            xml.SetAttribute(attr, entry.Text);
        });
    };
    strings("files", "file", Files, "filename");
    section("registry", "reg", Registry, [&](const TRegistryItem& entry) {
        xml.SetAttribute("action", ActionWord(entry.Action));
        xml.SetAttribute("key", FullKeyName(entry.Root, entry.Path));
        xml.SetAttribute("param", entry.Param);
        xml.SetAttribute("type", RegTypeWord(entry.Type));
        xml.SetAttribute("value", "");
    });
    section("inifiles", "ini", IniFiles, [&](const TIniFileItem& entry) {
        xml.SetAttribute("action", ActionWord(entry.Action));
        xml.SetAttribute("filename", entry.File);
        xml.SetAttribute("section", entry.Section);
        xml.SetAttribute("param", entry.Key);
        xml.SetAttribute("value", entry.Value);
    });
    section("shortcuts", "shortcut", ShortCuts, [&](const TShortCutItem& entry) {
        xml.SetAttribute("action", ActionWord(entry.Action));
        xml.SetAttribute("name", entry.Name);
    });
    strings("servers", "server", Servers, "filename");
    strings("fonts", "font", Fonts, "filename");
    strings("dirs", "dir", Dirs, "directory");
    section("runapps", "runapp", RunApps, [&](const TRunAppsItem& entry) {
        xml.SetAttribute("action", "add");
        xml.SetAttribute("cmdline", entry.Command);
        xml.SetAttribute("arg", entry.Arguments);
        xml.SetAttribute("whenstart", entry.StartMode == stBeforeUninstall ? "before_uninstall" : "after_uninstall");
        std::string flags = entry.Flags & ifDontWait ? "dont_wait" : "";
        if (entry.Flags & ifCheckExitCode)
            flags += flags.empty() ? "check_exitcode" : ",check_exitcode";
        xml.SetAttribute("flags", flags);
    });
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + xml.SaveToString(false, "\r\n");
}

void TInstallerLog::FromXml(const std::string& text, std::string& appName)
{
    TXML xml(false, false);
    xml.LoadFromString(text);
    const TTag* root = xml.Root ? xml.Root->Children.First() : nullptr;
    if (!root || root->Name != "uninstall")
        throw ESetupError("not an install log");
    const TTag* name = ChildNamed(root, "appname");
    appName = name ? name->Text : "";
    auto items = [&](const char* section, const char* item) {
        std::vector<const TTag*> taken;
        for (const TTag* tag : ChildrenNamed(ChildNamed(root, section), item))
            if (ParseAction(Attr(tag, "action")) == iaAdd)
                taken.push_back(tag);
        return taken;
    };
    for (const TTag* tag : items("files", "file"))
        Files.push_back({Attr(tag, "filename"), true});
    for (const TTag* tag : items("registry", "reg")) {
        TRegistryItem item;
        std::string key = Attr(tag, "key");
        item.Root = RootFromKey(key);
        item.Path = PathFromKey(key);
        item.Param = Attr(tag, "param");
        item.Type = ParseRegType(Attr(tag, "type").empty() ? "str" : Attr(tag, "type"));
        item.Flags = ParseFlags(Attr(tag, "flags"));
        Registry.push_back(item);
    }
    for (const TTag* tag : items("inifiles", "ini")) {
        TIniFileItem item;
        item.File = Attr(tag, "filename");
        item.Section = Attr(tag, "section");
        item.Key = Attr(tag, "param");
        item.Value = Attr(tag, "value");
        item.Flags = ParseFlags(Attr(tag, "flags"));
        IniFiles.push_back(item);
    }
    for (const TTag* tag : items("shortcuts", "shortcut")) {
        TShortCutItem item;
        item.Name = Attr(tag, "name");
        ShortCuts.push_back(item);
    }
    for (const TTag* tag : items("servers", "server"))
        Servers.push_back({Attr(tag, "filename"), true});
    for (const TTag* tag : items("fonts", "font"))
        Fonts.push_back({Attr(tag, "filename"), true});
    for (const TTag* tag : items("dirs", "dir"))
        Dirs.push_back({Attr(tag, "directory"), true});
    for (const TTag* tag : items("runapps", "runapp")) {
        TRunAppsItem item;
        item.Command = Attr(tag, "cmdline");
        item.Arguments = Attr(tag, "arg");
        item.StartMode = ParseStartMode(Attr(tag, "whenstart"));
        item.Flags = ParseFlags(Attr(tag, "flags"));
        RunApps.push_back(item);
    }
}

bool TInstallerLog::RunPrograms(int startMode) const
{
    bool ok = true;
    for (const auto& item : RunApps)
        if (item.StartMode == startMode)
            ok = RunProjectProgram(item.Command, item.Arguments, item.Flags) && ok;
    return ok;
}

std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any || !current.empty())
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty())
        arguments.push_back(current);
    return arguments;
}

bool RunProjectProgram(const std::string& command, const std::string& arguments, uint16_t flags)
{
    if (flags & ifDontWait)
        return StartDetached(command, SplitArguments(arguments)) || !(flags & ifCheckExitCode);
    int code = RunAndWait(command, SplitArguments(arguments));
    return code != -1 && (code == 0 || (flags & ifCheckExitCode));
}

bool DeleteRegistryItem(HKEY root, const std::string& path, const std::string& param)
{
    try {
        TRegistry registry(root);
        if (param.empty())
            return !registry.KeyExists(path) || registry.DeleteKey(path);
        if (!registry.OpenKey(path, false))
            return true;
        return !registry.ValueExists(param) || registry.DeleteValue(param);
    } catch (const std::exception&) {
        return false;
    }
}

std::string DesktopEntryPath(const std::string& linkName)
{
    return linkName + ".desktop";
}

void CleanFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code error;
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error))
            CleanFolder(entry.path());
        else if (entry.is_regular_file(error) && entry.file_size(error) == 0)
            fs::remove(entry.path(), error);
    }
    ::rmdir(folder.c_str());
}

bool TInstallerLog::Rollback(const std::string& installFolder) const
{
    bool ok = true;
    for (auto item = Registry.rbegin(); item != Registry.rend(); ++item)
        ok = DeleteRegistryItem(item->Root, item->Path, item->Param) && ok;
    for (auto item = IniFiles.rbegin(); item != IniFiles.rend(); ++item) {
        if (::access(item->File.c_str(), F_OK) != 0)
            continue;
        try {
            TQorvaIniFile ini(item->File);
            ini.DeleteKey(item->Section, item->Key);
            ini.UpdateFile();
        } catch (const std::exception&) {
            ok = false;
        }
    }
    for (auto item = ShortCuts.rbegin(); item != ShortCuts.rend(); ++item) {
        std::string path = DesktopEntryPath(item->Name);
        ok = (::unlink(path.c_str()) == 0 || errno == ENOENT) && ok;
    }
    for (auto file = Files.rbegin(); file != Files.rend(); ++file)
        ok = (::unlink(file->Text.c_str()) == 0 || errno == ENOENT) && ok;
    for (auto dir = Dirs.rbegin(); dir != Dirs.rend(); ++dir)
        ::rmdir(dir->Text.c_str());  // a folder still holding a user's file stays
    for (auto dir = Dirs.rbegin(); dir != Dirs.rend(); ++dir)
        CleanFolder(dir->Text);
    CleanFolder(installFolder);
    return ok;
}
