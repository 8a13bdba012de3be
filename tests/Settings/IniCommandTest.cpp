/*
 * Runs the program's ini subcommands as separate processes against files in a temporary folder,
 * then checks the exit code, standard output, standard error and the file's bytes. The read
 * commands come from one table in which "@" is replaced by the sample's path. The write tests
 * build a file from nothing. The last two tests cover values holding line breaks and a file
 * holding a NUL byte. Exit 0 means success, 2 means wrong usage, and 1 means a file that cannot be
 * read or written.
 */
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The sample has CR LF line ends, a hex integer, a comma decimal and non-ASCII text, so each typed
// read has something to convert. Options comes before Bookmark 01 in the file.
const std::string Sample = "[Options]\r\nVolume=0x1F\r\nRate=0,75\r\nName=zażółć\r\n\r\n[Bookmark 01]\r\nFilms=a.avi\r\n";

struct TCliCase {
    std::vector<std::string> Arguments;  // "@" stands for the sample file
    int ExitCode;
    std::string Output;
};

// The arguments are taken by value, and only elements that equal "@" as a whole are replaced, so
// an argument that merely contains "@" is left alone.
std::vector<std::string> WithFile(std::vector<std::string> arguments, const std::string& path)
{
    for (auto& argument : arguments)
        if (argument == "@")
            argument = path;
    return arguments;
}

} // namespace

TEST(IniCommand, ReadsPrintOneItemPerLine)
{
    // These rows show the read rules. Section names match without regard to case. A typed read of
    // text that does not parse gives the default (Name read as int gives -7), and a hex value
    // counts as true. A comma works as the decimal point in both the value and the default. A
    // missing key with no default prints an empty line. The sections print Bookmark 01 first,
    // which is not the file's order.
    const TCliCase cases[] = {
        {{"ini", "get", "@", "options", "Name"}, 0, "zażółć\n"},
        {{"ini", "get", "@", "Options", "Missing", "fallback"}, 0, "fallback\n"},
        {{"ini", "get", "@", "Options", "Missing"}, 0, "\n"},
        {{"ini", "int", "@", "Options", "Volume", "7"}, 0, "31\n"},
        {{"ini", "int", "@", "Options", "Name", "-7"}, 0, "-7\n"},
        {{"ini", "bool", "@", "Options", "Volume", "false"}, 0, "1\n"},
        {{"ini", "bool", "@", "Options", "Missing", "0"}, 0, "0\n"},
        {{"ini", "float", "@", "Options", "Rate", "1"}, 0, "0.75\n"},
        {{"ini", "float", "@", "Options", "Missing", "0,1"}, 0, "0.1\n"},
        {{"ini", "sections", "@"}, 0, "Bookmark 01\nOptions\n"},
        {{"ini", "keys", "@", "OPTIONS"}, 0, "Volume\nRate\nName\n"},
        {{"ini", "values", "@", "options"}, 0, "0x1F\n0,75\nzażółć\n"},
        {{"ini", "keys", "@", "Nowhere"}, 0, ""},
        {{"ini", "get", "--help"}, 0, "Usage: qorva ini get FILE SECTION KEY [DEFAULT]\n"
                                      "  print the value of KEY (DEFAULT, else nothing, when absent).\n"},
        // Wrong usage: exit 2, nothing on standard output.
        {{"ini", "get", "@", "Options"}, 2, ""},
        {{"ini", "int", "@", "Options", "Volume", "seven"}, 2, ""},
        {{"ini", "bool", "@", "Options", "Volume", "maybe"}, 2, ""},
        {{"ini", "sections", "@", "--verbose"}, 2, ""},
        {{"ini", "frobnicate", "@"}, 2, ""},
        // A file that is not there, or not a file: exit 1.
        {{"ini", "get", "/nonexistent/q.ini", "S", "K"}, 1, ""},
        {{"ini", "sections", "/"}, 1, ""},
        {{"ini", "erase", "/nonexistent/q.ini", "S"}, 1, ""},
    };
    TempFolder folder;
    std::string path = folder.Write("sample.ini", Sample);
    for (const auto& test : cases) {
        auto arguments = WithFile(test.Arguments, path);
        SCOPED_TRACE(arguments[1] + " " + arguments[arguments.size() - 1]);
        auto result = RunProgram("qorva", arguments);
        EXPECT_EQ(result.ExitCode, test.ExitCode) << result.Errors;
        EXPECT_EQ(result.Output, test.Output);
        // Standard error must be empty exactly when the exit code is 0, so a success prints no
        // warnings and every failure explains itself.
        EXPECT_EQ(result.Errors.empty(), test.ExitCode == 0) << result.Errors;
    }
    EXPECT_EQ(ReadFileBytes(path), Sample);  // reading never rewrites
}

