// The player's command line: the films, subtitles and switches it names, turned into the
// start-up request the controller opens.
#pragma once

#include "Settings/QorvaSettings.h"

#include <string>
#include <vector>

// The start-up request of the command-line arguments (program name not included); false when
// they name nothing to open. The /X and /H switches set the settings' ExitOnMediaFinishedNow and
// HidePanelNow; /T looks for each film's subtitle file when none is named.
bool ParseCommandLine(TSettings& settings, const std::vector<std::string>& arguments, TBookmarkData& data);
