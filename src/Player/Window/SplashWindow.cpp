// The start-up splash window.
#include "Player/Window/SplashWindow.h"

#include "Settings/QorvaSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TSplashForm::TSplashForm(bool dvd) : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("SplashForm");
    setFixedSize(374, 297);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers the window
    // Each picture is made at the full window size at the origin; the constructor then shows only
    // the one that dvd picks.
    auto picture = [this](const char* name, const char* file) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setGeometry(0, 0, 374, 297);
        label->setPixmap(QPixmap(file));
        return label;
    };
    Image = picture("Image", ":/player/Splash.png");
    ImageDVD = picture("ImageDVD", ":/player/SplashDVD.png");
    // ImageBonus gets no picture here and starts hidden.
    ImageBonus = new QLabel(this);
    ImageBonus->setObjectName("ImageBonus");
    Image->setVisible(!dvd);
    ImageDVD->setVisible(dvd);
    ImageBonus->hide();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

std::unique_ptr<TSplashForm> ShowSplash(const TSettings& settings, bool dvd)
{
    if (settings.HideSplashScreen)
        return nullptr;
    auto splash = std::make_unique<TSplashForm>(dvd);
    splash->show();
    // The paint is forced and pending events are run so the picture is on screen at once, rather
    // than at the next return to the event loop. User input stays queued until later.
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}
