// Screen size and display mode from QScreen.
#include "Player/ScreenHooks.h"

#include "Platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

void InstallScreenHooks()
{
    SetScreenHooks(
        [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? TScreenSize{screen->size().width(), screen->size().height()} : TScreenSize{1024, 768};
        },
        [] {
            // The toolkit knows only the mode in use.
            std::vector<TDisplayMode> modes;
            if (QScreen* screen = QGuiApplication::primaryScreen())
                modes.push_back({screen->size().width(), screen->size().height(), screen->depth(),
                                 int(std::lround(screen->refreshRate()))});
            return modes;
        });
}
