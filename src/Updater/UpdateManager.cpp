/*
 * Installs offered items one at a time on the main thread over a TUpdater. Install queues items,
 * and StartNext moves one into FCurrent and downloads it into a private temporary folder.
 * Downloaded checks its SHA-256, and RunActions works through its ";"-separated actions, resuming
 * from OnExecuted after each run. Finish reports the item, deletes its file and starts the next.
 * The constructor routes the updater's events, moving the download result onto the dispatcher.
 */
#include "Updater/UpdateManager.h"

#include "qlib/TextTools.h"
#include "qlib/Trace.h"


#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// The last part of an address, kept to plain characters so that it names a file in our folder.
std::string SafeFileName(const std::string& address)
{
    std::string name = address.substr(address.find_last_of('/') + 1);
    name = name.substr(0, name.find_first_of("?#"));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    if (name.empty() || name[0] == '.')
        name = "download" + name;
    return name;
}

std::string MakePrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qorva-update-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access. On
    // failure this returns "", which StartNext treats as no folder.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

std::string UpdateCheckMessage(const TUpdater& updater, const std::function<std::string(int)>& text)
{
    auto Text = [&text](int number) { return text ? text(number) : std::to_string(number); };
    switch (updater.CheckOutcome()) {
    case coNone:
        return {};
    case coInformation:
        return updater.IsNewer() ? std::string() : Text(2711);
    case coNoConnection:
        return Text(2712);
    case coNoAnswer:
        return FormatText(Text(2716).c_str(), updater.CheckDetail().c_str());
    case coHttpError:
        return FormatText(Text(2713).c_str(), int(updater.CheckHttpStatus()));
    case coEmptyAnswer:
        return Text(2714);
    case coNotInformation:
        return Text(2715);
    }
    return {};
}

TUpdateManager::TUpdateManager(std::string host, double ownVersion, TDispatcher dispatcher,
                               std::function<std::string(int)> text)
    : FUpdater(std::make_unique<TUpdater>(std::move(host), InformationPath, ownVersion, dispatcher)),
      FDispatcher(std::move(dispatcher)), FText(std::move(text))
{
    FUpdater->OnNewVersion = [this](TUpdater& updater) {
        if (OnNewVersion)
            OnNewVersion(updater);
    };
    FUpdater->OnChecked = [this](TUpdater& updater) {
        if (OnChecked)
            OnChecked(updater);
    };
    FUpdater->OnCheckFailed = [this](TUpdater& updater) {
        if (OnCheckFailed)
            OnCheckFailed(updater);
    };
    FUpdater->OnDownloadProgress = [this](int percent) {
        if (FCurrent)
            Status(Text(2706) + " " + std::to_string(percent) + "%", percent);
    };
    FUpdater->OnDownloadDone = [this](const std::string&, const std::string&, bool success) {
        // OnDownloadDone comes on the updater's thread, so the failure reason is read there and
        // Downloaded runs through the dispatcher.
        FDispatcher([this, success, failure = FUpdater->DownloadFailure()] { Downloaded(success, failure); });
    };
    FUpdater->OnExecuted = [this](bool success) {
        if (!FCurrent)
            return;
        // A failed run marks the item 6; RunActions checks that first and finishes the item as not
        // installed.
        if (!success)
            FCurrent->InstallState = 6;
        RunActions();
    };
}

TUpdateManager::~TUpdateManager()
{
    FUpdater.reset();  // its thread may still call back into this object until it is gone
    if (!FPrivateFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(FPrivateFolder, error);
    }
}

void TUpdateManager::Check(bool force)
{
    // usChecked survives only a successful check, because CheckFailed leaves only usFailed. So
    // after a failure a non-forced Check runs again.
    if (FUpdater->State().Has(usChecked) && !force)
        return;
    FUpdater->CheckNow();
}

void TUpdateManager::Install(std::vector<TItemToInstall> items)
{
    for (auto& item : items)
        FQueue.push_back(std::move(item));
    if (!FCurrent)
        StartNext();
}

void TUpdateManager::Status(const std::string& status, int percent)
{
    if (OnItemStatus && FCurrent)
        OnItemStatus(*FCurrent, status, percent);
}

void TUpdateManager::StartNext()
{
    if (FQueue.empty())
        return;
    FCurrent = std::make_unique<TItemToInstall>(std::move(FQueue.front()));
    FQueue.erase(FQueue.begin());
    if (FPrivateFolder.empty())
        FPrivateFolder = MakePrivateFolder();
    // Nothing is downloaded that could not be checked before it runs.
    if (FPrivateFolder.empty() || FCurrent->Sha256.empty()) {
        Status(Text(151));
        // Finish calls StartNext, so an item refused here moves straight on to the next one in the
        // queue.
        Finish(false);
        return;
    }
    FCurrent->Actions = "Execute;Delete";
    FCurrent->InstallState = 1;
    FCurrent->LocalFile = FPrivateFolder + "/" + SafeFileName(FCurrent->DownloadAddress);
    Status(Text(2706) + " 0%", 0);
    FUpdater->Download(FCurrent->DownloadAddress, FCurrent->LocalFile);
}

void TUpdateManager::Downloaded(bool success, const std::string& failure)
{
    if (!FCurrent)
        return;
    if (!success) {
        Status(FormatText(Text(2718).c_str(), failure.c_str()));
        Finish(false);
        return;
    }
    // The expected digest is trimmed and lower-cased, then compared with FileSha256 of the saved
    // file. A mismatch ends the item before anything runs.
    if (FileSha256(FCurrent->LocalFile) != LowerCase(Trim(FCurrent->Sha256))) {
        Status(Text(2717));
        Finish(false);
        return;
    }
    Status(Text(2707), 100);
    RunActions();
}

void TUpdateManager::RunActions()
{
    if (FCurrent->InstallState == 6) {
        Status(Text(151));
        Finish(false);
        return;
    }
    std::string& actions = FCurrent->Actions;
    // With "Execute;Delete", the first call takes EXECUTE, leaves "Delete" and waits for
    // OnExecuted. The next call takes DELETE, leaves "" and recurses. The empty action with
    // nothing left then finishes as installed.
    size_t end = actions.find(';');
    std::string action = UpperCase(Trim(actions.substr(0, end)));
    actions = end == std::string::npos ? "" : actions.substr(end + 1);
    if (action == "EXECUTE") {
        Status(Text(2708));
        ::chmod(FCurrent->LocalFile.c_str(), S_IRWXU);
        // The download was saved owner read/write only; owner execute is added just before it
        // runs.
        FUpdater->Execute(FCurrent->LocalFile, {});
    } else if (action == "DELETE") {
        std::remove(FCurrent->LocalFile.c_str());
        Status(Text(2709));
        RunActions();
    } else if (action.empty() && actions.empty()) {
        Status("OK", 100);
        Finish(true);
    } else {
        // An unknown action, or an empty one between separators, is skipped.
        RunActions();
    }
}

void TUpdateManager::Finish(bool installed)
{
    if (!FCurrent->LocalFile.empty())
        std::remove(FCurrent->LocalFile.c_str());
    // FCurrent is cleared before OnItemDone, so Installing() is false inside the handler and
    // StartNext can fill it with the next item.
    std::unique_ptr<TItemToInstall> item = std::move(FCurrent);
    if (OnItemDone)
        OnItemDone(*item, installed);
    StartNext();
}
