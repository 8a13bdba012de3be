/*
 * Runs the updater's network and program work on its own task thread and hands results back
 * through the dispatcher. CheckNow, Download and Execute each build a task, set a state flag
 * through Queue, and attach an OnDone handler. That handler clears the flag under FLock and then
 * reports; for the check it passes the text to ProceedInfo or the outcome to CheckFailed. FLock
 * guards the fields these handlers write, and each state getter copies under it. Both HTTP tasks
 * use the one FSocket.
 */
#include "Updater/Updater.h"

#include "qlib/FileTools.h"
#include "qlib/Thread/Tasks/ExecuteFileTask.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {

// Why a download returned false, for the user: the HTTP status, else the transfer's words.
std::string FailureOf(const TQHttpClientSocket& socket)
{
    // The HTTP status comes first, so a 404 page reports "404" even when it has a body.
    if (socket.StatusCode >= 400)
        return std::to_string(socket.StatusCode);
    if (!socket.TransferError.empty())
        return socket.TransferError;
    return socket.Buffer.Size() == 0 ? "empty answer" : "incomplete answer";
}

class TCheckInfoTask : public TTask {
public:
    TCheckInfoTask(TQHttpClientSocket& socket, std::string url) : Socket(socket), Url(std::move(url)) {}
    uint8_t Execute() override
    {
        const long total = Socket.Limits.TotalSeconds;
        // Caps the overall limit for this check only: a limit of 300 becomes 30 (CheckSeconds).
        // The old value is put back on both paths, so later downloads keep it.
        Socket.Limits.TotalSeconds = std::min(total, TUpdater::CheckSeconds);
        try {
            bool arrived = Socket.Download(Url);
            Socket.Limits.TotalSeconds = total;
            Text = Socket.Buffer.AsString();
            Status = Socket.StatusCode;
            Detail = Socket.TransferError;
            // A connection failure outranks transfer words, which outrank an HTTP status. So a 404
            // that also carries a transfer error is reported as coNoAnswer.
            Outcome = arrived                   ? coInformation
                      : Socket.ConnectFailed    ? coNoConnection
                      : !Detail.empty()         ? coNoAnswer
                      : Status >= 400           ? coHttpError
                      : Socket.Buffer.Size() == 0 ? coEmptyAnswer
                                                : coNoAnswer;
            // The last fallback (status below 400, some bytes, no transfer words) gets "incomplete
            // answer" from FailureOf.
            if (Outcome == coNoAnswer && Detail.empty())
                Detail = FailureOf(Socket);
            return arrived ? tcDone : tcFailed2;
        } catch (const std::exception& error) {
            Socket.Limits.TotalSeconds = total;
            Outcome = coNoConnection;
            Detail = error.what();
            return tcFailed;
        }
    }
    TQHttpClientSocket& Socket;
    const std::string Url;
    std::string Text;
    TCheckOutcome Outcome = coNone;
    long Status = 0;
    std::string Detail;
};

class TDownloadFileTask : public TTask {
public:
    TDownloadFileTask(TQHttpClientSocket& socket, std::string url, std::string file)
        : Socket(socket), Url(std::move(url)), File(std::move(file))
    {
    }
    uint8_t Execute() override
    {
        try {
            if (!Socket.Download(Url)) {
                Failure = FailureOf(Socket);
                return tcFailed2;
            }
            // Only the user may read what is about to be run.
            if (!Socket.Buffer.SaveToFile(File) || ::chmod(File.c_str(), S_IRUSR | S_IWUSR) != 0) {
                Failure = "cannot save " + File;
                return tcFailed2;
            }
            return tcDone;
        } catch (const std::exception& error) {
            Failure = error.what();
            return tcFailed;
        }
    }
    TQHttpClientSocket& Socket;
    const std::string Url;
    const std::string File;
    std::string Failure;
};

} // namespace

TUpdater::TUpdater(std::string host, std::string informationPath, double ownVersion, TDispatcher dispatcher)
    : OwnVersion(ownVersion), FHost(std::move(host)), FInformationPath(std::move(informationPath)),
      FDispatcher(std::move(dispatcher)), FThread(std::make_unique<TTasksThread>(true))
{
    // Runs during a transfer with the expected length and the bytes received so far; 512 of 2048
    // gives 25. An unknown or zero length reports nothing.
    FSocket.OnHttpProgress = [this](int64_t length, bool&, int64_t received) {
        if (length <= 0)
            return;
        int percent = int(std::lround(double(received) * 100.0 / double(length)));
        {
            std::lock_guard<std::mutex> guard(FLock);
            // Only a changed percent is dispatched. The value is reset to -1 after each download,
            // so the next download's 0% is sent.
            if (percent == FDownloadPercent)
                return;
            FDownloadPercent = percent;
        }
        FDispatcher([this, percent] {
            if (OnDownloadProgress)
                OnDownloadProgress(percent);
        });
    };
    FThread->EnsureRunning();
}

TUpdater::~TUpdater()
{
    FSocket.Cancel = true;
    // A cancelled transfer ends at curl's next progress call (at least once a second); the
    // thread must be gone before the socket it uses.
    TQDCThread::CloseThread(FThread, 2000);
}

