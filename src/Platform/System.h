// Where the running program is and where its files live: read-only data beside the
// executable, else in share/qorvaplayer/ of the prefix it is installed under; writable files
// beside it when that folder is writable and not under a prefix (a portable install), else
// in $XDG_CONFIG_HOME/QorvaPlayer/.
#pragma once

#include <string>

std::string ExecutablePath();    // full path of the running program
std::string ExecutableFolder();  // its folder, with a trailing separator

// Full path of a read-only data file or folder ("QorvaPlayer.lng", "Skins"); the beside-the-
// executable path when neither place has it.
std::string ReadOnlyDataPath(const std::string& name);
// share/qorvaplayer/ of the prefix the program is installed under (with a trailing
// separator); empty when the program does not run from a prefix (a build or portable folder).
std::string SharedDataFolder();

// Folder for writable files (with a trailing separator), created when missing.
std::string WritableFolder();
std::string WritableFilePath(const std::string& name);

// $XDG_CONFIG_HOME, else ~/.config (no trailing separator).
std::string UserConfigFolder();
