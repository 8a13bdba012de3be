/*
 * Holds two inhibitions while playback asks for them: a session-bus screen-saver cookie and a
 * logind sleep lock kept as a file descriptor. SetInhibited records the request and calls Inhibit
 * or Release only on a change. Each inhibition can fail on its own and is only traced, so either,
 * both or neither may be held. The destructor runs Release, so nothing outlives the object.
 */
#include "Platform/DBus/ScreenSaverInhibitor.h"

#include "qlib/Trace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace {

constexpr int CallTimeoutMs = 2000;  // a hung service must not freeze the window for long

const char* const ScreenSaverService = "org.freedesktop.ScreenSaver";
const char* const ScreenSaverPath = "/org/freedesktop/ScreenSaver";
const char* const LoginService = "org.freedesktop.login1";
const char* const LoginPath = "/org/freedesktop/login1";
const char* const LoginManager = "org.freedesktop.login1.Manager";

}  // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(std::string application, std::string reason)
    : FApplication(std::move(application)), FReason(std::move(reason))
{
}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    Release();
}

void TScreenSaverInhibitor::SetInhibited(bool on)
{
    // Only a change of request acts, so repeated SetInhibited(true) never stacks cookies or
    // descriptors.
    if (on == FInhibited)
        return;
    FInhibited = on;
    if (on)
        Inhibit();
    else
        Release();
}

void TScreenSaverInhibitor::Inhibit()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        TraceLine("[TScreenSaverInhibitor.Inhibit] No session bus: the screen saver is not inhibited.");
    } else {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverService, "Inhibit");
        call << QString::fromStdString(FApplication) << QString::fromStdString(FReason);
        // Blocks for at most CallTimeoutMs; a zero cookie is treated as failure, since FCookie
        // uses 0 for none.
        QDBusReply<uint32_t> cookie = session.call(call, QDBus::Block, CallTimeoutMs);
        if (cookie.isValid() && cookie.value() != 0)
            FCookie = cookie.value();
        else
            TraceFormat("[TScreenSaverInhibitor.Inhibit] Screen saver: %s",
                        cookie.error().message().toStdString().c_str());
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        TraceLine("[TScreenSaverInhibitor.Inhibit] No system bus: sleep is not inhibited.");
        return;
    }
    // logind's Inhibit takes what, who, why and mode; "block" keeps sleep off until the returned
    // descriptor is closed.
    QDBusMessage call = QDBusMessage::createMethodCall(LoginService, LoginPath, LoginManager, "Inhibit");
    call << QString("sleep") << QString::fromStdString(FApplication) << QString::fromStdString(FReason)
         << QString("block");
    QDBusReply<QDBusUnixFileDescriptor> fd = system.call(call, QDBus::Block, CallTimeoutMs);
    if (fd.isValid() && fd.value().isValid())
        FSleepFd = ::dup(fd.value().fileDescriptor());  // the reply's copy closes with it
    else
        TraceFormat("[TScreenSaverInhibitor.Inhibit] Sleep: %s", fd.error().message().toStdString().c_str());
}

void TScreenSaverInhibitor::Release()
{
    if (FCookie != 0) {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath,
                                                               ScreenSaverService, "UnInhibit");
            call << FCookie;
            // NoBlock means releasing never waits on the service; the cookie is cleared even when
            // the bus is gone.
            session.call(call, QDBus::NoBlock);
        }
        FCookie = 0;
    }
    if (FSleepFd >= 0) {
        ::close(FSleepFd);
        FSleepFd = -1;
    }
}