std::string TUpdater::InformationUrl() const
{
    return ServerAddress(FHost) + FInformationPath;
}

void TUpdater::Queue(std::unique_ptr<TTask> task, TUpdaterStateMember member)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        // The flag is set before the task is queued, so State() shows it at once; adding
        // usChecking also drops usChecked.
        FState.Add(member);
    }
    FThread->AddTask(std::move(task), 100);
    FThread->Wake();
}

void TUpdater::CheckNow()
{
    // A reserved example domain fails at once, synchronously, with coNoConnection, and no task is
    // queued.
    if (IsPlaceholderServer(FHost)) {
        CheckFailed(coNoConnection, 0, "no server is set");
        return;
    }
    auto task = std::make_unique<TCheckInfoTask>(FSocket, InformationUrl());
    task->OnDone = [this](TTask& done) {
        auto& check = static_cast<TCheckInfoTask&>(done);
        {
            std::lock_guard<std::mutex> guard(FLock);
            // Marks the check ended even when it failed. CheckFailed then replaces every flag with
            // usFailed, so only a successful check leaves usChecked set.
            FState.Remove(usChecking);
            FState.Add(usChecked);
        }
        if (check.Result == TTask::tcDone)
            ProceedInfo(check.Text);
        else
            CheckFailed(check.Outcome, check.Status, check.Detail);
    };
    Queue(std::move(task), usChecking);
}

void TUpdater::Download(const std::string& address, const std::string& file)
{
    auto task = std::make_unique<TDownloadFileTask>(FSocket, address, file);
    task->OnDone = [this](TTask& done) {
        auto& download = static_cast<TDownloadFileTask&>(done);
        {
            std::lock_guard<std::mutex> guard(FLock);
            FState.Remove(usDownloading);
            FDownloadPercent = -1;
            // Set before OnDownloadDone runs, so a handler that reads DownloadFailure sees this
            // download's reason, or "" after success.
            FDownloadFailure = download.Result == TTask::tcDone ? std::string() : download.Failure;
        }
        if (OnDownloadDone)
            OnDownloadDone(download.Url, download.File, download.Result == TTask::tcDone);
    };
    Queue(std::move(task), usDownloading);
}

void TUpdater::Execute(const std::string& file, const std::vector<std::string>& parameters)
{
    auto task = std::make_unique<TExecuteFileTask>(file, parameters);
    task->OnDone = [this](TTask& done) {
        auto& execute = static_cast<TExecuteFileTask&>(done);
        bool success;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FState.Remove(usExecuting);
            // Success needs the task to finish and the run not to be marked Failed.
            FExecutedSuccessfully = success = execute.Result == TTask::tcDone && !execute.Failed;
        }
        FDispatcher([this, success] {
            if (OnExecuted)
                OnExecuted(success);
        });
    };
    Queue(std::move(task), usExecuting);
}

void TUpdater::CheckFailed(TCheckOutcome outcome, long status, const std::string& detail)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        // SetOnly clears all other flags, including usChecked and any usDownloading or
        // usExecuting.
        FState.SetOnly(usFailed);
        FCheckOutcome = outcome;
        FCheckHttpStatus = status;
        FCheckDetail = detail;
    }
    FDispatcher([this] {
        if (OnCheckFailed)
            OnCheckFailed(*this);
    });
}

void TUpdater::ProceedInfo(const std::string& text)
{
    auto info = ParseUpdateInfo(text);
    if (!info) {
        CheckFailed(coNotInformation, 0, {});
        return;
    }
    // The information file may name its downloads relative to its own address.
    const std::string base = InformationUrl();
    info->DownloadAddress = ResolveAddress(info->DownloadAddress, base);
    for (TItemToInstall& item : info->Items)
        item.DownloadAddress = ResolveAddress(item.DownloadAddress, base);
    bool valid;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FInfoValid = valid = true;
        FInfo = std::move(*info);
        FCheckOutcome = coInformation;
        FCheckHttpStatus = 0;
        FCheckDetail.clear();
    }
    // IsNewer takes FLock itself, so it is called after the guard above is released. Its value is
    // captured now and not read again on the main thread.
    const bool newer = valid && IsNewer();
    FDispatcher([this, newer] {
        // When due, OnNewVersion runs before OnChecked in the same dispatched call.
        if (newer && OnNewVersion)
            OnNewVersion(*this);
        if (OnChecked)
            OnChecked(*this);
    });
}

bool TUpdater::IsNewer() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // An own version of 1.2 with 1.3 offered counts as newer only if the file also gave a name and
    // a download address.
    return FInfoValid && FInfo.NewestVersion > OwnVersion && !FInfo.Name.empty() && !FInfo.DownloadAddress.empty();
}

TUpdateInfo TUpdater::Information() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // Returns a copy, a snapshot that later checks cannot change.
    return FInfo;
}

TUpdaterState TUpdater::State() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FState;
}

TCheckOutcome TUpdater::CheckOutcome() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCheckOutcome;
}

long TUpdater::CheckHttpStatus() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCheckHttpStatus;
}

std::string TUpdater::CheckDetail() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCheckDetail;
}

std::string TUpdater::DownloadFailure() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FDownloadFailure;
}
