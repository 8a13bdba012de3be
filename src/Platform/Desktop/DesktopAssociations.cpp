// Desktop entry, mimeapps.list and desktop database for the file associations.
#include "Platform/Desktop/DesktopAssociations.h"

#include "Platform/KeyFileLines.h"
#include "Platform/System.h"
#include "qlib/FileTools.h"
#include "qlib/Process.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

const char* const DefaultSection = "Default Applications";
const char* const AddedSection = "Added Associations";

// The variable is used only when it is an absolute path; otherwise HOME plus the default is used,
// e.g. XDG_DATA_HOME="rel" and HOME=/home/u give "/home/u/.local/share". With HOME unset the
// result is the bare relative default.
std::string EnvironmentFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + homeRelative;
}

// The IDs of a ";"-separated list value.
std::vector<std::string> IdList(const std::string& value) { return SplitList(value, ';'); }

// Each id is followed by ";", e.g. {a.desktop, b.desktop} gives "a.desktop;b.desktop;"; an empty
// list gives "".
std::string JoinIds(const std::vector<std::string>& ids)
{
    std::string value;
    for (const auto& id : ids)
        value += id + ";";
    return value;
}

// Replaces a user's file through a temporary file and a rename; a link keeps pointing at
// the file it names, whose content is replaced.
void ReplaceFile(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    // Resolving links first makes the rename replace the linked-to file, not the link; a path that
    // does not exist yet makes canonical fail and is written as given.
    std::string target = std::filesystem::canonical(path, error).string();
    if (error)
        target = path;
    if (IsReadOnlyFile(target))
        throw EDesktopFileError(FormatText("Cannot write file \"%s\": the file is read-only", path.c_str()));
    // A failure to create folders is ignored here and surfaces as WriteFileAtomic's failure.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    if (!WriteFileAtomic(target, bytes))
        throw EDesktopFileError(FormatText("Cannot write file \"%s\"", path.c_str()));
}

std::string DesktopEntryPath() { return UserApplicationsFolder() + "/" + PlayerDesktopId; }

// The key that tells the entry the associations wrote from an installed one; entries written
// before it carried the file types' description as their comment.
const char* const AssociationsMark = "X-Qorva-Associations=true";
const char* const EarlierAssociationsComment = "Comment=Qorva Player 3.5 XP File";

// $XDG_DATA_DIRS, else the standard's default, in order.
std::vector<std::string> SystemDataFolders()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> folders;
    // Relative entries and empty items, such as the one in "a::b", are dropped.
    for (const auto& folder : SplitList(value && *value ? value : "/usr/local/share:/usr/share", ':'))
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
    return folders;
}

} // namespace

std::string DesktopEntryValue(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // Tab is the only control character allowed; a newline would end the value and start a new
        // key.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            throw EDesktopFileError("A desktop entry value cannot hold a control character");
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return escaped;
}

std::string UserApplicationsFolder() { return EnvironmentFolder("XDG_DATA_HOME", "/.local/share") + "/applications"; }

std::string UserMimeInfoCache() { return UserApplicationsFolder() + "/mimeinfo.cache"; }

std::string UserMimeAppsList() { return EnvironmentFolder("XDG_CONFIG_HOME", "/.config") + "/mimeapps.list"; }

std::string DesktopExecArgument(const std::string& argument)
{
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument is quoted so it stays a separate argument; "/opt/my app/run" is quoted
    // because of its space.
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string text = quote ? "\"" : "";
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw EDesktopFileError("A program path with a control character cannot be written to a desktop entry");
        // % is doubled inside and outside quotes because Exec field codes start with it.
        if (c == '%')
            text += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            text += std::string("\\") + c;
        else
            text += c;
    }
    if (quote)
        text += "\"";
    // The key-file escape comes last, so a backslash that the quoting already doubled ends up as
    // four backslashes in the file.
    return DesktopEntryValue(text);
}

