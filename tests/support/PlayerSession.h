// The controller and its main window made as the program entry makes them, for tests of the
// player's windows; and Qt on a shared Xvfb desktop for the tests that look at the screen.
#pragma once

#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "support/QtTestApp.h"
#include "support/XvfbServer.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Qt on xcb on one Xvfb with openbox, shared by the whole test program; false when Xvfb did
// not start.
inline bool StartQtOnXvfbDesktop(const char* programName)
{
    static XvfbServer server("1024x768x24", XvfbServer::WithWindowManager);
    if (server.Display.empty())
        return false;
    setenv("DISPLAY", server.Display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    TestApp(programName);
    return true;
}

// Created, initialised and freed in the program entry's order: the controller goes before
// its main window.
struct PlayerSession {
    TQorvaPlayer& Start(const std::string& settingsFile, std::vector<std::string> arguments = {}, bool showView = false)
    {
        TQorvaPlayer& player = CreateQorvaPlayer(std::move(arguments), settingsFile);
        player.MessageBox = [](const std::string&, const std::string&, TMessageKind) { return false; };
        View = std::make_unique<TPlayerView>(player.Settings.get(), player.IsDvdMode());
        if (showView)
            View->show();
        player.Initialize(View.get());
        return player;
    }

    void Stop()
    {
        FreeQorvaPlayer();
        View.reset();
    }

    ~PlayerSession() { Stop(); }

    std::unique_ptr<TPlayerView> View;
};
