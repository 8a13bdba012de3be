// A settings file in a test folder that points the player's update check and banners at a
// local server and makes the check due; the registry goes into the folder too.
#pragma once

#include "Settings/QorvaSettings.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <string>

// server: "host:port" or an http address. The settings file's path, or "" when it could not
// be written.
inline std::string WriteServerSettings(const TempFolder& folder, const std::string& server)
{
    setenv("QORVA_REGISTRY_DIR", (folder / "registry").c_str(), 1);
    const std::string settingsFile = folder / "QorvaPlayer.ini";
    TSettings settings(settingsFile);
    settings.Load();
    settings.UpdateServer = server;
    settings.LastTimeOfSearchNetwork = 0;
    settings.RegisterExtentionsOnPlayerStart = false;
    return settings.Save() ? settingsFile : std::string();
}
