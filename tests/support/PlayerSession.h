// The controller and its main window made as the program entry makes them, for tests of the
// player's windows; and Qt on a shared Xvfb desktop for the tests that look at the screen.
#pragma once

#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Subtitles/Rendering/MakeRegionThread.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/XvfbServer.h"

#include <QRect>

#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The one Xvfb with openbox of the test program (started on first use); its display is empty
// when Xvfb did not start.
inline XvfbServer& XvfbDesktop()
{
    static XvfbServer server("1024x768x24", XvfbServer::WithWindowManager);
    return server;
}

// An Xvfb without a window manager, for tests that compare pixels at places Qt computes: the
// window manager moves top-level windows without always telling Qt.
inline XvfbServer& BareXvfbScreen()
{
    static XvfbServer server("1024x768x24");
    return server;
}

// Qt on xcb on the shared desktop (or the bare screen); false when Xvfb did not start.
inline bool StartQtOnXvfbDesktop(const char* programName, bool windowManager = true)
{
    XvfbServer& server = windowManager ? XvfbDesktop() : BareXvfbScreen();
    if (server.Display.empty())
        return false;
    setenv("DISPLAY", server.Display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);  // the test script asks for offscreen everywhere
    TestApp(programName);
    TMakeRegionThread::Niceness = 0;  // a loaded machine starves idle threads
    return true;
}

// A command against the shared desktop, run while the event loop goes on (the player must
// answer the window manager and the input it sends); its standard output.
inline std::string Drive(const std::string& command)
{
    auto result = std::async(std::launch::async, [command] {
        return CommandOutput("DISPLAY=" + XvfbDesktop().Display + " " + command + " 2>/dev/null");
    });
    ProcessUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    std::string output = result.get();
    ProcessFor(300);
    return output;
}

// Where a window really is on the screen, as the X server says: Qt's own idea of a top-level
// window's place can lag behind the window manager's.
inline QRect ScreenRect(const QWidget& window)
{
    std::istringstream info(Drive("xwininfo -id " + std::to_string(window.winId())));
    QRect rect;
    for (std::string line; std::getline(info, line);) {
        auto value = [&](const char* label) { return std::stoi(line.substr(line.find(label) + strlen(label))); };
        if (line.find("Absolute upper-left X:") != std::string::npos)
            rect.moveLeft(value("X:"));
        else if (line.find("Absolute upper-left Y:") != std::string::npos)
            rect.moveTop(value("Y:"));
        else if (line.find("Width:") != std::string::npos)
            rect.setWidth(value("Width:"));
        else if (line.find("Height:") != std::string::npos)
            rect.setHeight(value("Height:"));
    }
    return rect;
}

// Created, initialised and freed in the program entry's order: the controller goes before
// its main window.
struct PlayerSession {
    // Message boxes answer No at once unless RealDialogs (a test that answers them on screen).
    TQorvaPlayer& Start(const std::string& settingsFile, std::vector<std::string> arguments = {}, bool showView = false)
    {
        TQorvaPlayer& player = CreateQorvaPlayer(std::move(arguments), settingsFile);
        if (!RealDialogs)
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

    bool RealDialogs = false;
    std::unique_ptr<TPlayerView> View;
};
