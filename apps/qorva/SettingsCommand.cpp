// qorva settings: the player's settings model.
#include "Commands.h"

#include "Player/CommandLine.h"
#include "Settings/QorvaSettings.h"
#include "qlib/TextTools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Implements dump and cmdline on the player's settings model. Both load a TSettings from the --ini
// file or from a default and print plain key=value lines. dump lists the entries Save would write.
// cmdline runs the player's command-line parser against the loaded settings and prints the
// start-up request it produced; without --ini it uses a TTemporarySettingsFile, so a fresh file in
// a folder of its own is loaded.
const char* const DumpUsage =
    "Usage: qorva settings dump [--ini FILE]\n"
    "  Loads the settings and prints what Save would write, in its order: one\n"
    "  Section/Key=value line per entry, the bookmark sections first. A missing FILE\n"
    "  gives the defaults (the file is created holding only its header entry).\n"
    "  Without --ini the player's own QorvaPlayer.ini is used.\n";

const char* const CmdlineUsage =
    "Usage: qorva settings cmdline [--ini FILE] ARG...\n"
    "  Loads the settings and reads ARG... as the player's command line (media and\n"
    "  subtitle files, /F /P /T /X /H, /B0../B9), then prints the start-up request:\n"
    "  result, Films, Subtitles (lines joined with |), SelectedMediaIndex, AutoFullScreen,\n"
    "  AutoPlay, ExitOnMediaFinishedNow, HidePanelNow, PlayPosition, ScreenProportion.\n"
    "  Without --ini a fresh settings file in a temporary folder is used.\n";

const char* const Usage =
    "Usage: qorva settings dump [--ini FILE]\n"
    "       qorva settings cmdline [--ini FILE] ARG...\n"
    "Run qorva settings COMMAND --help for details.\n";

const char* BoolText(bool value) { return value ? "true" : "false"; }

std::string JoinLines(const std::string& text)
{
    std::string joined;
    // Multi-line fields print on one line with "|" between lines, so "a.avi" and "b.avi" on two
    // lines give "a.avi|b.avi".
    for (const auto& line : SplitLines(text))
        joined += (joined.empty() ? "" : "|") + line;
    return joined;
}

int Dump(Arguments& arguments)
{
    auto ini = TakeOption(arguments, "ini");
    RejectUnknownOptions(arguments);
    if (!arguments.empty())
        throw UsageError("unexpected argument \"" + arguments.front() + "\"");
    TSettings settings(ini ? *ini : TSettings::DefaultSettingsFileName());
    settings.Load();
    // Entries print in the order SaveEntries returns them, one Section/Key=value line each.
    for (const auto& entry : settings.SaveEntries())
        std::printf("%s/%s=%s\n", entry.Section.c_str(), entry.Key.c_str(), SettingValueText(entry.Value).c_str());
    return ecSuccess;
}

// A settings file in a fresh temporary folder, removed with the folder.
class TTemporarySettingsFile {
public:
    TTemporarySettingsFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qorva-settings-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so pattern then holds the
        // name of the folder it created.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        Folder = pattern;
    }
    ~TTemporarySettingsFile()
    {
        std::error_code error;
        // The error code form of remove_all keeps the destructor from throwing when the folder
        // cannot be removed.
        std::filesystem::remove_all(Folder, error);
    }
    // Only the name inside the folder is built here; the folder starts empty, so the file exists
    // only once the settings create it.
    std::string Path() const { return Folder + "/QorvaPlayer.ini"; }

private:
    std::string Folder;
};

int Cmdline(Arguments& arguments)
{
    auto ini = TakeOption(arguments, "ini");
    RejectUnknownOptions(arguments);
    // The temporary folder is made only when no --ini is given, and it is removed when Cmdline
    // returns, after all output is printed.
    std::optional<TTemporarySettingsFile> temporary;
    if (!ini)
        temporary.emplace();
    TSettings settings(ini ? *ini : temporary->Path());
    settings.Load();
    TBookmarkData data;
    bool result = ParseCommandLine(settings, arguments, data);
    std::printf("result=%s\n", BoolText(result));
    std::printf("Films=%s\n", JoinLines(data.Films).c_str());
    std::printf("Subtitles=%s\n", JoinLines(data.Subtitles).c_str());
    std::printf("SelectedMediaIndex=%d\n", data.SelectedMediaIndex);
    std::printf("AutoFullScreen=%s\n", BoolText(data.AutoFullScreen));
    std::printf("AutoPlay=%s\n", BoolText(data.AutoPlay));
    // These two values are read from the settings rather than from data, because the parser sets
    // them there.
    std::printf("ExitOnMediaFinishedNow=%s\n", BoolText(settings.ExitOnMediaFinishedNow));
    std::printf("HidePanelNow=%s\n", BoolText(settings.HidePanelNow));
    std::printf("PlayPosition=%s\n", SettingValueText(data.PlayPosition).c_str());
    std::printf("ScreenProportion=%d\n", data.ScreenProportion);
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"dump", DumpUsage, Dump}, {"cmdline", CmdlineUsage, Cmdline}};

int RunSettings(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup SettingsCommand = {"settings", "the player's settings model", Usage, RunSettings};
