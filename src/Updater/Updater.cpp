#include "Updater/Updater.h"

#include "qlib/FileTools.h"
#include "qlib/Thread/Tasks/ExecuteFileTask.h"

#include <cmath>
#include <sys/stat.h>

namespace {

class TCheckInfoTask : public TTask {
public:
    TCheckInfoTask(TQHttpClientSocket& socket, std::string url) : Socket(socket), Url(std::move(url)) {}
    uint8_t Execute() override
    {
        try {
            if (!Socket.Download(Url))
                return tcFailed2;
            Text = Socket.Buffer.AsString();
            return tcDone;
        } catch (const std::exception&) {
            return tcFailed;
        }
    }
    TQHttpClientSocket& Socket;
    const std::string Url;
    std::string Text;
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
            if (!Socket.Download(Url) || Socket.Buffer.AsString().find("404 Not Found") != std::string::npos)
                return tcFailed2;
            // Only the user may read what is about to be run.
            if (!Socket.Buffer.SaveToFile(File) || ::chmod(File.c_str(), S_IRUSR | S_IWUSR) != 0)
                return tcFailed2;
            return tcDone;
        } catch (const std::exception&) {
            return tcFailed;
        }
    }
    TQHttpClientSocket& Socket;
    const std::string Url;
    const std::string File;
};

} // namespace

TUpdater::TUpdater(std::string host, std::string informationPath, double ownVersion, TDispatcher dispatcher)
    : OwnVersion(ownVersion), FHost(std::move(host)), FInformationPath(std::move(informationPath)),
      FDispatcher(std::move(dispatcher)), FThread(std::make_unique<TTasksThread>(true))
{
    FSocket.OnHttpProgress = [this](int64_t length, bool&, int64_t received) {
        if (length <= 0)
            return;
        int percent = int(std::lround(double(received) * 100.0 / double(length)));
        {
            std::lock_guard<std::mutex> guard(FLock);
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
        FState.Add(member);
    }
    FThread->AddTask(std::move(task), 100);
    FThread->Wake();
}

void TUpdater::CheckNow()
{
    if (IsPlaceholderServer(FHost)) {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FState.SetOnly(usFailed);
        }
        FDispatcher([this] {
            if (OnCheckFailed)
                OnCheckFailed(*this);
        });
        return;
    }
    auto task = std::make_unique<TCheckInfoTask>(FSocket, InformationUrl());
    task->OnDone = [this](TTask& done) {
        auto& check = static_cast<TCheckInfoTask&>(done);
        {
            std::lock_guard<std::mutex> guard(FLock);
            FState.Remove(usChecking);
            FState.Add(usChecked);
            if (check.Result != TTask::tcDone)
                FState.SetOnly(usFailed);
        }
        if (check.Result == TTask::tcDone)
            ProceedInfo(check.Text);
        else
            FDispatcher([this] {
                if (OnCheckFailed)
                    OnCheckFailed(*this);
            });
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
            FExecutedSuccessfully = success = execute.Result == TTask::tcDone && !execute.Failed;
        }
        FDispatcher([this, success] {
            if (OnExecuted)
                OnExecuted(success);
        });
    };
    Queue(std::move(task), usExecuting);
}

void TUpdater::ProceedInfo(const std::string& text)
{
    bool valid;
    {
        std::lock_guard<std::mutex> guard(FLock);
        auto info = ParseUpdateInfo(text);
        FInfoValid = valid = info.has_value();
        FInfo = info ? std::move(*info) : TUpdateInfo();
    }
    const bool newer = valid && IsNewer();
    FDispatcher([this, newer] {
        if (newer && OnNewVersion)
            OnNewVersion(*this);
        if (OnChecked)
            OnChecked(*this);
    });
}

bool TUpdater::IsNewer() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FInfoValid && FInfo.NewestVersion > OwnVersion && !FInfo.Name.empty() && !FInfo.DownloadAddress.empty();
}

TUpdateInfo TUpdater::Information() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FInfo;
}

TUpdaterState TUpdater::State() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FState;
}
