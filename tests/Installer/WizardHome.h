// A throw-away home for the wizard's tests: HOME, the XDG folders and the temporary folder
// inside a test folder, and the locale that picks the wizard's language.
#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

// Returns the home folder.
inline std::string UseThrowAwayHome(const TempFolder& folder, const char* language)
{
    std::string home = folder / "home";
    std::filesystem::create_directories(home + "/.local/state");
    std::filesystem::create_directories(folder / "tmp");
    setenv("HOME", home.c_str(), 1);
    for (auto [name, value] : {std::pair{"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"},
                               {"XDG_STATE_HOME", "/.local/state"}, {"XDG_CACHE_HOME", "/.cache"}})
        setenv(name, (home + value).c_str(), 1);
    setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    setenv("LANG", language, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("QORVA_REGISTRY_DIR");
    return home;
}
