// qorva update: asks the maker's server (or another) what the newest version is.
#include "Commands.h"

#include "Settings/QorvaSettings.h"
#include "Updater/UpdateManager.h"
#include "qlib/TextTools.h"

#include <cstdio>

namespace {

// Runs the update group's one check command. It builds an updater for the chosen host, asks it for
// the information file, and waits on a local call loop until a callback reports an answer or a
// failure, or the wait runs out. It then prints the information and each listed item. CHECK_USAGE
// is a macro so the same literal joins "Usage:\n" both in the subcommand table and in the group's
// help.
#define CHECK_USAGE                                                                            \
    "  qorva update check [--server HOST] [--version N] [--ca FILE]\n"                        \
    "      prints what the information file on HOST (default the maker's server) says, and\n" \
    "      whether it is newer than version N (default 0)\n"

int Check(Arguments& arguments)
{
    auto server = TakeOption(arguments, "server");
    auto version = TakeOption(arguments, "version");
    auto ca = TakeOption(arguments, "ca");
    RejectUnknownOptions(arguments);
    if (!arguments.empty())
        throw UsageError("check takes options only");
    TCallLoop loop;
    // Without --server the maker's host is used, and without --version the comparison is against
    // 0. The updater gets the loop's dispatcher, which RunUntil drives below.
    TUpdater updater(server.value_or(MakerWebHost), TUpdateManager::InformationPath,
                     version ? NumberArgument(*version, "N") : 0.0, loop.Dispatcher());
    if (ca)
        updater.Limits().CaFile = *ca;
    bool finished = false, failed = false;
    updater.OnChecked = [&finished](TUpdater&) { finished = true; };
    // A failure sets both flags, so the wait ends and the failure stays distinct from an answer.
    updater.OnCheckFailed = [&](TUpdater&) { finished = failed = true; };
    updater.CheckNow();
    loop.RunUntil([&] { return finished; }, 120000);
    // A wait that runs out leaves finished false and is reported the same way as a failed check.
    if (!finished || failed) {
        std::fprintf(stderr, "qorva update: no answer from %s\n", updater.InformationUrl().c_str());
        return ecFailure;
    }
    const TUpdateInfo info = updater.Information();
    // An answer with neither a name nor a download address is treated as not being an information
    // file.
    if (info.Name.empty() && info.DownloadAddress.empty()) {
        std::fprintf(stderr, "qorva update: %s is not an information file\n", updater.InformationUrl().c_str());
        return ecFailure;
    }
    std::printf("name: %s\nversion: %g\nnewer: %s\nsize: %s\naddress: %s\ndescription (pl): %s\n"
                "description (en): %s\n",
                info.Name.c_str(), info.NewestVersion, updater.IsNewer() ? "yes" : "no", info.FileSize.c_str(),
                info.DownloadAddress.c_str(), info.PolishDescription.c_str(), info.EnglishDescription.c_str());
    for (const auto& item : info.Items)
        std::printf("item: %s\t%s\tsha256 %s\n", item.Name.c_str(), item.DownloadAddress.c_str(),
                    item.Sha256.empty() ? "(none: it will not be run)" : item.Sha256.c_str());
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"check", "Usage:\n" CHECK_USAGE, Check}};

int RunUpdate(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup UpdateCommand = {"update", "the update check", "Usage:\n" CHECK_USAGE, RunUpdate};
