// The one Qt application object of a test program, and waiting on its event loop until a
// condition holds or a time runs out.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

// A QApplication, so that widget tests and painting tests share one kind. Created on first
// call and never destroyed: Qt's globals go at exit before a static application would, and a
// worker thread that missed its bounded stop may still be drawing then. Offscreen unless
// QT_QPA_PLATFORM is set (tests under Xvfb set xcb and DISPLAY before the first call).
inline QApplication& TestApp(const char* programName = "qorva_tests")
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until done() or timeoutMs; false on time-out. Sleeps a little between
// rounds so that the threads under test get the processor.
inline bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void ProcessFor(int ms)
{
    ProcessUntil([] { return false; }, ms);
}
