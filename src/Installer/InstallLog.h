// The install log: what an installation created (files, folders, registry values, INI keys,
// desktop entries, fonts) and the programs the uninstallation runs, written as XML into the
// uninstaller and undone by the rollback.
#pragma once

#include "Platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRegistryItem {
    HKEY Root = HKEY_CURRENT_USER;
    std::string Path;   // with a leading backslash
    std::string Param;  // empty: the key itself
    int Type = 0;
    std::string Value;
    int Action = 0;
    uint16_t Flags = 0;
    std::string Condition;
    bool Log = true;
};

struct TIniFileItem {
    std::string File, Section, Key, Value;
    int Action = 0;
    uint16_t Flags = 0;
    std::string Condition;
    bool Log = true;
};

struct TShortCutItem {
    std::string Name, Target, Arguments, WorkDir;
    int ShowMode = 0;
    std::string IconFile;
    int Icon = 0;
    std::string HotKey, Description;
    int Action = 0;
    uint16_t Flags = 0;
    std::string Condition;
    bool Log = true;
};

struct TRunAppsItem {
    std::string Command, Arguments, WorkDir;
    int ShowMode = 0;
    std::string Message;
    int StartMode = 1;
    uint16_t Flags = 0;
    std::string Condition;
    bool Log = true;
};

// Arguments of a command line: blank-separated, double quotes grouping.
std::vector<std::string> SplitArguments(const std::string& text);

// Starts a program of the project without a shell: arguments split at blanks, double quotes
// grouping. Waits for it unless "dont_wait"; true when it ran and exited 0, or whatever its
// exit code with "check_exitcode" (a program not waited for succeeds once started, or always
// without "check_exitcode").
bool RunProjectProgram(const std::string& command, const std::string& arguments, uint16_t flags);

struct TLogString {
    std::string Text;
    bool Log = true;
};

class TInstallerLog {
public:
    std::vector<TRegistryItem> Registry;
    std::vector<TIniFileItem> IniFiles;
    std::vector<TShortCutItem> ShortCuts;
    std::vector<TLogString> Servers, Fonts, Files, Dirs;
    // The programs to run before and after the uninstallation, expanded: the seven sections
    // have no place for them, so they follow as an eighth, "runapps".
    std::vector<TRunAppsItem> RunApps;

    // The log document: XML declaration, "uninstall" with "appname" and the seven sections,
    // two blanks per level, CR LF line ends; items with their log switch off are left out.
    std::string ToXml(const std::string& appName) const;
    // Reads a log written by ToXml; raises for an unparsable document or an unknown action word.
    // "remove" items are passed over.
    void FromXml(const std::string& xml, std::string& appName);

    // Undoes the logged operations, each list from last to first: registry, INI keys, links,
    // files, folders; then cleans every logged folder and installFolder. True when every step
    // succeeded.
    bool Rollback(const std::string& installFolder) const;
    // Runs the logged programs of that start moment in order; false when one failed.
    bool RunPrograms(int startMode) const;
};

// Deletes the zero-length files and empty subfolders under folder, then the folder itself if
// it is then empty. Files with content are never touched.
void CleanFolder(const std::string& folder);

// A shell link of this system: a desktop entry, name + ".desktop".
std::string DesktopEntryPath(const std::string& linkName);

// Removes the logged registry item: its value, or the whole key when the value name is empty.
bool DeleteRegistryItem(HKEY root, const std::string& path, const std::string& param);
