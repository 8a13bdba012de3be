// TAbout: the about box with the program's version and the maker's web and e-mail links.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class TMyLabel;

// The maker's addresses the about box links to.
inline constexpr const char* MakerWebAddress = "http://www.qorvaplayer.example";
inline constexpr const char* MakerEmail = "info@qorvaplayer.example";

// major.minor of version ("3.5" when it is not a version), with ".build" when withBuild.
std::string AboutVersionText(const std::string& version, bool withBuild);

class TAbout : public QDialog {
public:
    // versionText: what follows "version" (see AboutVersionText).
    TAbout(QWidget* owner, const std::string& versionText);

    QLabel *Image, *ImageDVD, *ImageBonus, *laVersion;
    QPushButton* OKButton;
    QTimer* Timer;
    TMyLabel *WebLabel, *MailLabel;

    // Opens an address with the shell; tests replace it.
    std::function<bool(const std::string& address)> OpenAddress;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TMyLabel* NewLink(int x, int y, const std::string& text, const std::string& address);
};

// Shows the about box modally over owner; Ctrl held adds the build number to the version.
void ShowAbout(QWidget* owner);