TEST(IniCommand, WritesChangeTheFile)
{
    TempFolder folder;
    // The file does not exist yet, so the first set creates it.
    std::string path = folder / "new.ini";
    auto run = [&](std::vector<std::string> arguments) { return RunProgram("qorva", WithFile(arguments, path)); };
    EXPECT_EQ(run({"ini", "set", "@", "Options", "Volume", "50"}).ExitCode, 0);
    // "--" ends option parsing, so "--value" is stored as the value instead of being read as an
    // option.
    EXPECT_EQ(run({"ini", "set", "@", "Options", "Dash", "--", "--value"}).ExitCode, 0);
    EXPECT_EQ(run({"ini", "set", "@", "Other", "Key", "ą"}).ExitCode, 0);
    // Keys of one section stay together, a new section is preceded by a blank line, and every line
    // ends in CR LF.
    EXPECT_EQ(ReadFileBytes(path), "[Options]\r\nVolume=50\r\nDash=--value\r\n\r\n[Other]\r\nKey=ą\r\n");
    // Both the delete and the erase name their section in a different case from the file.
    EXPECT_EQ(run({"ini", "delete", "@", "options", "Volume"}).ExitCode, 0);
    EXPECT_EQ(run({"ini", "erase", "@", "OTHER"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(path), "[Options]\r\nDash=--value\r\n");  // the blank line before [Other] went with it

    // Once the file is read-only, set must exit 1, mention read-only on standard error and leave
    // the bytes untouched.
    chmod(path.c_str(), 0444);
    auto refused = run({"ini", "set", "@", "Options", "Volume", "1"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("read-only"), std::string::npos) << refused.Errors;
    EXPECT_EQ(ReadFileBytes(path), "[Options]\r\nDash=--value\r\n");
}

TEST(IniCommand, ValueWithLineBreaksAddsNoKey)
{
    TempFolder folder;
    std::string path = folder / "q.ini";
    auto run = [&](std::vector<std::string> arguments) { return RunProgram("qorva", WithFile(arguments, path)); };
    // The value holds CR LF followed by a key=value text; stored raw, it would become a line of
    // its own.
    EXPECT_EQ(run({"ini", "set", "@", "Options", "MediaPath", "/x\r\nUpdateServer=evil:80\r\n"}).ExitCode, 0);
    EXPECT_EQ(run({"ini", "get", "@", "Options", "UpdateServer", "none"}).Output, "none\n");
    // get prints the value exactly, line breaks included, followed by its own newline.
    EXPECT_EQ(run({"ini", "get", "@", "Options", "MediaPath"}).Output, "/x\r\nUpdateServer=evil:80\r\n\n");
    // A key name has no quoting, so a line break in it is refused with exit 1 and not with usage
    // exit 2.
    auto refused = run({"ini", "set", "@", "Options", "K\nUpdateServer", "evil:80"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("holds a line break"), std::string::npos) << refused.Errors;
    EXPECT_EQ(run({"ini", "keys", "@", "Options"}).Output, "MediaPath\n");
}

TEST(IniCommand, DamagedLinesAreToldOnStandardError)
{
    TempFolder folder;
    // The explicit length 21 is needed because the literal holds a NUL: 5 bytes for "[S]\r\n", 5
    // for "a=1\r\n", 6 for the line with the NUL and 5 for "c=3\r\n".
    std::string path = folder.Write("q.ini", std::string("[S]\r\na=1\r\nb\0=2\r\nc=3\r\n", 21));
    auto read = RunProgram("qorva", {"ini", "get", path, "S", "c"});
    EXPECT_EQ(read.ExitCode, 0);
    EXPECT_EQ(read.Output, "3\n");
    EXPECT_EQ(read.Errors, "qorva ini: " + path + ": line 3 is damaged (a NUL character); skipped\n");
    auto write = RunProgram("qorva", {"ini", "set", path, "S", "d", "4"});
    EXPECT_EQ(write.ExitCode, 0);
    // The first write keeps the damaged original under a name that starts with the path plus
    // ".damaged-". It then writes the file without the damaged line.
    EXPECT_NE(write.Errors.find("the damaged file is kept as " + path + ".damaged-"), std::string::npos) << write.Errors;
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\na=1\r\nc=3\r\nd=4\r\n");
}
