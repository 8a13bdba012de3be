// The one QApplication of a GUI test program, and waiting on its event loop until a condition
// holds or a time runs out.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

// Created on first use and never destroyed: Qt's own globals may be gone by the time static
// objects are. Offscreen unless QT_QPA_PLATFORM says otherwise.
inline QApplication& TestApp(const char* programName)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until done() or timeoutMs; false on time-out.
inline bool ProcessUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void ProcessFor(int ms)
{
    ProcessUntil([] { return false; }, ms);
}
