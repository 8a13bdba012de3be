// The player's command line turned into a start-up request.
#include "Player/CommandLine.h"

#include "Subtitles/SubTools.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

// Data is reset and then takes its switches and window rectangle from the settings, so even an
// empty argument list leaves those defaults in place before returning false.
bool ParseCommandLine(TSettings& settings, const std::vector<std::string>& arguments, TBookmarkData& data)
{
    data = TBookmarkData();
    data.AutoFullScreen = settings.AutoFullScreen;
    data.AutoPlay = settings.AutoPlay;
    data.PlayWindowRect = settings.FullScreenRect;
    if (arguments.empty())
        return false;

    // Several films or subtitle files named on the line are joined into one string, separated by
    // CR.
    auto appendLine = [](std::string& text, const std::string& line) {
        if (!text.empty())
            text += '\r';
        text += line;
    };
    bool searchSubtitles = false;
    int bookmark = -1;
    for (const auto& argument : arguments) {
        // An argument naming an existing file is taken as a file before it is ever read as a
        // switch.
        if (FileExists(argument)) {
            appendLine(IsSubtitleExtension(ExtractFileExt(argument)) ? data.Subtitles : data.Films, argument);
            continue;
        }
        // Switches are matched case-insensitively by upper-casing the argument.
        std::string option = UpperCase(argument);
        if (option == "/F" || option == "/FULLSCREEN")
            data.AutoFullScreen = true;
        else if (option == "/P" || option == "/AUTOPLAY")
            data.AutoPlay = true;
        else if (option == "/T" || option == "/AUTOTEXT")
            searchSubtitles = true;
        else if (option == "/X" || option == "/EXITONMEDIAFINISHED")
            settings.ExitOnMediaFinishedNow = true;
        else if (option == "/H" || option == "/HIDEPANEL")
            settings.HidePanelNow = true;
        else if (option.size() > 2 && (option[1] == 'B' || option[1] == 'Z') && option[2] >= '0' && option[2] <= '9')
            bookmark = option[2] - '0';
    }

    // A bookmark switch is any argument whose second character is B or Z and third is a digit, for
    // example "/B3". The first character is not checked, and the last such argument wins. When one
    // is given, the result comes from GetBookmark rather than from the films named.
    bool result = bookmark >= 0 ? settings.GetBookmark(bookmark, data) : !data.Films.empty();
    // Subtitles are searched only when none were named. Each film is tried in turn, and the last
    // one found overwrites any earlier match.
    if (result && searchSubtitles && data.Subtitles.empty())
        for (const auto& film : SplitLines(data.Films))
            if (auto found = FindSubtitleFile("", ExpandFileName(film)))
                data.Subtitles = ExpandFileName(*found);
    return result;
}

