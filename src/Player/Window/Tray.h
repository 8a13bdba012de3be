// TTrayIcon: the player's icon in the desktop's notification area, with its tip, the main
// window's menu and the clicks the desktop's tray reports.
#pragma once

#include <QIcon>
#include <QObject>

#include <functional>
#include <string>

class QMenu;
class QSystemTrayIcon;

// The tip as the tray shows it: at most 63 characters (not bytes).
std::string TrayTip(const std::string& text);

class TTrayIcon : public QObject {
public:
    // Hidden, with the application's icon and the class name as its tip.
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    // Shown in a tray: visible, and the desktop has a tray to show it in.
    bool Showing() const;
    QIcon Icon() const { return FIcon; }
    void SetIcon(const QIcon& icon);
    const std::string& Tip() const { return FTip; }
    void SetTip(const std::string& tip);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu);

    // The desktop's tray reports presses, not releases, moves or the wheel: left press ->
    // OnClick (OnMouseDown without one), middle press -> OnMouseDown, right press -> the popup
    // menu (OnMouseDown without one), double click -> OnDblClick.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton button)> OnMouseDown;

    // What a report of the tray (QSystemTrayIcon::ActivationReason) does.
    void Activated(int reason);

    QSystemTrayIcon* Platform() const { return FTray; }

private:
    QSystemTrayIcon* FTray;
    QIcon FIcon;
    std::string FTip;
    QMenu* FPopupMenu = nullptr;
    bool FVisible = false;
};
