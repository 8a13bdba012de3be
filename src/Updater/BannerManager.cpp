/*
 * Runs banner rotation as a state machine, driven by one QTimer on the main thread, with downloads
 * on a worker TTasksThread. The first tick fetches the configuration. ConfigurationArrived stores
 * the banners and waits PauseDuration, after which ShowNextBanner cycles through them, downloading
 * each picture the first time it comes up and dropping pictures that fail to decode. Each finished
 * download is passed back to the main thread by a queued call before it touches FBanners, FState
 * or the timer. A stop request or a failed download ends in bsDone, after which Enable does
 * nothing.
 */
#include "Updater/BannerManager.h"

#include "Updater/UpdateInfo.h"
#include "qlib/Http/BaseHttpTask.h"
#include "qlib/TextTools.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace {

// A task carrying its own continuation, so each Download call can route its result to a different
// handler.
class TBannerTask : public TBaseHttpTask {
public:
    using TBaseHttpTask::TBaseHttpTask;
    std::function<void(bool ok, std::string body)> Arrived;
};

} // namespace

QImage DecodeBannerPicture(const std::string& bytes, const std::string& address)
{
    // Empty or oversized input is refused before any decoding. The format comes from the address's
    // extension, not from the bytes.
    if (bytes.empty() || bytes.size() > TBannerManager::MaxPictureBytes)
        return {};
    // The query or fragment is cut first, so "b.png?v=3" yields the extension png.
    std::string path = address.substr(0, address.find_first_of("?#"));
    // With neither a dot nor a slash, find_last_of gives npos and npos + 1 wraps to 0, so the
    // whole path becomes the extension.
    std::string extension = LowerCase(path.substr(path.find_last_of("./") + 1));
    const char* format = extension == "bmp"   ? "bmp"
                         : extension == "png" ? "png"
                         : extension == "jpg" ? "jpeg"
                         : extension == "gif" ? "gif"
                                              : nullptr;
    // The path must contain a dot, so a name such as "files/png" is refused even though its
    // extension reads png.
    if (!format || path.find_last_of('.') == std::string::npos)
        return {};
    // fromRawData wraps bytes without copying them, which holds because the reader does not
    // outlive this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // size() reports the dimensions without decoding the pixels, so oversized pictures are refused
    // before read.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > TBannerManager::MaxPictureSide ||
        size.height() > TBannerManager::MaxPictureSide)
        return {};
    return reader.read();
}

TBannerManager::TBannerManager(std::string host, std::string country, QObject* parent)
    : QObject(parent), FHost(std::move(host)), FCountry(std::move(country)),
      FThread(std::make_unique<TTasksThread>(true))
{
    // The first tick comes 8 seconds after Enable(true) starts the timer; later intervals come
    // from StartTimer and PictureArrived.
    FTimer.setInterval(8000);
    connect(&FTimer, &QTimer::timeout, this, &TBannerManager::TimerTick);
    FThread->EnsureRunning();
}

TBannerManager::~TBannerManager()
{
    FTimer.stop();
    // Cancelling first lets a running transfer stop, so CloseThread's wait can end.
    FRequest.Cancel = true;
    // The thread uses the request: it must be gone first (a cancelled transfer ends at curl's
    // next progress call, at least once a second).
    TQDCThread::CloseThread(FThread, 2000);
}

std::string TBannerManager::Address(const std::string& pathOrAddress) const
{
    // rfind at position 0 is a prefix test. Anything else is treated as a path and appended to the
    // server address for FHost.
    if (pathOrAddress.rfind("http://", 0) == 0 || pathOrAddress.rfind("https://", 0) == 0)
        return pathOrAddress;
    return ServerAddress(FHost) + pathOrAddress;
}

void TBannerManager::Enable(bool on)
{
    // Once done, Enable neither starts nor stops the timer.
    if (FState == bsDone)
        return;
    if (on)
        FTimer.start();
    else
        FTimer.stop();
    // Either way the shown banner is taken down; a re-enabled timer resumes from the current state
    // at its next tick.
    Hide();
}

void TBannerManager::BannerClicked(bool force)
{
    // A forced click always stops the rotation; an ordinary click stops it only when the
    // configuration asks for it. The state turns to bsDone at the next tick.
    if (!force && !FConfig.HideAfterClick)
        return;
    FStop = true;
    Hide();
}

void TBannerManager::Hide()
{
    if (OnShowBanner)
        OnShowBanner(QImage(), "");
}

void TBannerManager::StartTimer(double seconds)
{
    // Seconds are rounded to milliseconds: 1.5 gives 1500.
    FTimer.setInterval(int(std::lround(seconds * 1000)));
    FTimer.start();
}

