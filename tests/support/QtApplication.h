// Test support: the one Qt application object that fonts and painting need, on the offscreen
// platform unless QT_QPA_PLATFORM names another.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

// Creates a QGuiApplication unless some Qt application object already exists.
inline void EnsureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}
