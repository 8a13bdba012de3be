// The notification-area icon over QSystemTrayIcon.
#include "Player/Window/Tray.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

std::string TrayTip(const std::string& text)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // a continuation byte of the character before
        if (++characters > 63)
            return text.substr(0, i);
    }
    return text;
}

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), FTray(new QSystemTrayIcon(this)), FIcon(QApplication::windowIcon()), FTip("TTrayIcon")
{
    FTray->setIcon(FIcon);
    FTray->setToolTip(QString::fromStdString(FTip));
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
}

TTrayIcon::~TTrayIcon()
{
    FTray->hide();
}

void TTrayIcon::SetVisible(bool visible)
{
    FVisible = visible;
    FTray->setVisible(visible);
}

bool TTrayIcon::Showing() const
{
    return FVisible && QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    FIcon = icon;
    FTray->setIcon(icon);
}

void TTrayIcon::SetTip(const std::string& tip)
{
    std::string cut = TrayTip(tip);
    if (cut == FTip)
        return;
    FTip = cut;
    FTray->setToolTip(QString::fromStdString(FTip));
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    // The menu pops up here, at the cursor, rather than through the tray's own context menu,
    // so the main window's menu is not handed over to (and restyled by) the tray.
    FPopupMenu = menu;
}

void TTrayIcon::Activated(int reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (OnClick)
            OnClick();
        else if (OnMouseDown)
            OnMouseDown(Qt::LeftButton);
        break;
    case QSystemTrayIcon::MiddleClick:
        if (OnMouseDown)
            OnMouseDown(Qt::MiddleButton);
        break;
    case QSystemTrayIcon::Context:
        if (FPopupMenu)
            FPopupMenu->popup(QCursor::pos());
        else if (OnMouseDown)
            OnMouseDown(Qt::RightButton);
        break;
    case QSystemTrayIcon::DoubleClick:
        if (OnDblClick)
            OnDblClick();
        break;
    default:
        break;
    }
}
