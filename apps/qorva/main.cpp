// qorva: the command-line companion that reaches every engine without a display.
#include "Commands.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const TCommandGroup* const Groups[] = {&IniCommand,       &LangCommand,     &SettingsCommand,
                                       &RegistryCommand,  &SubtitlesCommand, &PlaylistCommand,
                                       &MediaCommand,     &AviCommand,      &PlayCommand};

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
    std::fprintf(stderr, "qorva: unknown group \"%s\"\n\n", argv[1]);
    PrintOverview(stderr);
    return ecUsage;
}
