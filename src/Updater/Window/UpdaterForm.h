// TUpdaterForm: the update window — installed codecs on the left, the items the maker offers
// on the right with check boxes, and the installation's progress below.
#pragma once

#include "Platform/Media/InstalledDecoders.h"
#include "Updater/UpdateManager.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class TUpdaterForm : public QDialog {
public:
    TUpdaterForm(TUpdateManager& manager, std::vector<TInstalledDecoder> installed, QWidget* parent = nullptr);
    ~TUpdaterForm() override;

    // The offered items; those already installed (same CLSID) start unticked and say so.
    void SetItems(std::vector<TItemToInstall> items);
    // Installs the ticked items one after another.
    void InstallTicked();
    // What the last check found ("You have the newest version", why it failed); "" hides it.
    void ShowCheckMessage(const std::string& message);

    QListWidget* InstalledList;
    QLabel* InstalledDescription;
    QListWidget* ItemList;
    QLabel* ItemDescription;
    QLabel* CheckMessage;
    QProgressBar* Progress;
    QPushButton* InstallButton;
    QPushButton* CloseButton;

private:
    int RowOf(const TItemToInstall& item) const;
    void UpdateInstallButton();

    TUpdateManager& FManager;
    std::vector<TInstalledDecoder> FInstalled;
    std::vector<TItemToInstall> FItems;
};