void TBannerManager::Download(const std::string& address, std::function<void(bool ok, std::string body)> done)
{
    // Every task shares the one FRequest, so the body read in OnDone is that request's buffer.
    auto task = std::make_unique<TBannerTask>(FRequest, address, ServerHost(FHost));
    task->Arrived = std::move(done);
    // Finished tasks report on the main thread, where the list, the state and the timer live.
    task->OnDone = [this](TTask& finished) {
        auto& banner = static_cast<TBannerTask&>(finished);
        const bool ok = banner.Result == TTask::tcDone && banner.Succeeded;
        // The body is copied out of FRequest.Buffer when OnDone runs, and the queued call carries
        // that copy.
        QMetaObject::invokeMethod(
            this, [arrived = banner.Arrived, ok, body = FRequest.Buffer.AsString()] { arrived(ok, body); },
            Qt::QueuedConnection);
    };
    FThread->AddTask(std::move(task), 100);
    FThread->Wake();
}

void TBannerManager::TimerTick()
{
    // A stop request overrides whatever state is current; the bsDone case then stops the timer and
    // hides.
    if (FStop)
        FState = bsDone;
    switch (FState) {
    case bsStart:
        // A placeholder server ends rotation without any download.
        if (IsPlaceholderServer(FHost)) {
            FState = bsDone;
            FTimer.stop();
            break;
        }
        FState = bsDownloadingConfiguration;
        // The timer stays stopped during the download; the arrival handler restarts it when it
        // succeeds.
        FTimer.stop();
        Download(Address(ConfigurationPath), [this](bool ok, std::string text) { ConfigurationArrived(ok, text); });
        break;
    case bsDownloadingConfiguration:
    // Such a tick can come when Enable(true) restarts the timer mid-download; it only stops the
    // timer again.
    case bsDownloadingPicture:
        FTimer.stop();
        break;
    case bsWaiting:
        // Each pause starts a new round of Cycles passes from the first banner.
        FNextIndex = 0;
        FCyclesDone = 0;
        if (FBanners.empty())
            FState = bsDone;
        else
            ShowNextBanner();
        break;
    case bsShowing:
        Hide();
        // For example, 2 banners with Cycles 2 give four shows and then a pause.
        if (FCyclesDone < FConfig.Cycles) {
            ShowNextBanner();
        } else {
            FState = bsWaiting;
            StartTimer(FConfig.PauseDuration);
        }
        break;
    case bsDone:
        FTimer.stop();
        Hide();
        break;
    }
}

void TBannerManager::ShowNextBanner()
{
    if (FBanners.empty()) {  // every picture was broken
        FState = bsDone;
        FTimer.stop();
        return;
    }
    TBanner& banner = FBanners[FNextIndex];
    // The picture is fetched the first time its banner comes up. PictureArrived resumes through a
    // 1 ms bsShowing tick, which calls back here.
    if (banner.Picture.isNull()) {
        FState = bsDownloadingPicture;
        FTimer.stop();
        Download(Address(banner.Data.PictureAddress), [this](bool ok, std::string bytes) { PictureArrived(ok, bytes); });
        return;
    }
    if (OnShowBanner)
        OnShowBanner(banner.Picture, banner.Data.DestinationAddress);
    // Wrapping the index counts one finished pass over all banners.
    if (++FNextIndex >= FBanners.size()) {
        FNextIndex = 0;
        ++FCyclesDone;
    }
    StartTimer(FConfig.ShowDuration);
    FState = bsShowing;
}

void TBannerManager::ConfigurationArrived(bool ok, const std::string& text)
{
    auto config = ok ? ParseBannerConfig(text, FCountry) : std::nullopt;
    if (!config || config->Banners.empty()) {
        // The bsStart tick already stopped the timer, so rotation ends here.
        FState = bsDone;
        return;
    }
    // The banner data moves into FBanners with empty pictures, and FConfig keeps only the timing.
    FConfig = std::move(*config);
    FBanners.clear();
    for (auto& data : FConfig.Banners)
        FBanners.push_back({std::move(data), QImage()});
    FConfig.Banners.clear();
    FState = bsWaiting;
    StartTimer(FConfig.PauseDuration);
}

void TBannerManager::PictureArrived(bool ok, const std::string& bytes)
{
    if (!ok) {
        // A failed download ends all banners, not just this one, and the timer stays stopped.
        FState = bsDone;
        return;
    }
    // A broken picture is erased, so the next banner slides into the same index and is shown or
    // fetched next.
    if (FNextIndex < FBanners.size()) {
        QImage picture = DecodeBannerPicture(bytes, FBanners[FNextIndex].Data.PictureAddress);
        if (picture.isNull())
            FBanners.erase(FBanners.begin() + std::ptrdiff_t(FNextIndex));
        else
            FBanners[FNextIndex].Picture = std::move(picture);
    }
    // Erasing the last banner wraps to the start and counts a pass, just as a normal show would.
    if (FNextIndex >= FBanners.size()) {
        FNextIndex = 0;
        ++FCyclesDone;
    }
    FState = bsShowing;
    // Resuming through a 1 ms bsShowing tick, rather than calling ShowNextBanner here, keeps the
    // cycle check, so a pass completed by an erase can end the round.
    FTimer.setInterval(1);
    FTimer.start();
}
