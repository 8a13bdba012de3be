// TUpdateManager: the player's side of the updater — checks once automatically or on request,
// and installs the items the maker offers, running a download only when its digest matches.
#pragma once

#include "Updater/Updater.h"
#include "qlib/FileTools.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the last check of updater found, for the update window, with the interface texts of
// text: "You have the newest version", why it failed; "" before a check ends and when a newer
// version is offered.
std::string UpdateCheckMessage(const TUpdater& updater, const std::function<std::string(int)>& text);

class TUpdateManager {
public:
    static constexpr const char* InformationPath = "/download/QorvaPlayerInfo.xml";

    // text gives the interface text of a number ("Downloading", "Error", ...).
    TUpdateManager(std::string host, double ownVersion, TDispatcher dispatcher, std::function<std::string(int)> text);
    ~TUpdateManager();

    TUpdater& Updater() { return *FUpdater; }
    // Runs a check unless one succeeded already and force is false.
    void Check(bool force);

    // Installs items one after another (downloaded into a private folder, checked against its
    // SHA-256, run, deleted); each status change is reported, then the item's end.
    void Install(std::vector<TItemToInstall> items);
    bool Installing() const { return FCurrent != nullptr; }
    std::string CheckMessage() const { return UpdateCheckMessage(*FUpdater, FText); }

    std::function<void(TUpdater&)> OnNewVersion;
    std::function<void(TUpdater&)> OnChecked;
    std::function<void(TUpdater&)> OnCheckFailed;
    std::function<void(const TItemToInstall& item, const std::string& status, int percent)> OnItemStatus;
    std::function<void(const TItemToInstall& item, bool installed)> OnItemDone;

private:
    void StartNext();
    void Downloaded(bool success, const std::string& failure);
    void RunActions();
    void Finish(bool installed);
    void Status(const std::string& status, int percent = 0);
    std::string Text(int number) const { return FText ? FText(number) : std::to_string(number); }

    std::unique_ptr<TUpdater> FUpdater;
    TDispatcher FDispatcher;
    std::function<std::string(int)> FText;
    std::string FPrivateFolder;
    std::vector<TItemToInstall> FQueue;
    std::unique_ptr<TItemToInstall> FCurrent;
};

