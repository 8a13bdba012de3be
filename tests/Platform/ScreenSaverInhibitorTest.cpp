// The screen-saver inhibition on a private session bus (a dbus-daemon started for the test)
// against a small screen-saver service on that bus; the system bus is made unreachable.
#include "Platform/DBus/ScreenSaverInhibitor.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

// The desktop's side of org.freedesktop.ScreenSaver: hands out cookie 42 and records calls.
class TScreenSaverService : public QDBusVirtualObject {
public:
    // Describes two methods to callers: Inhibit takes two strings and returns a uint, and
    // UnInhibit takes a uint; the path argument is ignored.
    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.freedesktop.ScreenSaver\">"
               "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"u\" direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>";
    }

    // Records each call as its member name followed by its arguments joined by spaces, for example
    // "Inhibit Qorva Player Playing media". It then answers Inhibit with the uint cookie 42 and
    // any other member with an empty reply. Returning true marks the message as handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::string call = message.member().toStdString();
        for (const QVariant& argument : message.arguments())
            call += " " + argument.toString().toStdString();
        {
            // The lock is needed because this runs on the service thread while TakeCalls runs on
            // the test's thread.
            std::lock_guard<std::mutex> lock(Lock);
            Calls.push_back(call);
        }
        if (message.member() == "Inhibit")
            connection.send(message.createReply(QVariant::fromValue(uint(42))));
        else
            connection.send(message.createReply());
        return true;
    }

    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Hands back everything recorded and leaves the list empty, so each call sees only what
        // arrived since the one before.
        return std::exchange(Calls, {});
    }

private:
    std::mutex Lock;
    std::vector<std::string> Calls;
};

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    // One bus serves the whole suite. The system bus address points at a path that does not exist,
    // so the inhibitor cannot reach a system bus. The application, argc and argv are static
    // because QCoreApplication keeps references to argc and argv for its whole life.
    static void SetUpTestSuite()
    {
        Bus = std::make_unique<PrivateSessionBus>();
        ASSERT_TRUE(Bus->Started());
        Address = Bus->Address;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qorva-system-bus", 1);
        static int argc = 1;
        static char name[] = "screensaver_inhibitor_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    static void TearDownTestSuite() { Bus.reset(); }

    void SetUp() override
    {
        setenv("QORVA_TRACE", TracePath.c_str(), 1);
        // A connection named "peer", so that TearDown can disconnect it by that same name.
        Peer = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QString::fromStdString(Address), "peer"));
        ASSERT_TRUE(Peer->isConnected());
        // The service answers on its own thread: the inhibitor's calls block the test's thread.
        ServiceThread.start();
        Service.moveToThread(&ServiceThread);
        ASSERT_TRUE(Peer->registerVirtualObject("/org/freedesktop/ScreenSaver", &Service));
        ASSERT_TRUE(Peer->registerService("org.freedesktop.ScreenSaver"));
    }

    void TearDown() override
    {
        // The name is released before the object and the thread are stopped, so no caller reaches
        // a service whose thread has quit.
        Peer->unregisterService("org.freedesktop.ScreenSaver");
        Peer->unregisterObject("/org/freedesktop/ScreenSaver");
        ServiceThread.quit();
        ServiceThread.wait();
        Peer.reset();
        QDBusConnection::disconnectFromBus("peer");
        unsetenv("QORVA_TRACE");
    }

    // Calls sent without waiting for the answer arrive a little later.
    std::vector<std::string> CallsAfter(size_t count)
    {
        std::vector<std::string> calls;
        QElapsedTimer timer;
        timer.start();
        // Polls every 10 ms until count calls have come or 3000 ms have passed. It then waits 50
        // ms more and collects again, so an unexpected extra call also lands in the result. A
        // second Inhibit, for example, would make the vector hold two entries and fail an equality
        // check. With count 0 only the 50 ms wait happens.
        while (calls.size() < count && timer.elapsed() < 3000) {
            for (auto& call : Service.TakeCalls())
                calls.push_back(call);
            QThread::msleep(10);
        }
        QThread::msleep(50);
        for (auto& call : Service.TakeCalls())
            calls.push_back(call);
        return calls;
    }

    std::string Trace()
    {
        // A missing trace file gives an empty string, and every find on it then fails.
        std::ifstream in(TracePath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline std::string Address;
    static inline std::unique_ptr<PrivateSessionBus> Bus;
    TempFolder Folder;
    // Folder is declared before TracePath, so it already exists when the path is built from it.
    std::string TracePath = Folder / "trace.txt";
    std::unique_ptr<QDBusConnection> Peer;
    QThread ServiceThread;
    TScreenSaverService Service;
};

TEST_F(ScreenSaverInhibitorTest, InhibitsOnceAndReleasesWithTheCookie)
{
    {
        TScreenSaverInhibitor inhibitor("Qorva Player", "Playing media");
        inhibitor.SetInhibited(true);
        // A repeated request must send no second Inhibit. CallsAfter(1) would collect both calls,
        // and the comparison would fail.
        inhibitor.SetInhibited(true);
        EXPECT_TRUE(inhibitor.ScreenSaverHeld());
        EXPECT_FALSE(inhibitor.SleepHeld());  // no system bus here
        EXPECT_EQ(CallsAfter(1), std::vector<std::string>{"Inhibit Qorva Player Playing media"});
        inhibitor.SetInhibited(false);
        EXPECT_FALSE(inhibitor.ScreenSaverHeld());
        // The release carries the cookie the service handed out.
        EXPECT_EQ(CallsAfter(1), std::vector<std::string>{"UnInhibit 42"});

        // After a release, inhibiting again sends a new Inhibit.
        inhibitor.SetInhibited(true);
        EXPECT_EQ(CallsAfter(1).size(), 1u);
    }
    // Destroyed while inhibiting: the inhibition goes with it.
    EXPECT_EQ(CallsAfter(1), std::vector<std::string>{"UnInhibit 42"});
    EXPECT_NE(Trace().find("[TScreenSaverInhibitor.Inhibit] No system bus: sleep is not inhibited."),
              std::string::npos);
}

TEST_F(ScreenSaverInhibitorTest, AMissingServiceLeavesATraceLineOnly)
{
    // With the name gone, the Inhibit call finds no service. The request is still recorded as
    // Inhibited, but no screen saver is held. So releasing sends nothing, which CallsAfter(0)
    // checks after its 50 ms wait.
    Peer->unregisterService("org.freedesktop.ScreenSaver");
    TScreenSaverInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    EXPECT_TRUE(inhibitor.Inhibited());
    EXPECT_FALSE(inhibitor.ScreenSaverHeld());
    EXPECT_NE(Trace().find("[TScreenSaverInhibitor.Inhibit] Screen saver: "), std::string::npos);
    inhibitor.SetInhibited(false);
    EXPECT_TRUE(CallsAfter(0).empty());
}

}  // namespace
