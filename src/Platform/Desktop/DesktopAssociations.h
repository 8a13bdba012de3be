// The freedesktop side of the file associations: the player's desktop entry, its default
// applications in the user's mimeapps.list, the desktop database and the desktop's answer.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr const char* PlayerDesktopId = "qorvaplayer.desktop";
// The player's icon in the desktop's icon theme (hicolor), as installed.
inline constexpr const char* PlayerIconName = "qorvaplayer";

// A desktop file could not be written; the file on disk is unchanged.
struct EDesktopFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// $XDG_DATA_HOME/applications (else ~/.local/share/applications), no trailing separator.
std::string UserApplicationsFolder();
// $XDG_CONFIG_HOME/mimeapps.list (else ~/.config/mimeapps.list).
std::string UserMimeAppsList();
// The desktop database's cache in the user's applications folder (update-desktop-database).
std::string UserMimeInfoCache();

// One argument of an Exec line: quoted when it holds a reserved character (with ", `, $ and
// \ escaped inside the quotes), % doubled, and the key file's own backslash escape applied.
// Raises EDesktopFileError for a control character, which no Exec line can carry.
std::string DesktopExecArgument(const std::string& argument);
// text as a desktop entry's string value (backslashes escaped); EDesktopFileError for a
// control character, which would start a new key.
std::string DesktopEntryValue(const std::string& text);

struct TDesktopEntry {
    std::string Name;
    std::string Comment;
    std::string PolishComment;  // Comment[pl]; may be empty
    std::string Exec;           // the whole Exec value, arguments already quoted
    std::string Icon;           // an icon file's full path or an icon name; may be empty
    std::vector<std::string> MimeTypes;
};
// The entry's text, marked as the one the file associations wrote (a hidden entry that only
// carries the types: an installed menu entry of the same id is somebody else's).
std::string DesktopEntryText(const TDesktopEntry& entry);
// Whether the desktop file at path is one the file associations wrote (now or earlier).
bool IsAssociationsDesktopEntry(const std::string& path);

// The player's icon: its theme name once an icon theme folder of the user's or the system's
// holds it, else the picture beside the program.
std::string PlayerIcon();

// Whether the desktop already has an entry of our id that the file associations did not
// write: the installer's or a package's menu entry, which the associations then name as it is.
bool InstalledDesktopEntryExists();
// Writes our desktop entry into the user's applications folder (created when missing), unless
// an installed entry of that id is there.
void WriteDesktopEntry(const TDesktopEntry& entry);
// Removes the desktop entry the associations wrote; false when there was none (an installed
// entry of that id is never removed).
bool RemoveDesktopEntry();

// Whether the user's mimeapps.list holds nothing but section headers and blank lines.
bool MimeAppsListIsEmpty();
// The user's [Default Applications] value of each type ("" where there is none).
std::map<std::string, std::string> UserDefaultApplications(const std::vector<std::string>& mimeTypes);
// The types whose default or added applications in the user's mimeapps.list name our entry.
std::vector<std::string> TypesNamingOurEntry();
// True when a default-applications value names our entry first.
bool IsOurDefault(const std::string& value);

// One rewrite of the user's mimeapps.list: Claim makes our entry the default of those types
// and adds it to their [Added Associations]; Release takes it out of those types, putting the
// recorded previous default back (removing the key when it is "") only while the default is
// still ours. Every other line keeps its bytes. Raises EDesktopFileError (file unchanged).
struct TMimeAppsChange {
    std::vector<std::string> Claim;
    std::map<std::string, std::string> Release;  // type -> previous default value
};
void ChangeMimeAppsList(const TMimeAppsChange& change);

// Tells the desktop that associations changed: update-desktop-database on the user's
// applications folder, when that program is installed.
void NotifyAssociationsChanged();

// The desktop's default application of a type (xdg-mime query default); nullopt when
// xdg-mime cannot be run.
std::optional<std::string> DesktopDefaultApplication(const std::string& mimeType);
