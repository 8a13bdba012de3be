// qorva avi: scan and repair AVI files.
#include "Commands.h"

#include "Avi/AviFix.h"
#include "Platform/Video/VideoDecompressor.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

// Connects TAviFix to the terminal through two subcommands. repair runs a full in-place repair;
// scan builds the fix with true as a second argument and calls only RiffValid and ScanMovi, so it
// prints the log without repairing. Both parse --options into the fix's RepairOptions, send its
// log lines to standard output, and answer its questions through TTerminalQuestions. That class
// gives a fixed answer (from --yes or --no, or always Yes for scan) or reads a reply from standard
// input. A missing file or a refused repair gives exit code 1.
const char RepairUsage[] =
    "Usage: qorva avi repair FILE [--options LIST] [--yes|--no] [--report]\n"
    "  Repairs FILE in place: keeps its sound chunks and writes a new idx1 index behind the\n"
    "  movi list. --options: comma list of the repair options to switch on (default 0,3,4,5):\n"
    "    0 skip the corrupted frame, 1 skip up to the next video key frame after damage,\n"
    "    2 the same only after a bad video frame, 3 apply to all bad frames without asking,\n"
    "    4 the next question is the first, 5 find and neutralise frozen (undecodable) video frames.\n"
    "  --yes/--no answer every question; without them each is asked here.\n"
    "  --report writes AviFixInfo.Txt beside FILE afterwards.\n";
const char ScanUsage[] =
    "Usage: qorva avi scan FILE [--options LIST]\n"
    "  Scans FILE as a repair would (questions answered Yes) without changing it and prints the log.\n";
const char Usage[] =
    "Usage: qorva avi repair FILE [--options LIST] [--yes|--no] [--report]\n"
    "       qorva avi scan FILE [--options LIST]\n";

// Each comma-separated item is trimmed and must be a number from 0 to 5. The result starts with
// every option off, so only the named ones are switched on, e.g. "0, 3" sets options 0 and 3. An
// empty list leaves every option off instead of falling back to the default set.
TRepairOptions ParseOptions(const std::string& list)
{
    TRepairOptions options = {};
    // from may equal list.size(), so the item after the last comma is still read; the loop ends
    // once from passes the end.
    for (size_t from = 0; from <= list.size() && !list.empty();) {
        size_t comma = std::min(list.find(',', from), list.size());
        auto number = ParseInteger(Trim(std::string_view(list).substr(from, comma - from)));
        from = comma + 1;
        if (!number || *number < 0 || *number > 5)
            throw UsageError("--options takes numbers 0 to 5 separated by commas, not \"" + list + "\"");
        options[size_t(*number)] = true;
    }
    return options;
}

// Removes every carriage return, so CRLF text from the fix prints as plain lines on the terminal.
std::string OnTerminal(std::string text)
{
    for (size_t at; (at = text.find('\r')) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// Questions answered from the command line: the options as given, Yes/No by flag or asked here.
class TTerminalQuestions : public TAviFixQuestions {
public:
    explicit TTerminalQuestions(std::optional<bool> answer) : Answer(answer) {}

    // The options come only from --options, so the fix's options prompt is accepted without
    // change.
    bool AskOptions(TRepairOptions&, bool) override { return true; }

    bool AskYesNo(const std::string& caption, const std::string& text, bool) override
    {
        std::printf("%s: %s", caption.c_str(), OnTerminal(text).c_str());
        if (Answer) {
            std::printf(" %s\n", *Answer ? "Yes" : "No");
            std::fflush(stdout);
            return *Answer;
        }
        std::printf(" [y/N] ");
        std::fflush(stdout);
        std::string reply;
        // When input ends or is not a terminal, the reply is echoed so the output shows what was
        // answered. Anything but "y" or "yes", in any case, counts as No, including end of input.
        if (!std::getline(std::cin, reply) || !isatty(STDIN_FILENO))
            std::printf("%s\n", reply.c_str());
        reply = Trim(reply);
        return SameText(reply, "y") || SameText(reply, "yes");
    }

private:
    std::optional<bool> Answer;
};

void PrintLogLine(const std::string& text)
{
    std::printf("%s\n", OnTerminal(text).c_str());
    std::fflush(stdout);
}

// A missing file is reported here and returns an empty name, which the callers turn into exit code
// 1; a wrong argument count is a usage error instead.
std::string TakeFileArgument(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("expected one FILE");
    if (!FileExists(arguments[0])) {
        std::fprintf(stderr, "qorva avi: cannot find the file \"%s\"\n", arguments[0].c_str());
        return {};
    }
    return arguments[0];
}

int Repair(Arguments& arguments)
{
    auto options = TakeOption(arguments, "options");
    bool yes = TakeFlag(arguments, "yes");
    bool no = TakeFlag(arguments, "no");
    bool report = TakeFlag(arguments, "report");
    if (yes && no)
        throw UsageError("--yes and --no exclude each other");
    std::string fileName = TakeFileArgument(arguments);
    if (fileName.empty())
        return ecFailure;

    // --yes gives a fixed Yes, --no a fixed No, and neither leaves the answer empty, so each
    // question is asked on the terminal.
    TTerminalQuestions questions(yes ? std::optional(true) : no ? std::optional(false) : std::nullopt);
    TAviFix fix(fileName);
    if (options)
        fix.RepairOptions = ParseOptions(*options);
    fix.Questions = &questions;
    fix.OnScanMessage = PrintLogLine;
    bool repaired = fix.Repair();
    // The report is written whether or not the repair succeeded, so a refused file still gets its
    // log.
    if (report) {
        if (fix.WriteReport())
            std::printf("Report written to %s\n", fix.ReportFileName().c_str());
        else
            std::fprintf(stderr, "qorva avi: cannot write the report %s\n", fix.ReportFileName().c_str());
    }
    if (!repaired) {
        // The refusal reason, when there is one, follows a colon, e.g. "has not been fixed:
        // reason"; without one the message simply ends.
        std::fprintf(stderr, "qorva avi: \"%s\" has not been fixed%s%s\n", fileName.c_str(),
                     fix.RefusalReason().empty() ? "" : ": ", fix.RefusalReason().c_str());
        return ecFailure;
    }
    std::printf("\"%s\" has been fixed: %d index entries\n", fileName.c_str(), fix.IndexList().Count());
    return ecSuccess;
}

int Scan(Arguments& arguments)
{
    auto options = TakeOption(arguments, "options");
    std::string fileName = TakeFileArgument(arguments);
    if (fileName.empty())
        return ecFailure;

    // Scan answers Yes to every question, as its usage promises, so it walks the same paths a
    // fully accepted repair would.
    TTerminalQuestions questions(true);
    TAviFix fix(fileName, true);
    if (options)
        fix.RepairOptions = ParseOptions(*options);
    fix.Questions = &questions;
    fix.OnScanMessage = PrintLogLine;
    // ScanMovi runs only when the RIFF check passes; either failure prints the refusal reason and
    // exits 1.
    if (!fix.RiffValid() || !fix.ScanMovi()) {
        std::fprintf(stderr, "qorva avi: \"%s\" cannot be repaired%s%s\n", fileName.c_str(),
                     fix.RefusalReason().empty() ? "" : ": ", fix.RefusalReason().c_str());
        return ecFailure;
    }
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"repair", RepairUsage, Repair}, {"scan", ScanUsage, Scan}};

int RunAvi(Arguments& arguments)
{
    RouteVideoLibraryLogToTrace();
    return RunSubcommand(Subcommands, arguments);
}

} // namespace

const TCommandGroup AviCommand = {"avi", "scan and repair AVI files", Usage, RunAvi};
