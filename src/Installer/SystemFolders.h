// Where the installer's system variables point on this system: XDG folders for the menu,
// desktop, fonts, icons and settings, /opt or ~/.local/opt for programs, a private temp folder.
#pragma once

#include <string>
#include <vector>

class TSetupConfig;

// Sets SourcePath, ParamStr, Presetup, Temporary, the folder variables, OSPlatform, OSVersion,
// SetupFileName and AppPathHash (the latter refreshed by RefreshAppPathHash).
// machineWide chooses the folders for every user (the default for root) or for this user.
void SetSystemVariables(TSetupConfig& config, const std::string& setupFile, const std::string& paramStr,
                        bool machineWide);

// 40 lower-case hex digits of SHA-1 over the expanded, lower-cased InstallPath without one
// trailing separator.
std::string AppPathHash(const std::string& installPath);

// The folders installed targets may lie in besides the install folder.
std::vector<std::string> MappedFolders(const TSetupConfig& config);

// Whether the folder is the home folder or one that holds it ("/", "/home"): no place to
// install into, every file of the user's lies there.
bool HoldsHome(const std::string& folder);

// The private folder of an installation (journal and backups), not created here:
// $XDG_STATE_HOME/qorva-setup/<AppPathHash>.
std::string InstallStateFolder(const std::string& installPath);
