// qorva subtitles detect/parse/at/convert, run as a user would.
#include "Subtitles/Formats/SubtitleFormats.h"
#include "qlib/FileTools.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The data folder comes from QORVA_TEST_DATA_DIR, a macro the build must define.
const std::string Formats = std::string(QORVA_TEST_DATA_DIR) + "/formats/";

ProgramResult Qorva(const std::vector<std::string>& arguments)
{
    // Every call runs "qorva subtitles" followed by the given arguments.
    std::vector<std::string> all = {"subtitles"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram("qorva", all);
}

TEST(SubtitlesCommand, DetectPrintsTheFormatRow)
{
    auto result = Qorva({"detect", Formats + "dvdsubtitle.sub"});
    EXPECT_EQ(result.ExitCode, 0);
    // The row number and the format name are printed together.
    EXPECT_EQ(result.Output, "6 DVD Subtitle\n");

    TempFolder folder;
    // Text that is in no format prints "none" and exits with 1. A missing file names its path on
    // stderr instead.
    result = Qorva({"detect", folder.Write("x.srt", "no subtitles here\n")});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "none\n");

    result = Qorva({"detect", folder / "missing.srt"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("missing.srt"), std::string::npos);
}

TEST(SubtitlesCommand, ParsePrintsTheSortedCaptions)
{
    auto result = Qorva({"parse", Formats + "subrip.srt"});
    EXPECT_EQ(result.ExitCode, 0);
    // Each line is start, duration and text, separated by tabs. The lines are sorted by start, so
    // "Earlier" at 8 s follows 1.5 s, and a caption's lines are joined with "|".
    EXPECT_EQ(result.Output, "1.500\t2.500\tZażółć gęślą jaźń|second line\n"
                             "8.000\t1.000\tEarlier\n"
                             "10.000\t4.000\tSame start and end\n");

    result = Qorva({"parse", Formats + "microdvd.txt", "--fps", "50"});
    // With --fps 50 the first MicroDVD caption starts at 2 s.
    EXPECT_EQ(result.Output.substr(0, result.Output.find('\n')), "2.000\t2.000\tHello|World");

    result = Qorva({"parse", "--json", Formats + "mpl2.mpl"});
    EXPECT_EQ(result.ExitCode, 0);
    // In JSON, a caption's lines are joined with \r in "text" and also listed one by one. The
    // italic line carries flags 2.
    EXPECT_EQ(result.Output,
              "{\"encoding\": \"UTF-8\", \"captions\": [\n {\"start\": 1.000, \"duration\": 1.500, \"text\": \"Zażółć gęślą jaźń\\rkursywa\", \"lines\": ["
              "{\"text\": \"Zażółć gęślą jaźń\", \"flags\": 0, \"colour\": 0}, "
              "{\"text\": \"kursywa\", \"flags\": 2, \"colour\": 0}]},\n"
              " {\"start\": 3.000, \"duration\": 1.500, \"text\": \"Second\", \"lines\": ["
              "{\"text\": \"Second\", \"flags\": 0, \"colour\": 0}]}\n]}\n");

    TempFolder folder;
    result = Qorva({"parse", folder.Write("empty.srt", "")});
    EXPECT_EQ(result.ExitCode, 1);
    // An empty file exits with 1 and prints nothing on stdout.
    EXPECT_EQ(result.Output, "");
}

// A file that gives no captions says why, on stderr.
TEST(SubtitlesCommand, FilesWithoutCaptionsSayWhy)
{
    TempFolder folder;
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919 + i / 13) & 0xFF);
    std::string large = folder.Write("large.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n");
    // One byte past the size limit is enough. resize_file leaves a sparse file.
    std::filesystem::resize_file(large, MaxSubtitleFileSize + 1);  // sparse: no disk taken
    const struct {
        std::string Path;
        const char* Why;
    } cases[] = {
        {folder.Write("empty.srt", ""), "empty file"},
        {folder.Write("binary.srt", binary), "not a subtitle format we read"},
        {folder.Write("film.avi", "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n"), "not a subtitle format we read"},
        {large, "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        for (const char* command : {"parse", "detect", "at"}) {
            std::vector<std::string> arguments = {command, c.Path};
            if (std::string(command) == "at")
                arguments.push_back("1");
            auto result = Qorva(arguments);
            EXPECT_EQ(result.ExitCode, 1);
            // The error goes to stderr as "qorva subtitles: PATH: reason". Each file is checked
            // under parse, detect and at.
            EXPECT_EQ(result.Errors, "qorva subtitles: " + c.Path + ": " + c.Why + "\n");
        }
    }
}

