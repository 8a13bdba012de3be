// TBannerManager: learns from the maker's server which banners suit the user's country,
// downloads each picture when it is first needed and rotates them on a timer; it hands a
// picture and its address to the owner, and an empty pair to hide the banner.
#pragma once

#include "Updater/BannerConfig.h"
#include "qlib/Http/HttpRequest.h"
#include "qlib/Thread/Tasks/TasksThread.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBannerManager : public QObject {
public:
    static constexpr const char* ConfigurationPath = "/download/QorvaPlayerAd.xml";
    // Pictures come from the network: larger ones are refused before they are decoded.
    static constexpr int MaxPictureSide = 2048;
    static constexpr size_t MaxPictureBytes = 4 * 1024 * 1024;

    enum TState { bsStart, bsDownloadingConfiguration, bsWaiting, bsDownloadingPicture, bsShowing, bsDone };

    // host: the maker's server ("host[:port]" or an http/https address); country: the user's
    // language code, lower case.
    TBannerManager(std::string host, std::string country, QObject* parent = nullptr);
    ~TBannerManager() override;

    // Switches the rotation on or off (hiding the banner); a finished manager stays finished.
    void Enable(bool on);
    // Ends the rotation at the next tick when forced or when the configuration says so.
    void BannerClicked(bool force);

    TState State() const { return FState; }
    const QTimer& Timer() const { return FTimer; }
    THttpLimits& Limits() { return FRequest.Limits; }
    int BannerCount() const { return int(FBanners.size()); }

    std::function<void(const QImage& picture, const std::string& destination)> OnShowBanner;

private:
    struct TBanner {
        TBannerData Data;
        QImage Picture;
    };

    void TimerTick();
    void ShowNextBanner();
    void Hide();
    void StartTimer(double seconds);
    void Download(const std::string& address, std::function<void(bool ok, std::string body)> done);
    void ConfigurationArrived(bool ok, const std::string& text);
    void PictureArrived(bool ok, const std::string& bytes);
    std::string Address(const std::string& pathOrAddress) const;

    const std::string FHost;
    const std::string FCountry;
    TBannerConfig FConfig;
    std::vector<TBanner> FBanners;
    size_t FNextIndex = 0;
    int FCyclesDone = 0;
    bool FStop = false;
    TState FState = bsStart;
    QTimer FTimer;
    THttpRequest FRequest;
    std::unique_ptr<TTasksThread> FThread;
};

// The picture in bytes, read by the extension of address (.bmp, .png, .jpg, .gif — first frame);
// a null image for any other extension, a broken picture or one above the limits.
QImage DecodeBannerPicture(const std::string& bytes, const std::string& address);
