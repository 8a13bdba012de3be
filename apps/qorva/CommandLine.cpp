// Shared pieces of the qorva subcommands.
#include "CommandLine.h"

#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cstdio>

// Parses qorva's argument lists in place. TakeOption and TakeFlag remove what they find, so the
// arguments left over can be checked by RejectUnknownOptions and counted by the caller; options
// must therefore be taken before that check. RunSubcommand takes the subcommand name off the front
// and passes the rest to RunCommand. RunCommand prints the usage instead of running when --help or
// -h appears anywhere in the arguments. JsonString escapes text for JSON output.
bool WantsHelp(const Arguments& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Only the first occurrence is taken, in either form, e.g. {"--out", "a", "x"} returns "a" and
// leaves {"x"}. A bare "--out" as the last argument is a usage error.
std::optional<std::string> TakeOption(Arguments& arguments, const std::string& name)
{
    std::string prefix = "--" + name;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (*it == prefix) {
            if (it + 1 == arguments.end())
                throw UsageError(prefix + " needs a value");
            std::string value = *(it + 1);
            arguments.erase(it, it + 2);
            return value;
        }
        // "--name=" with nothing after it returns an empty value rather than no value.
        if (it->starts_with(prefix + "=")) {
            std::string value = it->substr(prefix.size() + 1);
            arguments.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

bool TakeFlag(Arguments& arguments, const std::string& name)
{
    auto it = std::find(arguments.begin(), arguments.end(), "--" + name);
    if (it == arguments.end())
        return false;
    arguments.erase(it);
    return true;
}

// Run after every TakeOption and TakeFlag call: any "--" argument still present was not
// recognised.
void RejectUnknownOptions(const Arguments& arguments)
{
    for (const auto& argument : arguments)
        if (argument.starts_with("--"))
            throw UsageError("unknown option " + argument);
}

double NumberArgument(const std::string& text, const std::string& what)
{
    auto value = ParseDecimal(text);
    if (!value)
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    return *value;
}

int RunCommand(const TSubcommand& subcommand, Arguments& arguments)
{
    if (WantsHelp(arguments)) {
        std::fputs(subcommand.Usage.c_str(), stdout);
        return ecSuccess;
    }
    return subcommand.Run(arguments);
}

int RunSubcommand(std::span<const TSubcommand> subcommands, Arguments& arguments)
{
    std::string name = arguments.front();
    for (const auto& subcommand : subcommands) {
        if (name != subcommand.Name)
            continue;
        // The name is removed before running, so the subcommand sees only its own arguments.
        arguments.erase(arguments.begin());
        return RunCommand(subcommand, arguments);
    }
    throw UsageError("unknown command \"" + name + "\"");
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20)
            out += FormatText("\\u%04x", byte);
        else
            out += c;
    }
    return out + "\"";
}