std::string DesktopEntryText(const TDesktopEntry& entry)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + DesktopEntryValue(entry.Name) + "\n";
    if (!entry.Comment.empty())
        text += "Comment=" + DesktopEntryValue(entry.Comment) + "\n";
    if (!entry.PolishComment.empty())
        text += "Comment[pl]=" + DesktopEntryValue(entry.PolishComment) + "\n";
    // Exec goes in as given because its arguments were already escaped by DesktopExecArgument.
    text += "Exec=" + entry.Exec + "\n";
    if (!entry.Icon.empty())
        text += "Icon=" + DesktopEntryValue(entry.Icon) + "\n";
    // NoDisplay keeps this entry out of menus; the final mark line lets IsAssociationsDesktopEntry
    // recognise the file later.
    text += "Terminal=false\n"
            "NoDisplay=true\n"
            "Categories=AudioVideo;Video;Player;\n"
            "MimeType=" + DesktopEntryValue(JoinIds(entry.MimeTypes)) + "\n" +
            AssociationsMark + "\n";
    return text;
}

bool IsAssociationsDesktopEntry(const std::string& path)
{
    // An unreadable or missing file reads as empty and so counts as not ours.
    std::string text = ReadFileBytes(path, 1 << 20).value_or("");
    for (const auto& line : SplitLines(text))
        if (line == AssociationsMark || line == EarlierAssociationsComment)
            return true;
    return false;
}

std::string PlayerIcon()
{
    std::vector<std::string> folders{EnvironmentFolder("XDG_DATA_HOME", "/.local/share")};
    for (const auto& folder : SystemDataFolders())
        folders.push_back(folder);
    // The user's folder is searched before the system ones; the first scalable or 48x48 SVG or PNG
    // found makes the theme name usable.
    for (const auto& folder : folders)
        for (const char* file : {"/icons/hicolor/scalable/apps/", "/icons/hicolor/48x48/apps/"})
            for (const char* extension : {".svg", ".png"})
                if (std::filesystem::exists(folder + file + PlayerIconName + extension))
                    return PlayerIconName;
    // Otherwise the bundled SVG is named by its full path, which an Icon key also accepts.
    return ReadOnlyDataPath(std::string("icons/hicolor/scalable/apps/") + PlayerIconName + ".svg");
}

bool InstalledDesktopEntryExists()
{
    // A file of our id in the user's folder decides alone: if it is ours, a system entry of the
    // same id is not consulted.
    if (std::filesystem::exists(DesktopEntryPath()))
        return !IsAssociationsDesktopEntry(DesktopEntryPath());
    for (const auto& folder : SystemDataFolders())
        if (std::filesystem::exists(folder + "/applications/" + PlayerDesktopId))
            return true;
    return false;
}

void WriteDesktopEntry(const TDesktopEntry& entry)
{
    // An installed entry is never overwritten; the associations then name it as it is.
    if (!InstalledDesktopEntryExists())
        ReplaceFile(DesktopEntryPath(), DesktopEntryText(entry));
}

bool RemoveDesktopEntry()
{
    std::error_code error;
    // Only a file carrying our mark is removed; a failing remove gives false.
    return IsAssociationsDesktopEntry(DesktopEntryPath()) && std::filesystem::remove(DesktopEntryPath(), error);
}

bool MimeAppsListIsEmpty()
{
    for (const auto& line : SplitLines(ReadFileBytes(UserMimeAppsList()).value_or(""))) {
        std::string text = Trim(line);
        // Section headers and blank or whitespace-only lines don't count; a comment line counts as
        // content.
        if (!text.empty() && !(text.front() == '[' && text.back() == ']'))
            return false;
    }
    return true;
}

std::map<std::string, std::string> UserDefaultApplications(const std::vector<std::string>& mimeTypes)
{
    TKeyFileLines file(ReadFileBytes(UserMimeAppsList()).value_or(""));
    std::map<std::string, std::string> defaults;
    for (const auto& type : mimeTypes)
        defaults[type] = file.Value(DefaultSection, type).value_or("");
    return defaults;
}

