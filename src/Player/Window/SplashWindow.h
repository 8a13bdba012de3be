// TSplashForm: the picture shown while the player starts, and the rule for when it shows.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class TSettings;

class TSplashForm : public QWidget {
public:
    // dvd: the DVD player's picture instead of the normal one.
    explicit TSplashForm(bool dvd);

    QLabel* Image = nullptr;
    QLabel* ImageDVD = nullptr;
    QLabel* ImageBonus = nullptr;
};

// The splash shown and painted at once, unless the settings hide it (nullptr then). Free it
// once the windows are ready.
std::unique_ptr<TSplashForm> ShowSplash(const TSettings& settings, bool dvd);
