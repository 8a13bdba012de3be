/*
 * Runs the command-line program's registry subcommand end to end and checks what it prints and
 * returns. Each Step gives the arguments after "registry", the exit code expected, the exact
 * standard output and a piece that standard error must contain. RunSteps runs a list of steps in
 * order against one temporary folder, which is handed to the program through QORVA_REGISTRY_DIR.
 * The first test covers set, get and delete across value types and root spellings. The second
 * covers help and usage errors.
 */
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Output;  // exact standard output
    // An empty Error always passes, because finding an empty string in any text returns position
    // 0.
    std::string Error;   // a part of standard error
};

// Steps share one folder and run in order, so each step sees the hives left by the steps before
// it. A failed check names the step's arguments, adds the program's standard error, and does not
// stop the steps that follow.
void RunSteps(const TempFolder& folder, const std::vector<Step>& steps)
{
    for (const auto& step : steps) {
        std::vector<std::string> arguments = {"registry"};
        arguments.insert(arguments.end(), step.Arguments.begin(), step.Arguments.end());
        ProgramResult result = RunProgram("qorva", arguments, "QORVA_REGISTRY_DIR=" + ShellQuote(folder.Path));
        // The printed argument list labels each failure so the failing step can be found in the
        // long table.
        std::string shown = testing::PrintToString(step.Arguments);
        EXPECT_EQ(result.ExitCode, step.ExitCode) << shown << "\n" << result.Errors;
        EXPECT_EQ(result.Output, step.Output) << shown;
        EXPECT_NE(result.Errors.find(step.Error), std::string::npos) << shown << "\n" << result.Errors;
    }
}

const std::string Key = "HKCU\\Software\\Qorva\\Player";

TEST(RegistryCommand, SetGetAndDeleteEveryType)
{
    TempFolder folder;
    // Worked cases: dword "-1" is stored as 2^32 - 1 and read back as 4294967295, and "0x10" reads
    // back as 16. Binary text may mix spaces, commas and adjacent pairs, and is printed as
    // single-spaced pairs. With one VALUE a multi string splits at "|"; with two VALUEs each
    // becomes one string and keeps its "|". Root names and value names match in any case.
    RunSteps(folder, {
        {{"set", Key, "Path", "/opt/qorva/QorvaPlayer"}, 0, "", ""},
        {{"get", "HKEY_CURRENT_USER\\software\\QORVA\\player", "path"}, 0, "/opt/qorva/QorvaPlayer\n", ""},
        {{"set", Key, "", "default"}, 0, "", ""},
        {{"get", Key}, 0, "default\n", ""},
        {{"set", Key, "Home", "%HOME%", "--type", "expand"}, 0, "", ""},
        {{"get", Key, "Home"}, 0, "%HOME%\n", ""},
        {{"set", Key, "Count", "-1", "--type", "dword"}, 0, "", ""},
        {{"get", Key, "Count"}, 0, "4294967295\n", ""},
        {{"set", Key, "Count", "0x10", "--type=dword"}, 0, "", ""},
        {{"get", Key, "Count"}, 0, "16\n", ""},
        {{"set", Key, "Bytes", "00 ff,0a0b", "--type", "binary"}, 0, "", ""},
        {{"get", Key, "Bytes"}, 0, "00 ff 0a 0b\n", ""},
        {{"set", Key, "List", "a|b c|d", "--type", "multi"}, 0, "", ""},
        {{"get", Key, "List"}, 0, "a\nb c\nd\n", ""},
        {{"set", Key, "List", "x|y", "z", "--type", "multi"}, 0, "", ""},
        {{"get", Key, "List"}, 0, "x|y\nz\n", ""},
        {{"set", "HKLM\\SOFTWARE\\Empty"}, 0, "", ""},
        {{"get", "HKLM\\SOFTWARE\\Empty"}, 1, "", "the default value of \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty\" not found"},
        {{"set", "HKUS\\.DEFAULT", "x", "1"}, 0, "", ""},
        {{"get", "HKU\\.default", "X"}, 0, "1\n", ""},
        {{"delete", Key, "Count"}, 0, "", ""},
        {{"get", Key, "Count"}, 1, "", "value \"Count\" of \"HKEY_CURRENT_USER\\Software\\Qorva\\Player\" not found"},
        {{"delete", Key, "Count"}, 1, "", "not found"},
        {{"delete", "HKCU\\Software"}, 0, "", ""},
        {{"get", Key, "Path"}, 1, "", "key \"HKEY_CURRENT_USER\\Software\\Qorva\\Player\" not found"},
        {{"delete", "HKCU\\Software"}, 1, "", "not found"},
        {{"delete", "HKCU"}, 1, "", "a root key cannot be deleted"},
    });
}

TEST(RegistryCommand, HelpAndWrongUsage)
{
    TempFolder folder;
    for (const char* command : {"get", "set", "delete"}) {
        ProgramResult help = RunProgram("qorva", {"registry", command, "--help"});
        EXPECT_EQ(help.ExitCode, 0);
        EXPECT_TRUE(help.Output.starts_with("Usage: qorva registry " + std::string(command))) << help.Output;
    }
    // Usage errors exit with 2, while items that are not found exit with 1. The value 4294967296
    // is 2^32, one past the largest dword, so it is refused.
    RunSteps(folder, {
        {{"get"}, 2, "", "get takes ROOT\\KEY"},
        {{"get", Key, "a", "b"}, 2, "", "get takes ROOT\\KEY"},
        {{"get", Key, "--type", "sz"}, 2, "", "unknown option --type"},
        {{"get", "HKXX\\Software"}, 2, "", "\"HKXX\\Software\" does not start with a root key"},
        {{"list", Key}, 2, "", "unknown command \"list\""},
        {{"set", Key, "a"}, 2, "", "set with NAME takes one VALUE"},
        {{"set", Key, "a", "b", "c"}, 2, "", "set with NAME takes one VALUE"},
        {{"set", Key, "a", "b", "--type", "text"}, 2, "", "unknown --type \"text\""},
        {{"set", Key, "a", "12x", "--type", "dword"}, 2, "", "dword VALUE must be a 32-bit number"},
        {{"set", Key, "a", "4294967296", "--type", "dword"}, 2, "", "dword VALUE must be a 32-bit number"},
        {{"set", Key, "a", "0g", "--type", "binary"}, 2, "", "binary VALUE must be hex bytes"},
        {{"set", Key, "a", "abc", "--type", "binary"}, 2, "", "binary VALUE must be hex bytes"},
        {{"delete"}, 2, "", "delete takes ROOT\\KEY"},
    });
}

} // namespace
