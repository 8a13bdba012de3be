/*
 * Runs the built qorva program's settings subcommands as a child process and checks their exit
 * codes, standard output and error output. Each test gets a fresh fixture whose temp folder holds
 * both the ini files the test writes and the registry folder passed through the environment, so no
 * run sees another's files. MissingFileDump is the expected dump text, and ReplaceAll fills in its
 * @BIN@ marker before the comparison. The tests cover dumping a missing and a hand-written ini,
 * turning start-up switches and a bookmark into a play request, and bad usage and --help.
 */
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// What Load gives for a missing settings file, in the order Save writes it; @BIN@ is the
// program's folder.
const char* const MissingFileDump =
    "Bookmark 00/BookmarkActive=0\n"
    "Bookmark 01/BookmarkActive=0\n"
    "Bookmark 02/BookmarkActive=0\n"
    "Bookmark 03/BookmarkActive=0\n"
    "Bookmark 04/BookmarkActive=0\n"
    "Bookmark 05/BookmarkActive=0\n"
    "Bookmark 06/BookmarkActive=0\n"
    "Bookmark 07/BookmarkActive=0\n"
    "Bookmark 08/BookmarkActive=0\n"
    "Bookmark 09/BookmarkActive=0\n"
    "Options/AutoLoadText=1\n"
    "Options/AutoPlay=1\n"
    "Options/AutoFullScreen=0\n"
    "Options/AutoLoadLastSavedBookmark=0\n"
    "Options/MediaPath=@BIN@\n"
    "Options/SubtitlePath=@BIN@\n"
    "Options/AviFixPath=@BIN@\n"
    "Options/MediaDirPath=@BIN@\n"
    "Options/FullScreenRectLeft=0\n"
    "Options/FullScreenRectRight=0\n"
    "Options/FullScreenRectTop=0\n"
    "Options/FullScreenRectBottom=0\n"
    "Options/SaveFullScreenRect=1\n"
    "Options/FullZoomOnFirstFullScreen=1\n"
    "Options/SubtitleFontName=Arial\n"
    "Options/SubtitleFontCharset=1\n"
    "Options/SubtitleTextFontSize=26\n"
    "Options/SubtitleFontColor=clLime\n"
    "Options/SubtitleFontStyleBold=1\n"
    "Options/SubtitleFontStyleItalic=0\n"
    "Options/SubtitleWordWrap=0\n"
    "Options/SubtitleSizeFollowsPicture=1\n"
    "Options/SubtitleTransparent=1\n"
    "Options/StyledSubtitles=1\n"
    "Options/PreferredSubtitleLanguages=\n"
    "Options/SubtitleYPosition=100\n"
    "Options/SubtitleXPosition=50\n"
    "Options/SubtitleFontBorder=1\n"
    "Options/DVDDevice=\n"
    "Options/Language=English\n"
    "Options/WinLIRC Support=0\n"
    "Options/WinLIRC Port=8765\n"
    "Options/RunCount=0\n"
    "Options/Detect AC3 And Set WaveOut=0\n"
    "Options/AudioVolume=100\n"
    "Options/AC3 AudioChannels=-1\n"
    "Options/AC3 Karaoke=-1\n"
    "Options/SubtitleTimerInterval=40\n"
    "Options/PlayerControlPositionX=-1\n"
    "Options/PlayerControlPositionY=-1\n"
    "Options/PlayerViewPositionX=-1\n"
    "Options/PlayerViewPositionY=-1\n"
    "Options/PlayerViewWidth=-1\n"
    "Options/PlayerViewHeight=-1\n"
    "Options/PlayListPositionX=-1\n"
    "Options/PlayListPositionY=-1\n"
    "Options/PlayListWidth=-1\n"
    "Options/PlayListHeight=-1\n"
    "Options/SkinName=\n"
    "Options/SkinFileName=\n"
    "Options/ShowPanelOnFullScreen=1\n"
    "Options/ScreenProportionOnNewViewSize=1\n"
    "Options/DragAcceptFiles=1\n"
    "Options/CloseApplicationOnAltF4=1\n"
    "Options/SubtitleLoadMethodSimple=0\n"
    "Options/PlayListShuffle=0\n"
    "Options/PlayListRepeatMedia=0\n"
    "Options/PlayListVisible=0\n"
    "Options/PlayListVisibleOnFullScreen=0\n"
    "Options/ExitOnMediaFinished=0\n"
    "Options/HidePanelIfAutoPlay=0\n"
    "Options/UseSubtitleIntelligence=1\n"
    "Options/CalculateTextDuration=1\n"
    "Options/SingleCharDuration=0.1\n"
    "Options/MinTextDuration=1.5\n"
    "Options/DefaultTextDuration=4\n"
    "Options/AllowedTextConcat=1\n"
    "Options/MaxTextLineCountForConcat=3\n"
    "Options/AllowedCharLengthForConcat=45\n"
    "Options/AllowedTextShift=1\n"
    "Options/MaxTextShiftOffset=1\n"
    "Options/TextPauseDelay=0.2\n"
    "Options/FileExtentionsToRegister=AVI,MPG,MPEG,ASF,MOV\n"
    "Options/RegisteredIconIndex=0\n"
    "Options/TurnOffCursorInFullScreenMode=1\n"
    "Options/TurnOffCursorTime=1.5\n"
    "Options/RewindForwardFastStep=15\n"
    "Options/RewindForwardNormalStep=5\n"
    "Options/SkipMovieStepOnError=3\n"
    "Options/LoadSubtitles=1\n"
    "Options/ComputerTurnOffOnMediaFinished=0\n"
    "Options/ComputerTurnOffWaitTime=15\n"
    "Options/ChangeScreenModeInFullScreen=0\n"
    "Options/ScreenModeInFullScreen=800x600x16\n"
    "Options/ScreenModeFreqInFullScreen=100 Hz\n"
    "Options/SubtitleFPS=25\n"
    "Options/RegisterExtentionsOnPlayerStart=1\n"
    "Options/SearchNetworkForSubtitles=1\n"
    "Options/EnableScreenSaver=0\n"
    "Options/HideVideoWindowForAudioFile=0\n"
    "Options/MinimizeToTray=1\n"
    "Options/SearchNetworkForNewestVersion=1\n"
    "Options/SearchNetworkInterval=4\n"
    "Options/LastTimeOfSearchNetwork=0\n"
    "Options/LastTimeOfSearchNetworkAdvert=0\n"
    "Options/UpdateServer=www.qorvaplayer.example\n"
    "Options/PreferredAudioLanguages=\n"
    "Options/TTSVoice=\n"
    "Options/TTSDucking=1\n"
    "Options/TTSDuckingDb=12\n"
    "Options/TTSEnabled=1\n"
    ;

