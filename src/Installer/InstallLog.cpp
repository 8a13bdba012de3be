/*
 * Turns an install log into an XML document and back, and undoes what it lists. ToXml writes each
 * list as a section of "add" items. FromXml reads back only the items whose action is "add".
 * TakeOver puts an earlier run's items in front of this run's items. Rollback then walks each list
 * newest first: registry, INI keys, desktop entries, files, the running uninstaller, then folders.
 * Each outcome goes into the report's Kept or Failed list. Values the installation replaced travel
 * as hex bytes (registry) or plain text (INI), so the undo can write them back.
 */
#include "Installer/InstallLog.h"

#include "Installer/SetupConfig.h"
#include "Platform/RegistryTools.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/Process.h"
#include "qlib/TextTools.h"
#include "qlib/Xml/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A value's bytes (binary data, NUL-separated strings) in an attribute.
std::string HexText(const std::string& bytes)
{
    // Each byte gives two lowercase digits, high nibble first: the bytes 0x00 and 0x61 become
    // "0061".
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Reverses HexText: "0061" gives the bytes 0x00 and 0x61. Only whole pairs are read, so an odd
// trailing digit is dropped, and an empty attribute gives no bytes.
std::string BytesOfHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

std::string TInstallerLog::ToXml(const std::string& appName) const
{
    TXML xml(false, false);
    xml.AddChild("uninstall", "");
    xml.GoToChild();
    xml.SetAttribute("version", "2.0");
    xml.AddChild("appname", appName);
    // Adds the container element and steps into it. For each entry with Log set, it adds one item
    // element and lets fill set that item's attributes. Every GoToChild is matched by a
    // GoToParent, so the next section is added beside this one under "uninstall".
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
    // Lists of plain TLogString entries: each item carries action "add" and its text under the one
    // attribute given.
    auto strings = [&](const char* name, const char* item, const std::vector<TLogString>& list, const char* attr) {
        section(name, item, list, [&](const TLogString& entry) {
            xml.SetAttribute("action", "add");
            xml.SetAttribute(attr, entry.Text);
        });
    };
    section("files", "file", Files, [&](const TLogString& entry) {
        xml.SetAttribute("action", "add");
        xml.SetAttribute("filename", entry.Text);
        // A Size of -1 means the file was never measured, so no size or digest is written. FromXml
        // then leaves Size at -1, and StillInstalled rejects such a file.
        if (entry.Size >= 0) {
            xml.SetAttribute("size", std::to_string(entry.Size));
            xml.SetAttribute("sha256", entry.Checksum);
        }
    });
    section("registry", "reg", Registry, [&](const TRegistryItem& entry) {
        xml.SetAttribute("action", ActionWord(entry.Action));
        xml.SetAttribute("key", FullKeyName(entry.Root, entry.Path));
        xml.SetAttribute("param", entry.Param);
        xml.SetAttribute("type", RegTypeWord(entry.Type));
        // Rollback never reads the installed value; it deletes or restores by name, so the value
        // attribute stays empty.
        xml.SetAttribute("value", "");
        if (entry.Key)
            xml.SetAttribute("created", "key");
        if (entry.HadPrevious) {
            xml.SetAttribute("previoustype", std::to_string(entry.PreviousType));
            // Hex is used because the previous value can hold NUL bytes (multi-strings) or binary
            // data.
            xml.SetAttribute("previous", HexText(entry.Previous));
        }
    });
    section("inifiles", "ini", IniFiles, [&](const TIniFileItem& entry) {
        xml.SetAttribute("action", ActionWord(entry.Action));
        xml.SetAttribute("filename", entry.File);
        xml.SetAttribute("section", entry.Section);
        xml.SetAttribute("param", entry.Key);
        xml.SetAttribute("value", entry.Value);
        if (entry.SectionCreated)
            xml.SetAttribute("created", "section");
        if (entry.HadPrevious) {
            // The separate "restore" flag lets an empty previous value still count as one to write
            // back.
            xml.SetAttribute("restore", "1");
            xml.SetAttribute("previous", entry.Previous);
        }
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
        // Any start mode other than stBeforeUninstall is written as "after_uninstall".
        xml.SetAttribute("whenstart", entry.StartMode == stBeforeUninstall ? "before_uninstall" : "after_uninstall");
        // Builds a comma list: both flags give "dont_wait,check_exitcode", and neither gives an
        // empty string.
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
    // The document element is the first child of xml.Root, and it must be "uninstall", or
    // ESetupError is thrown.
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
    for (const TTag* tag : items("files", "file")) {
        // Log is set to true so that a log read back is written out whole again by ToXml.
        TLogString file{Attr(tag, "filename"), true};
        if (!Attr(tag, "size").empty()) {
            file.Size = std::atoll(Attr(tag, "size").c_str());
            file.Checksum = Attr(tag, "sha256");
        }
        Files.push_back(file);
    }
    for (const TTag* tag : items("registry", "reg")) {
        TRegistryItem item;
        std::string key = Attr(tag, "key");
        item.Root = RootFromKey(key);
        item.Path = PathFromKey(key);
        item.Param = Attr(tag, "param");
        // An item without a type attribute is taken as "str".
        item.Type = ParseRegType(Attr(tag, "type").empty() ? "str" : Attr(tag, "type"));
        item.Flags = ParseFlags(Attr(tag, "flags"));
        item.Key = Attr(tag, "created") == "key";
        // The presence of previoustype decides HadPrevious; when it is absent, atoi of the empty
        // text gives 0.
        item.HadPrevious = !Attr(tag, "previoustype").empty();
        item.PreviousType = std::atoi(Attr(tag, "previoustype").c_str());
        item.Previous = BytesOfHex(Attr(tag, "previous"));
        Registry.push_back(item);
    }
    for (const TTag* tag : items("inifiles", "ini")) {
        TIniFileItem item;
        item.File = Attr(tag, "filename");
        item.Section = Attr(tag, "section");
        item.Key = Attr(tag, "param");
        item.Value = Attr(tag, "value");
        item.Flags = ParseFlags(Attr(tag, "flags"));
        item.SectionCreated = Attr(tag, "created") == "section";
        item.HadPrevious = Attr(tag, "restore") == "1";
        item.Previous = Attr(tag, "previous");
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

// The call comes before "&& ok", so each matching program still runs after an earlier one has
// failed.
bool TInstallerLog::RunPrograms(int startMode) const
{
    bool ok = true;
    for (const auto& item : RunApps)
        if (item.StartMode == startMode)
            ok = RunProjectProgram(item.Command, item.Arguments, item.Flags) && ok;
    return ok;
}

// A double quote toggles grouping and is dropped. A blank or tab outside quotes ends an argument,
// and runs of blanks add nothing. The flag any lets a bare "" yield an empty argument: a "b c" ""
// gives a, b c and an empty string.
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
    // A program not waited for counts as failed only when it could not start and check_exitcode is
    // set.
    if (flags & ifDontWait)
        return StartDetached(command, SplitArguments(arguments)) || !(flags & ifCheckExitCode);
    int code = RunAndWait(command, SplitArguments(arguments));
    // A result of -1 fails whatever the flags say. Exit code 3 fails without check_exitcode and
    // passes with it.
    return code != -1 && (code == 0 || (flags & ifCheckExitCode));
}

bool DeleteRegistryValue(HKEY root, const std::string& path, const std::string& param)
{
    try {
        TRegistry registry(root);
        // A key that cannot be opened has nothing to delete, so this counts as success.
        if (!registry.OpenKey(path, false))
            return true;
        return !registry.ValueExists(param) || registry.DeleteValue(param);
    } catch (const std::exception&) {
        return false;
    }
}

bool RestoreRegistryValue(HKEY root, const std::string& key, const std::string& name, TRegDataType type,
                          const std::string& data)
{
    try {
        TRegistry registry(root);
        if (!registry.OpenKey(key, true))
            return false;
        switch (type) {
        case rdExpandString: registry.WriteExpandString(name, data); break;
        // Integers travel as decimal text. Text that is not a number makes stoi throw, which the
        // catch turns into false.
        case rdInteger: registry.WriteInteger(name, std::stoi(data)); break;
        case rdBinary: registry.WriteBinaryData(name, data); break;
        case rdMultiString: {
            std::vector<std::string> strings;
            // Splits at NUL bytes: "a\0b" gives "a" and "b", "a\0" gives "a" and an empty string,
            // and empty data gives one empty string.
            for (size_t start = 0; start <= data.size();) {
                size_t end = std::min(data.find('\0', start), data.size());
                strings.push_back(data.substr(start, end - start));
                start = end + 1;
            }
            registry.WriteMultiString(name, strings);
            break;
        }
        // Plain strings and any other type are written back as strings.
        default: registry.WriteString(name, data); break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DeleteEmptyRegistryKey(HKEY root, const std::string& path, bool* kept)
{
    try {
        TRegistry registry(root);
        if (!registry.OpenKeyReadOnly(path))
            return true;
        // A key that still holds anything stays and sets *kept, yet this still counts as success,
        // so Rollback reports it as kept rather than failed.
        if (!registry.GetValueNames().empty() || !registry.GetKeyNames().empty()) {
            if (kept)
                *kept = true;
            return true;
        }
        registry.CloseKey();
        return registry.DeleteKey(path);
    } catch (const std::exception&) {
        return false;
    }
}

std::string DesktopEntryPath(const std::string& linkName)
{
    // Name already carries the entry's folder, so Rollback unlinks this path directly.
    return linkName + ".desktop";
}

bool StillInstalled(const TLogString& file)
{
    struct stat info;
    // The cheap checks come before the digest. A file never measured (Size < 0), missing, a
    // symbolic link (lstat does not follow it), not a regular file or of another size is not the
    // installed file.
    if (file.Size < 0 || ::lstat(file.Text.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != file.Size)
        return false;
    return FileSha256(file.Text) == file.Checksum;
}

bool TInstallerLog::OwnsFile(const std::string& path) const
{
    // The path must equal the logged text exactly.
    return std::any_of(Files.begin(), Files.end(),
                       [&](const TLogString& file) { return file.Text == path && StillInstalled(file); });
}

void TInstallerLog::TakeOver(const TInstallerLog& earlier)
{
    // Keeps the earlier items that no current item matches, then appends all the current items. A
    // current item wins over its earlier twin, and older items stay in front, so Rollback's
    // reverse walk undoes the newest run first.
    auto prepend = [](auto& list, const auto& old, auto same) {
        std::remove_reference_t<decltype(list)> merged;
        for (const auto& item : old)
            if (std::none_of(list.begin(), list.end(), [&](const auto& now) { return same(item, now); }))
                merged.push_back(item);
        merged.insert(merged.end(), list.begin(), list.end());
        list = std::move(merged);
    };
    auto sameText = [](const TLogString& a, const TLogString& b) { return a.Text == b.Text; };
    prepend(Files, earlier.Files, sameText);
    prepend(Dirs, earlier.Dirs, sameText);
    prepend(Servers, earlier.Servers, sameText);
    prepend(Fonts, earlier.Fonts, sameText);
    prepend(Registry, earlier.Registry, [](const TRegistryItem& a, const TRegistryItem& b) {
        // Key items match on root and path alone; value items also need the same param.
        return a.Root == b.Root && SameText(a.Path, b.Path) && a.Key == b.Key && (a.Key || SameText(a.Param, b.Param));
    });
    prepend(IniFiles, earlier.IniFiles, [](const TIniFileItem& a, const TIniFileItem& b) {
        return a.File == b.File && SameText(a.Section, b.Section) && a.Key == b.Key;
    });
    prepend(ShortCuts, earlier.ShortCuts, [](const TShortCutItem& a, const TShortCutItem& b) { return a.Name == b.Name; });
    prepend(RunApps, earlier.RunApps, [](const TRunAppsItem& a, const TRunAppsItem& b) {
        return a.Command == b.Command && a.Arguments == b.Arguments && a.StartMode == b.StartMode;
    });
}

namespace {

// Whether the INI file holds nothing but headers of the sections named: no entry, no comment.
bool OnlySections(const std::string& file, const std::vector<std::string>& sections)
{
    auto bytes = ReadFileBytes(file, MaxIniFileBytes);
    if (!bytes)
        return false;
    for (const std::string& line : SplitLines(*bytes)) {
        std::string text = Trim(line);
        if (text.empty())
            continue;
        // Every non-blank line must be a bracketed header naming one of the sections. For example,
        // "[Main]" passes when Main is listed, but "key=1" or "[Other]" fails. A file of only
        // blank lines passes.
        if (text.size() < 2 || text.front() != '[' || text.back() != ']' ||
            std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& name) { return SameText(name, text.substr(1, text.size() - 2)); }))
            return false;
    }
    return true;
}

} // namespace

bool TInstallerLog::Rollback(const std::string& ownPath, const TSetupConfig& texts, TRollbackReport& report) const
{
    // Adds a message with the item's name and the system's reason for the error.
    auto failed = [&](const std::string& what, int error) {
        report.Failed.push_back(texts.Text(1729, what, texts.SystemReason(error)));
    };
    for (auto item = Registry.rbegin(); item != Registry.rend(); ++item) {
        std::string name = FullKeyName(item->Root, item->Path);
        bool kept = false;
        // A key made by the installation goes only when empty. A replaced value is written back,
        // and any other value is deleted.
        bool done = item->Key           ? DeleteEmptyRegistryKey(item->Root, item->Path, &kept)
                    : item->HadPrevious ? RestoreRegistryValue(item->Root, item->Path, item->Param,
                                                               TRegDataType(item->PreviousType), item->Previous)
                                        : DeleteRegistryValue(item->Root, item->Path, item->Param);
        if (!done)
            failed(item->Key ? name : name + "\\" + item->Param, errno);
        else if (kept)
            report.Kept.push_back(texts.Text(1727, name));
    }
    // A file the installation made that nobody changed goes whole, so the entries written into
    // it need no rewrite (which a full disk would refuse).
    for (auto item = IniFiles.rbegin(); item != IniFiles.rend(); ++item) {
        // Missing files are passed over.
        if (::access(item->File.c_str(), F_OK) != 0 || OwnsFile(item->File))
            continue;
        try {
            TQorvaIniFile ini(item->File);
            if (!ini.ValueExists(item->Section, item->Key))
                continue;
            // A value that differs from the one installed was changed by the user, so it is left
            // and reported as kept.
            if (ini.ReadString(item->Section, item->Key, "") != item->Value) {
                report.Kept.push_back(texts.Text(1728, item->Section + "/" + item->Key, item->File));
                continue;
            }
            // Writing the previous value back leaves the section in place.
            if (item->HadPrevious) {
                ini.WriteString(item->Section, item->Key, item->Previous);
                continue;
            }
            ini.DeleteKey(item->Section, item->Key);
            std::vector<std::string> keys;
            ini.ReadSection(item->Section, keys);
            // The section goes only when the installation wrote its header and no key is left in
            // it.
            if (item->SectionCreated && keys.empty())
                ini.EraseSection(item->Section);
        } catch (const std::exception&) {
            // Any exception while reading or writing the file is reported as a failure for that
            // file.
            failed(item->File, errno);
        }
    }
    for (auto item = ShortCuts.rbegin(); item != ShortCuts.rend(); ++item) {
        std::string path = DesktopEntryPath(item->Name);
        // An entry already gone is not a failure.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            failed(path, errno);
    }
    for (auto file = Files.rbegin(); file != Files.rend(); ++file) {
        std::error_code error;
        // The running uninstaller is skipped here; it is removed after this loop. The error_code
        // overload returns false instead of throwing, for example when ownPath is empty.
        if (::access(file->Text.c_str(), F_OK) != 0 || std::filesystem::equivalent(file->Text, ownPath, error))
            continue;
        std::vector<std::string> sections;
        for (const auto& item : IniFiles)
            if (item.File == file->Text && item.SectionCreated)
                sections.push_back(item.Section);
        // an INI file the installation made, left with nothing but its own empty sections
        bool emptied = !sections.empty() && OnlySections(file->Text, sections);
        // An emptied INI file is removed even though its checksum no longer matches, because the
        // installation's writes changed it. Any other file that no longer matches is kept and
        // reported.
        if (!emptied && !StillInstalled(*file))
            report.Kept.push_back(texts.Text(1725, file->Text));
        else if (::unlink(file->Text.c_str()) != 0 && errno != ENOENT)
            failed(file->Text, errno);
    }
    // The uninstaller goes after the files and before the folders, so the folder holding it can be
    // empty when its turn comes.
    if (!ownPath.empty() && ::unlink(ownPath.c_str()) != 0 && errno != ENOENT)
        failed(ownPath, errno);
    // Folders go newest first, children before parents. ENOTEMPTY or EEXIST means something else
    // is still inside, so the folder is kept.
    for (auto dir = Dirs.rbegin(); dir != Dirs.rend(); ++dir) {
        if (::rmdir(dir->Text.c_str()) == 0 || errno == ENOENT)
            continue;
        if (errno == ENOTEMPTY || errno == EEXIST)
            report.Kept.push_back(texts.Text(1726, dir->Text));
        else
            failed(dir->Text, errno);
    }
    // Kept items do not count as failures.
    return report.Failed.empty();
}
