// TQorvaPlayer: the small windows around the main window — the tray icon, the banner window
// and the about box.
#include "Player/QorvaPlayerApp.h"

#include "Player/AboutForm.h"
#include "Player/LogoWindow.h"
#include "Player/PlayerView.h"
#include "Player/QorvaSettings.h"
#include "Player/Tray.h"
#include "Platform/Shell.h"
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

    // Fed by the banner manager once there is one; until then it stays hidden.
    LogoWindow = new TLogoForm(FView);
    LogoWindow->OnClick = [this](const std::string& url) {
        if (!Trim(url).empty())
            ShellOpen(Trim(url));
    };
    SetCommand(PlayerMenu::MenuAbout, [this] { ShowAbout(FView); });
    FView->UpdateMenuState();
}
