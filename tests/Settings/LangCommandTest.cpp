// qorva lang list / text, run as a user would, against the shipped language file and a
// small one written by the test.
#include "qlib/TextCodec.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The language file in the binary folder whose path is given to the tests at compile time.
const std::string Shipped = std::string(QORVA_BIN_DIR) + "/QorvaPlayer.lng";

TEST(LangCommand, ListsTheLanguagesOfAFile)
{
    TempFolder folder;
    // The second name is stored in Windows-1250, so the expected output shows list converting it
    // back to UTF-8.
    std::string file = folder.Write("x.lng", "[Qorva Player language file]\r\nLanguage01=Polski\r\n"
                                             "Language02=" + Utf8ToWindows1250("Čeština") + "\r\n");
    auto result = RunProgram("qorva", {"lang", "list", "--file", file});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, "Polski\nČeština\n");

    result = RunProgram("qorva", {"lang", "list"});  // the file beside the program
    EXPECT_EQ(result.Output, "English\nPolski\n");
}

TEST(LangCommand, PrintsATextInUtf8)
{
    // Options may come before or after the text number, and the language name matches without
    // regard to case. An unknown language falls back to English, and an unknown number prints an
    // empty line with exit 0.
    const struct {
        std::vector<std::string> Arguments;
        std::string Output;
    } cases[] = {
        {{"151"}, "Error\n"},
        {{"151", "--language", "polski"}, "Błąd\n"},
        {{"--file", Shipped, "--language", "Polski", "2700"}, "Znaleziono nową wersję %.2f. Czy chcesz ją sprawdzić?\n"},
        {{"151", "--language", "Klingon"}, "Error\n"},
        {{"9999"}, "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"lang", "text"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        auto result = RunProgram("qorva", arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, c.Output) << c.Arguments[0];
    }
}

TEST(LangCommand, WrongUsageAndMissingFiles)
{
    // These cases exit 2 for wrong usage: no number, a non-number or negative one, two numbers, an
    // option lacking its value, extra words, an unknown option or an unknown command. A missing
    // file exits 1. Every case must print nothing on standard output and something on standard
    // error.
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
    } cases[] = {
        {{"lang", "text"}, 2},
        {{"lang", "text", "abc"}, 2},
        {{"lang", "text", "-1"}, 2},
        {{"lang", "text", "1", "2"}, 2},
        {{"lang", "text", "1", "--language"}, 2},
        {{"lang", "list", "extra"}, 2},
        {{"lang", "list", "--frob"}, 2},
        {{"lang", "speak"}, 2},
        {{"lang", "list", "--file", "/nonexistent/x.lng"}, 1},
        {{"lang", "text", "151", "--file", "/nonexistent/x.lng"}, 1},
    };
    for (const auto& c : cases) {
        auto result = RunProgram("qorva", c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments.back();
        EXPECT_TRUE(result.Output.empty()) << c.Arguments.back();
        EXPECT_FALSE(result.Errors.empty()) << c.Arguments.back();
    }
}

TEST(LangCommand, HelpOfEachCommand)
{
    for (const char* command : {"list", "text"}) {
        auto result = RunProgram("qorva", {"lang", command, "--help"});
        EXPECT_EQ(result.ExitCode, 0);
        // rfind with start position 0 can only match at 0, so this is a starts-with test on the
        // usage line.
        EXPECT_EQ(result.Output.rfind(std::string("Usage: qorva lang ") + command, 0), 0u) << result.Output;
    }
}

} // namespace
