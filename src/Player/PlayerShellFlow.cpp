// TQorvaPlayer: the small windows around the main window — the tray icon, the banner window
// and the about box.
#include "Player/QorvaPlayerApp.h"

#include "Player/Window/AboutForm.h"
#include "Player/Window/LogoWindow.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/Tray.h"
#include "Platform/Shell.h"
#include "Updater/BannerManager.h"
#include "qlib/TextTools.h"

#include <QApplication>

void TQorvaPlayer::CreateShellWindows()
{
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(":/player/Icon.png"));
    TrayIcon = new TTrayIcon(this);
    TrayIcon->SetIcon(QApplication::windowIcon());
    TrayIcon->SetTip(PlayerTitle);
    TrayIcon->SetPopupMenu(FView->PopupMenu());
    TrayIcon->OnDblClick = [this] { RestoreFromMinimized(); };
    TrayIcon->SetVisible(Settings->MinimizeToTray);

    // Fed by the banner manager while the player is in full screen.
    LogoWindow = new TLogoForm(FView);
    LogoWindow->OnClick = [this](const std::string& url) {
        const std::string address = Trim(url);
        if (address.empty())
            return;
        if (BannerManager)
            BannerManager->BannerClicked(false);
        // The address comes from the network: only a web address is handed to the desktop.
        if (IsWebAddress(address))
            ShellOpen(address);
    };
    if (BannerManager)
        BannerManager->OnShowBanner = [this](const QImage& picture, const std::string& destination) {
            if (LogoWindow)
                LogoWindow->ShowBanner(picture, destination);
        };
    SetCommand(PlayerMenu::MenuAbout, [this] { ShowAbout(FView); });
    FView->UpdateMenuState();
}
