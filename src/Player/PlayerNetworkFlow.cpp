// The controller's side of the network services: the update check (made at start-up, run
// when due or asked for, the question when a newer version exists) and the banners shown in
// full screen.
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Platform/Media/InstalledDecoders.h"
#include "Settings/Languages.h"
#include "Updater/BannerManager.h"
#include "Updater/UpdateManager.h"
#include "Updater/Window/UpdaterForm.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QLocale>
#include <QMetaObject>

#ifndef QORVA_VERSION
#define QORVA_VERSION "0.1"
#endif

namespace {

// "major.minor" of the program's version as the number the information file is compared with.
double OwnVersionNumber()
{
    std::string text = QORVA_VERSION;
    size_t second = text.find('.', text.find('.') + 1);
    return ParseDecimal(text.substr(0, second)).value_or(0);
}

} // namespace

void TQorvaPlayer::CreateUpdateManager()
{
    auto dispatcher = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    UpdateManager = std::make_unique<TUpdateManager>(Settings->UpdateServer, OwnVersionNumber(), dispatcher,
                                                     [](int number) { return GetText(number); });
    UpdateManager->OnChecked = [this](TUpdater& updater) { OnUpdateChecked(updater); };
    UpdateManager->OnCheckFailed = [this](TUpdater& updater) {
        TraceLine("[TQorvaPlayer.UpdateManager] check failed: " + updater.InformationUrl());
        if (UpdaterWindow)
            UpdaterWindow->ShowCheckMessage(UpdateManager->CheckMessage());
    };
}

void TQorvaPlayer::OnUpdateChecked(TUpdater& updater)
{
    const TUpdateInfo info = updater.Information();
    if (UpdaterWindow) {
        UpdaterWindow->SetItems(info.Items);
        UpdaterWindow->ShowCheckMessage(UpdateManager->CheckMessage());
    }
    OnUpdateFound({updater.IsNewer(), info.Name, info.PolishDescription, info.EnglishDescription, info.FileSize,
                   info.DownloadAddress});
}

void TQorvaPlayer::RunDueVersionCheck()
{
    switch (StartMode) {
    case psmAviDoctor:
        FixAviFile();
        break;
    case psmUpdate:
        UpdateManager->Check(true);
        break;
    case psmTextEditor:
        OpenSubtitleEditor();
        break;
    default:
        UpdateManager->Check(false);
    }
}

void TQorvaPlayer::CheckUpdates()
{
    if (!UpdaterWindow) {
        UpdaterWindow = new TUpdaterForm(*UpdateManager, InstalledDecoders(), FView);
        UpdaterWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    UpdaterWindow->show();
    UpdaterWindow->raise();
    UpdateManager->Check(true);
}

void TQorvaPlayer::CreateBannerManager()
{
    const std::string language = LowerCase(QLocale::system().name().section('_', 0, 0).toStdString());
    BannerManager = std::make_unique<TBannerManager>(Settings->UpdateServer, language);
}

void TQorvaPlayer::FollowFullScreenWithBanners()
{
    // Switching restarts the rotation's timer, so it happens only when full screen changes.
    const bool fullScreen = FView && FView->FullScreen();
    if (!BannerManager || fullScreen == FBannersEnabled)
        return;
    FBannersEnabled = fullScreen;
    BannerManager->Enable(fullScreen);
}
