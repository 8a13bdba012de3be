// qorva: the command-line companion that reaches every engine without a display.
#include "Commands.h"

#include "Platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

const TCommandGroup* const Groups[] = {&IniCommand, &LangCommand, &SettingsCommand, &RegistryCommand,
                                       &SubtitlesCommand, &PlaylistCommand, &XmlCommand, &PackageCommand,
                                       &AssociationsCommand,
#ifdef QORVA_MEDIA_GROUPS
                                       &MediaCommand, &AviCommand, &PlayCommand, &HttpCommand, &UpdateCommand
#endif
};

#ifdef QORVA_MEDIA_GROUPS
void RunMediaCompanion(char**) {}
#else
// The media groups, the overview of all groups and unknown names are answered by qorva-media
// beside this program (a build or our own installer's folder), else in its place under the
// prefix; it returns only when that program cannot be started.
void RunMediaCompanion(char** argv)
{
    char self[4096];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string folder(self, size_t(length));
    folder.erase(folder.rfind('/') + 1);
    std::fflush(stdout);
    for (const char* companion : {"qorva-media", QORVA_MEDIA_FROM_BINDIR})
        ::execv((folder + companion).c_str(), argv);
}
#endif

// Subcommands of the light groups that need the media libraries all the same.
bool NeedsMediaLibraries(int argc, char** argv)
{
    return argc > 2 && !std::strcmp(argv[1], "subtitles") && !std::strcmp(argv[2], "sync");
}

void PrintOverview(FILE* out)
{
    std::fprintf(out, "Usage: qorva GROUP COMMAND [ARGUMENTS...]\n\nGroups:\n");
    for (const auto* group : Groups)
        std::fprintf(out, "  %-10s %s\n", group->Name, group->Summary);
    std::fprintf(out, "\nqorva GROUP --help shows the commands of a group.\n");
}

} // namespace

int main(int argc, char** argv)
{
    SetRegistryDamageHandler([](const std::string& message) { std::fprintf(stderr, "qorva: %s\n", message.c_str()); });
    const bool overview = argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
                          !std::strcmp(argv[1], "help");
    if (overview || NeedsMediaLibraries(argc, argv))
        RunMediaCompanion(argv);
    if (argc < 2) {
        PrintOverview(stderr);
        return ecUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        PrintOverview(stdout);
        return ecSuccess;
    }
    for (const auto* group : Groups) {
        if (std::strcmp(argv[1], group->Name) != 0)
            continue;
        Arguments arguments(argv + 2, argv + argc);
        if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h") {
            std::fputs(group->Usage, arguments.empty() ? stderr : stdout);
            return arguments.empty() ? ecUsage : ecSuccess;
        }
        try {
            return group->Run(arguments);
        } catch (const UsageError& error) {
            std::fprintf(stderr, "qorva %s: %s\n\n%s", group->Name, error.what(), group->Usage);
            return ecUsage;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "qorva %s: %s\n", group->Name, error.what());
            return ecFailure;
        }
    }
    RunMediaCompanion(argv);
    std::fprintf(stderr, "qorva: unknown group \"%s\"\n\n", argv[1]);
    PrintOverview(stderr);
    return ecUsage;
}
