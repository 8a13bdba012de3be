// The install log: what an installation created (files, folders, registry values, INI keys,
// desktop entries, fonts) and the programs the uninstallation runs, written as XML into the
// uninstaller and undone by the rollback.
#pragma once

#include "Platform/Registry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TSetupConfig;

struct TRegistryItem {
    HKEY Root = HKEY_CURRENT_USER;
    std::string Path;   // with a leading backslash
    std::string Param;  // empty: the key's default value
    bool Key = false;   // the item is the key itself, made by the installation
    // A value of the user's that the installation replaced: the uninstaller writes it back.
    bool HadPrevious = false;
    int PreviousType = 0;  // TRegDataType
    std::string Previous;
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
    bool SectionCreated = false;  // the installation wrote the section's header
    bool HadPrevious = false;     // the user's value it replaced, written back on uninstall
    std::string Previous;
};

struct TShortCutItem {
    std::string Name, Target, Arguments, WorkDir;
    int ShowMode = 0;
    std::string IconFile;
    int Icon = 0;
    std::string HotKey, Description;
    // The desktop entry's shown name (the file name when empty), its menu categories and the
    // MIME types it opens, each ";"-terminated.
    std::string Title, Categories, MimeTypes;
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
    TLogString(std::string text = {}, bool log = true) : Text(std::move(text)), Log(log) {}
    std::string Text;
    bool Log = true;
    // Of an installed file: its size and SHA-256 digest when the installation ended; the
    // uninstaller removes only a file that still has both.
    int64_t Size = -1;
    std::string Checksum;
};

// What an uninstallation left and why, and what it could not do.
struct TRollbackReport {
    std::vector<std::string> Kept;    // a user's change found: left in place
    std::vector<std::string> Failed;  // could not be undone, with the system's reason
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
    // files, folders. Only what the log lists goes, a file only while it is still the file
    // installed, a key or folder only once it is empty; ownPath (the running uninstaller) is
    // removed before the folders. True when nothing failed.
    bool Rollback(const std::string& ownPath, const TSetupConfig& texts, TRollbackReport& report) const;
    // Whether the log lists the file, and the file on disk is still the one logged.
    bool OwnsFile(const std::string& path) const;
    // Adds the items of an earlier installation's log that this one does not list again, in
    // front: the uninstaller then removes what every installation into the folder made.
    void TakeOver(const TInstallerLog& earlier);
    // Runs the logged programs of that start moment in order; false when one failed.
    bool RunPrograms(int startMode) const;
};

// Whether the file on disk has the logged size and checksum.
bool StillInstalled(const TLogString& file);

// A shell link of this system: a desktop entry, name + ".desktop".
std::string DesktopEntryPath(const std::string& linkName);

// Removes a registry value, or a key once it holds no values and no keys; true when it is
// gone or was never there, or a key stays because something else is in it (then *kept is set).
bool DeleteRegistryValue(HKEY root, const std::string& path, const std::string& param);
bool DeleteEmptyRegistryKey(HKEY root, const std::string& path, bool* kept = nullptr);
// Writes a value back as it was read (a multi-string's strings joined by NUL bytes).
bool RestoreRegistryValue(HKEY root, const std::string& key, const std::string& name, TRegDataType type,
                          const std::string& data);
