// TUpdater: asks the maker's server for the newest version, and downloads and runs files, on
// a task thread of its own; results reach the owner on the main thread.
#pragma once

#include "Updater/UpdateInfo.h"
#include "qlib/Http/QHttpClientSocket.h"
#include "qlib/Thread/CallLoop.h"
#include "qlib/Thread/Tasks/TasksThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum TUpdaterStateMember : uint8_t { usFailed = 1, usChecking = 2, usChecked = 3, usDownloading = 4, usExecuting = 5 };

class TUpdaterState {
public:
    bool Has(TUpdaterStateMember member) const { return FBits >> member & 1; }
    void Add(TUpdaterStateMember member)
    {
        if (member == usChecking)
            Remove(usChecked);
        FBits |= uint8_t(1 << member);
    }
    void Remove(TUpdaterStateMember member) { FBits &= uint8_t(~(1 << member)); }
    void SetOnly(TUpdaterStateMember member) { FBits = uint8_t(1 << member); }
    bool Empty() const { return FBits == 0; }

private:
    uint8_t FBits = 0;
};

// How the last check of the information file ended.
enum TCheckOutcome {
    coNone,            // none ended yet
    coInformation,     // the information file arrived and was read
    coNoConnection,    // the server could not be reached
    coNoAnswer,        // no whole answer (a stall, the time bound, a broken connection): CheckDetail
    coHttpError,       // an HTTP error status: CheckHttpStatus
    coEmptyAnswer,
    coNotInformation,  // an answer that is no information file (an HTML page, garbage)
};

class TUpdater {
public:
    // A check ends after this long, however slowly the server trickles its answer.
    static constexpr long CheckSeconds = 30;

    // host: the maker's server ("host[:port]", or an address with "http://" or "https://");
    // dispatcher runs the main-thread events.
    TUpdater(std::string host, std::string informationPath, double ownVersion, TDispatcher dispatcher);
    ~TUpdater();

    void CheckNow();
    void Download(const std::string& address, const std::string& file);
    void Execute(const std::string& file, const std::vector<std::string>& parameters);

    // The information is valid, newer than ours, and names the product and its address.
    bool IsNewer() const;
    TUpdateInfo Information() const;
    TUpdaterState State() const;
    TCheckOutcome CheckOutcome() const;
    long CheckHttpStatus() const;
    std::string CheckDetail() const;  // the transfer's own words for coNoAnswer and coNoConnection
    // Why the last download failed: its HTTP status ("404") or the transfer's words.
    std::string DownloadFailure() const;
    std::string InformationUrl() const;

    const double OwnVersion;
    THttpLimits& Limits() { return FSocket.Limits; }

    std::function<void(TUpdater&)> OnNewVersion;                                   // main thread
    std::function<void(TUpdater&)> OnChecked;  // main thread, after every information file that arrived
    std::function<void(const std::string& address, const std::string& file, bool success)> OnDownloadDone;  // updater's thread
    std::function<void(int percent)> OnDownloadProgress;                           // main thread
    std::function<void(bool success)> OnExecuted;                                  // main thread
    std::function<void(TUpdater&)> OnCheckFailed;                                  // main thread

private:
    void ProceedInfo(const std::string& text);
    void CheckFailed(TCheckOutcome outcome, long status, const std::string& detail);
    void Queue(std::unique_ptr<TTask> task, TUpdaterStateMember member);

    mutable std::mutex FLock;
    TQHttpClientSocket FSocket;
    const std::string FHost;
    const std::string FInformationPath;
    TDispatcher FDispatcher;
    TUpdateInfo FInfo;
    bool FInfoValid = false;
    int FDownloadPercent = -1;
    bool FExecutedSuccessfully = false;
    TUpdaterState FState;
    TCheckOutcome FCheckOutcome = coNone;
    long FCheckHttpStatus = 0;
    std::string FCheckDetail;
    std::string FDownloadFailure;
    std::unique_ptr<TTasksThread> FThread;
};
