// Shared pieces of the qorva subcommands: the argument list, usage errors (exit 2) and
// option parsing.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using Arguments = std::vector<std::string>;

// Thrown for wrong usage; main prints the message and the group's usage, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Exit codes of every subcommand.
enum ExitCode { ecSuccess = 0, ecFailure = 1, ecUsage = 2 };

// True when "--help" or "-h" is among the arguments.
bool WantsHelp(const Arguments& arguments);

// Removes "--name VALUE" (or "--name=VALUE") from arguments and returns VALUE.
std::optional<std::string> TakeOption(Arguments& arguments, const std::string& name);

// Removes the flag "--name" from arguments; true when it was there.
bool TakeFlag(Arguments& arguments, const std::string& name);

// Throws UsageError when an argument starting with "--" remains.
void RejectUnknownOptions(const Arguments& arguments);

// Parses a number or throws UsageError naming what was expected.
double NumberArgument(const std::string& text, const std::string& what);

// text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// One subcommand of a group.
struct TSubcommand {
    const char* Name;
    std::string Usage;                         // printed by "qorva GROUP NAME --help"
    std::function<int(Arguments&)> Run;        // arguments after the subcommand name
};

// Runs the subcommand with arguments, or prints its usage when "--help" or "-h" is among them.
// A group that is one command (qorva play) runs through this directly.
int RunCommand(const TSubcommand& subcommand, Arguments& arguments);

// Takes the subcommand name off the front of arguments and runs that subcommand, or prints
// its usage when "--help" follows; an unknown name throws UsageError.
int RunSubcommand(std::span<const TSubcommand> subcommands, Arguments& arguments);