// UTF-16 without its byte-order mark is read, and named in the JSON output.
TEST(SubtitlesCommand, Utf16WithoutMark)
{
    TempFolder folder;
    std::string text = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n", bytes;
    for (char c : text)
        bytes += {c, '\0'};
    auto result = Qorva({"parse", "--json", folder.Write("a.srt", bytes)});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    const std::string expected = "{\"encoding\": \"UTF-16LE\", \"captions\": [\n {\"start\": 1.000";
    EXPECT_EQ(result.Output.substr(0, expected.size()), expected);
}

TEST(SubtitlesCommand, AtAndConvert)
{
    EXPECT_EQ(Qorva({"at", Formats + "subviewer2.sub", "13"}).Output, "Chained\n");
    auto result = Qorva({"at", Formats + "subviewer2.sub", "5"});
    EXPECT_EQ(result.ExitCode, 0);
    // At 5 s no caption is showing: an empty line is printed and the exit code is still 0.
    EXPECT_EQ(result.Output, "\n");
    // At 50 fps the caption runs from 2 s to 4 s, so it is showing at 3 s.
    EXPECT_EQ(Qorva({"at", Formats + "microdvd.txt", "3", "--fps", "50"}).Output, "Hello|World\n");

    TempFolder folder;
    std::string out = folder / "out.txt";
    result = Qorva({"convert", Formats + "dks.dks", out});
    EXPECT_EQ(result.ExitCode, 0);
    // Each DKS caption becomes a "H:MM:SS:" line ending in CRLF, with "|" between its lines.
    EXPECT_EQ(ReadFileBytes(out).value_or(""), "0:00:05:Zażółć gęślą jaźń|drugi\r\n0:00:09:Second\r\n");
    result = Qorva({"convert", folder.Write("bad.srt", "nothing"), folder / "never.txt"});
    EXPECT_EQ(result.ExitCode, 1);
    // A failed convert creates no output file.
    EXPECT_FALSE(FileExists(folder / "never.txt"));
}

TEST(SubtitlesCommand, UsageAndHelp)
{
    struct TCase {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* InOutput;  // expected in standard output (or errors for exit 2)
    };
    const TCase cases[] = {
        {{"parse", "--help"}, 0, "Usage: qorva subtitles parse FILE"},
        {{"convert", "-h"}, 0, "Usage: qorva subtitles convert FILE OUT"},
        {{"parse"}, 2, "expected FILE"},
        {{"parse", "a.srt", "b.srt"}, 2, "expected FILE"},
        {{"parse", "a.srt", "--fps", "zero"}, 2, "--fps"},
        {{"parse", "a.srt", "--fps", "-3"}, 2, "--fps"},
        {{"parse", "a.srt", "--bogus"}, 2, "unknown option --bogus"},
        {{"at", "a.srt", "soon"}, 2, "SECONDS"},
        {{"convert", "a.srt"}, 2, "expected FILE OUT"},
        {{"rename", "a.srt"}, 2, "unknown command"},
        {{"parse", "missing-file.srt"}, 1, ""},
    };
    for (const auto& c : cases) {
        auto result = Qorva(c.Arguments);
        // The trace names the command and the expected text, so a failing case can be told apart
        // from the rest.
        SCOPED_TRACE(c.Arguments[0] + " " + c.InOutput);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        // Help goes to stdout, and every other case is checked on stderr. The last case expects an
        // empty string, which is always found, so only its exit code is checked.
        const std::string& where = c.ExitCode == 0 ? result.Output : result.Errors;
        EXPECT_NE(where.find(c.InOutput), std::string::npos) << where;
    }
}

} // namespace
