// qorva ini: reads and writes INI-style settings files through the player's own engine.
#include "Commands.h"

#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <memory>

namespace {

// Describes one ini subcommand as a row in a table that drives the whole group. IniSubcommands
// turns each row into a TSubcommand: CommandUsage builds its help, and RunCommand runs it.
// RunCommand handles "--", checks the argument count against MinArguments and MaxArguments, opens
// the file as a TQfsIniFile and reports its damaged lines before calling the row's Run. Run
// receives the arguments with FILE at index 0, so SECTION, KEY and DEFAULT or VALUE are at 1, 2
// and 3. Only rows with CreatesFile may name a file that does not exist yet.
struct TIniCommand {
    const char* Name;
    const char* Syntax;  // the arguments after the command name
    const char* Summary;
    size_t MinArguments, MaxArguments;  // FILE included
    bool CreatesFile;
    int (*Run)(TQfsIniFile& ini, const Arguments& arguments);
};

void PrintLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
}

int IntegerDefault(const std::string& text)
{
    auto value = ParseInteger(text);
    // The value is checked against the 32-bit range before it is narrowed to int, e.g.
    // "3000000000" is refused rather than wrapped.
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        throw UsageError("DEFAULT must be a 32-bit integer, not \"" + text + "\"");
    return int(*value);
}

bool BoolDefault(const std::string& text)
{
    // Only 1, 0 and the words true and false in any case are accepted; "yes" is a usage error.
    if (text == "1" || SameText(text, "true"))
        return true;
    if (text == "0" || SameText(text, "false"))
        return false;
    throw UsageError("DEFAULT must be 1, 0, true or false, not \"" + text + "\"");
}

int Get(TQfsIniFile& ini, const Arguments& a)
{
    // DEFAULT is optional here; without it, an absent key prints an empty line.
    std::printf("%s\n", ini.ReadString(a[1], a[2], a.size() > 3 ? a[3] : "").c_str());
    return ecSuccess;
}

int GetInteger(TQfsIniFile& ini, const Arguments& a)
{
    // The default is parsed before the key is read, so a bad DEFAULT is a usage error even when
    // the key exists.
    std::printf("%d\n", ini.ReadInteger(a[1], a[2], IntegerDefault(a[3])));
    return ecSuccess;
}

int GetBool(TQfsIniFile& ini, const Arguments& a)
{
    std::printf("%d\n", ini.ReadBool(a[1], a[2], BoolDefault(a[3])) ? 1 : 0);
    return ecSuccess;
}

int GetFloat(TQfsIniFile& ini, const Arguments& a)
{
    double value = ini.ReadFloat(a[1], a[2], NumberArgument(a[3], "DEFAULT"));
    char text[64];
    // to_chars gives the shortest text that reads back as the same double, e.g. 0.1 prints as
    // "0.1". Its output is not NUL-terminated, hence the explicit length in %.*s.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::printf("%.*s\n", int(end - text), text);
    return ecSuccess;
}

int Set(TQfsIniFile& ini, const Arguments& a)
{
    ini.WriteString(a[1], a[2], a[3]);
    return ecSuccess;
}

int Delete(TQfsIniFile& ini, const Arguments& a)
{
    ini.DeleteKey(a[1], a[2]);
    return ecSuccess;
}

int Erase(TQfsIniFile& ini, const Arguments& a)
{
    ini.EraseSection(a[1]);
    return ecSuccess;
}

int Sections(TQfsIniFile& ini, const Arguments& a)
{
    std::vector<std::string> names;
    ini.ReadSections(names);
    PrintLines(names);
    return ecSuccess;
}

int Keys(TQfsIniFile& ini, const Arguments& a)
{
    std::vector<std::string> keys;
    ini.ReadSection(a[1], keys);
    PrintLines(keys);
    return ecSuccess;
}

int Values(TQfsIniFile& ini, const Arguments& a)
{
    std::vector<std::string> values;
    ini.ReadSectionValues(a[1], values);
    PrintLines(values);
    return ecSuccess;
}