// Returns a copy of text with every occurrence of from replaced by to, for example
// "MediaPath=@BIN@" with to "/opt/q/" gives "MediaPath=/opt/q/".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // After each replacement the search resumes just past the inserted text, so a to that itself
    // contains from is not replaced a second time.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SettingsCommandTest : public testing::Test {
protected:
    // Pins the locale to en_US.UTF-8 and points QORVA_REGISTRY_DIR at a folder inside this test's
    // temp folder, shell-quoted because the command line is built as text.
    ProgramResult Qorva(const std::vector<std::string>& arguments)
    {
        return RunProgram("qorva", arguments,
                          "LC_ALL=en_US.UTF-8 QORVA_REGISTRY_DIR=" + ShellQuote(Folder / "registry"));
    }
    // Made anew for each test, so every ini file and the registry folder start empty.
    TempFolder Folder;
};

} // namespace

TEST_F(SettingsCommandTest, DumpOfMissingFilePrintsLoadDefaults)
{
    // No ini exists at this path yet, so the dump must come from Load's defaults.
    auto result = Qorva({"settings", "dump", "--ini", Folder / "QorvaPlayer.ini"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    // QORVA_BIN_DIR plus a trailing slash replaces @BIN@, which is how the four path settings
    // appear in the expected dump.
    EXPECT_EQ(result.Output, ReplaceAll(MissingFileDump, "@BIN@", std::string(QORVA_BIN_DIR) + "/"));
    // Dumping a missing file is expected to leave behind a file with only the About Player header,
    // written with CRLF line ends.
    EXPECT_EQ(ReadFileBytes(Folder / "QorvaPlayer.ini"), "[About Player]\r\nQorva=Qorva Player - Configuration File\r\n");
}

TEST_F(SettingsCommandTest, DumpShowsStoredValuesAsSaveWritesThem)
{
    // The stored values use CRLF line ends, a comma as the decimal separator and a $-prefixed
    // colour, so the test checks how Load reads these forms.
    std::string ini = Folder.Write("QorvaPlayer.ini", "[Bookmark 02]\r\nFilms=/a.avi\r\nBookmarkActive=1\r\n"
                                                      "[Options]\r\nSubtitleFPS=23,976\r\nSubtitleFontColor=$000000FF\r\n"
                                                      "SubtitleTimerInterval=1000\r\n");
    auto result = Qorva({"settings", "dump", "--ini", ini});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    // Only these four lines are searched for, not the whole dump: the frame rate comes back with a
    // dot, the colour as a named colour and the interval of 1000 as 222, so the dump shows what
    // Save writes rather than the raw file text.
    for (const char* line : {"Bookmark 02/BookmarkActive=1\n", "Options/SubtitleFPS=23.976\n",
                             "Options/SubtitleFontColor=clRed\n", "Options/SubtitleTimerInterval=222\n"})
        EXPECT_NE(result.Output.find(line), std::string::npos) << line;
}

TEST_F(SettingsCommandTest, CmdlinePrintsTheStartUpRequest)
{
    std::string film = Folder.Write("film.avi", "x");
    std::string second = Folder.Write("second.mpg", "x");
    Folder.Write("film.srt", "x");
    // film.srt shares film.avi's base name, and the expected request lists it as the only
    // subtitle, with both films joined by | and AutoPlay and ExitOnMediaFinishedNow on.
    auto result = Qorva({"settings", "cmdline", "/t", film, "/X", second});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, "result=true\nFilms=" + film + "|" + second + "\nSubtitles=" + Folder / "film.srt" +
                                 "\nSelectedMediaIndex=0\nAutoFullScreen=false\nAutoPlay=true\n"
                                 "ExitOnMediaFinishedNow=true\nHidePanelNow=false\nPlayPosition=0\n"
                                 "ScreenProportion=1\n");

    // Bookmark 04 stores two films separated by @, a selected index of 1 and a play position of
    // 61.5.
    std::string ini = Folder.Write("QorvaPlayer.ini", "[Bookmark 04]\r\nFilms=/x/a.avi@/x/b.avi\r\n"
                                                      "SelectedMediaIndex=1\r\nPlayPosition=61.5\r\nBookmarkActive=1\r\n");
    // /B4 loads that bookmark: its films are printed joined by |, with its index and position, and
    // this time AutoPlay and ExitOnMediaFinishedNow are off.
    result = Qorva({"settings", "cmdline", "--ini", ini, "/B4"});
    EXPECT_EQ(result.Output, "result=true\nFilms=/x/a.avi|/x/b.avi\nSubtitles=\nSelectedMediaIndex=1\n"
                             "AutoFullScreen=false\nAutoPlay=false\nExitOnMediaFinishedNow=false\n"
                             "HidePanelNow=false\nPlayPosition=61.5\nScreenProportion=1\n");
    // With no arguments the request fails; only the first 13 characters, exactly "result=false\n",
    // are compared.
    EXPECT_EQ(Qorva({"settings", "cmdline"}).Output.substr(0, 13), "result=false\n");
}

TEST_F(SettingsCommandTest, WrongUsageExitsWithTwo)
{
    // One misuse each: an unknown subcommand, a stray argument, --ini without its path and an
    // unknown option.
    const std::vector<std::string> wrong[] = {
        {"settings", "show"},
        {"settings", "dump", "extra"},
        {"settings", "dump", "--ini"},
        {"settings", "cmdline", "--verbose", "x"},
    };
    for (const auto& arguments : wrong) {
        auto result = Qorva(arguments);
        // Misuse exits with code 2 and prints the settings usage to the error stream; arguments[1]
        // names the case in a failure message.
        EXPECT_EQ(result.ExitCode, 2) << arguments[1];
        EXPECT_NE(result.Errors.find("Usage: qorva settings"), std::string::npos);
    }
    auto help = Qorva({"settings", "dump", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // rfind at position 0 checks that the help text starts with the dump usage line; help goes to
    // standard output and exits with 0.
    EXPECT_EQ(help.Output.rfind("Usage: qorva settings dump", 0), 0u);
    EXPECT_EQ(Qorva({"settings", "cmdline", "--help"}).ExitCode, 0);
}
