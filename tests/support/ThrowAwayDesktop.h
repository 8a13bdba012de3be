// A user's desktop inside a test folder: HOME, the XDG folders and the registry point there,
// so that file associations are made and judged (xdg-mime) without touching the real ones.
#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

// Also writes other.desktop, another player that may own film types before us.
inline void UseThrowAwayDesktop(const TempFolder& folder)
{
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "XDG_MENU_PREFIX"})
        unsetenv(name);
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (folder / "etc").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("QORVA_REGISTRY_DIR", (folder / "registry").c_str(), 1);
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "data/applications");
    folder.Write("data/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\n"
                                                    "Exec=/bin/true %f\nMimeType=video/x-msvideo;video/vnd.avi;\n");
}