// MinArguments and MaxArguments count FILE, e.g. get accepts FILE SECTION KEY with or without
// DEFAULT: 3 or 4 arguments.
const TIniCommand Commands[] = {
    {"get", "FILE SECTION KEY [DEFAULT]", "print the value of KEY (DEFAULT, else nothing, when absent)", 3, 4,
     false, Get},
    {"int", "FILE SECTION KEY DEFAULT", "print the value read as an integer, in decimal", 4, 4, false, GetInteger},
    {"bool", "FILE SECTION KEY DEFAULT", "print the value read as a boolean: 1 or 0", 4, 4, false, GetBool},
    {"float", "FILE SECTION KEY DEFAULT", "print the value read as a float (\".\" or \",\" accepted)", 4, 4,
     false, GetFloat},
    {"set", "FILE SECTION KEY VALUE", "write VALUE to KEY (creates the file)", 4, 4, true, Set},
    {"delete", "FILE SECTION KEY", "remove KEY from SECTION", 3, 3, false, Delete},
    {"erase", "FILE SECTION", "remove SECTION with all its lines", 2, 2, false, Erase},
    {"sections", "FILE", "print the section names, one per line", 1, 1, false, Sections},
    {"keys", "FILE SECTION", "print the keys of SECTION, one per line", 2, 2, false, Keys},
    {"values", "FILE SECTION", "print the values of SECTION, one per line", 2, 2, false, Values},
};

std::string CommandUsage(const TIniCommand& command)
{
    std::string usage = FormatText("Usage: qorva ini %s %s\n  %s.\n", command.Name, command.Syntax, command.Summary);
    if (command.Name == std::string("bool"))
        usage += "  DEFAULT is 1, 0, true or false; any non-zero integer in the file is true.\n";
    return usage;
}

int RunCommand(const TIniCommand* command, Arguments& arguments)
{
    // "--" ends the options, so values may start with dashes.
    auto separator = std::find(arguments.begin(), arguments.end(), "--");
    // Only arguments before "--" are checked for unknown options, and only the first "--" is
    // removed, e.g. "set f s k -- --x" writes the value "--x".
    RejectUnknownOptions(Arguments(arguments.begin(), separator));
    if (separator != arguments.end())
        arguments.erase(separator);
    if (arguments.size() < command->MinArguments || arguments.size() > command->MaxArguments)
        throw UsageError(std::string("usage: qorva ini ") + command->Name + " " + command->Syntax);

    const std::string& file = arguments[0];
    // Commands that only read or change an existing file need the file to be there; a folder gets
    // its own message.
    if (!command->CreatesFile && !FileExists(file)) {
        std::fprintf(stderr, "qorva ini: %s: %s\n", file.c_str(),
                     DirectoryExists(file) ? "is a folder, not a settings file" : "no such file");
        return ecFailure;
    }
    TQfsIniFile ini(file);
    // Set skips this check because its write may create the file.
    if (!command->CreatesFile && !ini.IsOpen()) {
        std::fprintf(stderr, "qorva ini: %s: cannot be read (not a text file, or larger than %zu MB)\n",
                     file.c_str(), MaxIniFileBytes >> 20);
        return ecFailure;
    }
    // Damaged lines are reported before the command runs, so the warnings come before any printed
    // value.
    for (int line : ini.DamagedLines())
        std::fprintf(stderr, "qorva ini: %s: line %d is damaged (a NUL character); skipped\n", file.c_str(), line);
    int result = command->Run(ini, arguments);
    // A non-empty DamagedCopy after the command means the file was rewritten without its damaged
    // lines, with the damaged version kept under that name.
    if (!ini.DamagedCopy().empty())
        std::fprintf(stderr, "qorva ini: %s: rewritten without its damaged lines; the damaged file is kept as %s\n",
                     file.c_str(), ini.DamagedCopy().c_str());
    return result;
}

std::vector<TSubcommand> IniSubcommands()
{
    std::vector<TSubcommand> subcommands;
    for (const auto& command : Commands)
        subcommands.push_back({command.Name, CommandUsage(command),
                               [&command](Arguments& arguments) { return RunCommand(&command, arguments); }});
    return subcommands;
}

// Built once during static initialisation, after Commands above it in this file.
const std::vector<TSubcommand> Subcommands = IniSubcommands();

int RunIni(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

std::string GroupUsage()
{
    std::string usage = "Usage: qorva ini COMMAND FILE [ARGUMENTS...]\n\nCommands:\n";
    for (const auto& command : Commands)
        usage += FormatText("  %-8s %-27s %s\n", command.Name, command.Syntax, command.Summary);
    usage += "\nText is UTF-8; files that are not UTF-8 are read as Windows-1250.\n"
             "Section names match without regard to case, keys exactly.\n"
             "Booleans are printed as 1 or 0. \"--\" ends the options.\n"
             "qorva ini COMMAND --help shows one command.\n";
    return usage;
}

// Defined before IniCommand in this file, so it is built before IniCommand takes its c_str(), and
// that pointer stays valid for the whole run.
const std::string IniUsage = GroupUsage();

} // namespace

const TCommandGroup IniCommand = {"ini", "INI-style settings files", IniUsage.c_str(), RunIni};