std::vector<std::string> TypesNamingOurEntry()
{
    TKeyFileLines file(ReadFileBytes(UserMimeAppsList()).value_or(""));
    std::vector<std::string> types;
    for (const char* section : {DefaultSection, AddedSection})
        for (const auto& type : file.Keys(section)) {
            // A type listed in both sections is added once, in first-seen order.
            auto ids = IdList(file.Value(section, type).value_or(""));
            if (std::find(ids.begin(), ids.end(), PlayerDesktopId) != ids.end() &&
                std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
    return types;
}

bool IsOurDefault(const std::string& value)
{
    auto ids = IdList(value);
    // Only the first id counts: a value with another id before ours is not our default.
    return !ids.empty() && ids.front() == PlayerDesktopId;
}

void ChangeMimeAppsList(const TMimeAppsChange& change)
{
    std::string path = UserMimeAppsList();
    // A missing file reads as empty, but one that exists and cannot be read aborts before anything
    // is written.
    std::optional<std::string> bytes = ReadFileBytes(path, 64u << 20);
    if (!bytes && std::filesystem::exists(path))
        throw EDesktopFileError(FormatText("Cannot read file \"%s\"", path.c_str()));
    TKeyFileLines file(bytes.value_or(""));

    for (const auto& type : change.Claim) {
        // A default already starting with our id is left as it is, so ids listed behind ours
        // survive.
        if (!IsOurDefault(file.Value(DefaultSection, type).value_or("")))
            file.SetValue(DefaultSection, type, std::string(PlayerDesktopId) + ";");
        auto added = IdList(file.Value(AddedSection, type).value_or(""));
        if (std::find(added.begin(), added.end(), PlayerDesktopId) == added.end()) {
            // Our id goes first in the added list, e.g. "a.desktop;" becomes our id followed by
            // "a.desktop;".
            added.insert(added.begin(), PlayerDesktopId);
            file.SetValue(AddedSection, type, JoinIds(added));
        }
    }
    for (const auto& [type, previous] : change.Release) {
        // The previous default comes back only while ours is still first; a default the user
        // changed meanwhile is kept.
        if (IsOurDefault(file.Value(DefaultSection, type).value_or(""))) {
            if (previous.empty())
                file.DeleteKey(DefaultSection, type);
            else
                file.SetValue(DefaultSection, type, previous);
        }
        if (auto value = file.Value(AddedSection, type)) {
            auto added = IdList(*value);
            auto ours = std::find(added.begin(), added.end(), PlayerDesktopId);
            if (ours != added.end()) {
                added.erase(ours);
                // A list left empty loses its key rather than keeping an empty value.
                if (added.empty())
                    file.DeleteKey(AddedSection, type);
                else
                    file.SetValue(AddedSection, type, JoinIds(added));
            }
        }
    }
    std::string changed = file.Bytes();
    // Nothing is written when no byte changed; with no file and nothing to write, no file is
    // created.
    if (bytes && changed == *bytes)
        return;
    if (!bytes && changed.empty())
        return;
    ReplaceFile(path, changed);
}

void NotifyAssociationsChanged()
{
    // -1: the program is not installed, and the desktop rereads the folder in its own time.
    RunAndWait("update-desktop-database", {"-q", UserApplicationsFolder()});
}

std::optional<std::string> DesktopDefaultApplication(const std::string& mimeType)
{
    std::string output;
    // 127 is the shell's "command not found" code; a negative code is likewise taken as xdg-mime
    // not having run.
    int exitCode = RunAndRead("xdg-mime", {"query", "default", mimeType}, output);
    if (exitCode < 0 || exitCode == 127)
        return std::nullopt;
    // Trailing newlines, carriage returns and spaces are trimmed; an empty result means xdg-mime
    // ran but named no default.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
        output.pop_back();
    return output;
}
