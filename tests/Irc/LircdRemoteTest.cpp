// The player driven by a real lircd: the test starts its own daemon (own socket, pid file and
// TCP port) on a throw-away remote definition and presses buttons with "irsend SIMULATE".
#include "Irc/IrcCommandList.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The file driver on /dev/null receives nothing, so presses come only from irsend SIMULATE; the
// button names and codes are what the test relies on.
const char* const RemoteDefinition = R"(begin remote
  name  qtest
  bits  16
  eps   30
  aeps  100
  one   0 0
  zero  0 0
  gap   100000
  begin codes
    KEY_VOLUMEUP    0x0001
    KEY_VOLUMEDOWN  0x0002
    KEY_UNUSED      0x0003
  end codes
end remote
)";

uint16_t FreePort()
{
    // The probe binds port 0 and reports the port it got. It is closed on return, so lircd can
    // bind that port, provided nothing else takes it first.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class LircdRemoteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApp("lircd_remote_tests"); }

    void SetUp() override
    {
        // The registry folder is pointed into the test folder before any settings are written.
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        Folder.Write("remote.conf", RemoteDefinition);
        // An options file of our own keeps the system's lircd options out.
        Folder.Write("lirc_options.conf", "[lircd]\nnodaemon = True\n");
        // The port is chosen first because both lircd's --listen and the player's settings need
        // it.
        Port = FreePort();
        ASSERT_TRUE(StartLircd());
        SettingsFile = Folder / "QorvaPlayer.ini";
        TSettings settings(SettingsFile);
        settings.Load();
        // The player is told to use lircd's TCP port, and volume 0 gives the step arithmetic a
        // known start.
        settings.WinLIRCSupport = true;
        settings.WinLIRCPort = Port;
        settings.AudioVolume = 0;
        ASSERT_TRUE(settings.Save());
        // KEY_UNUSED is deliberately left unassigned here.
        TInfraredAssignments assignments{{"KEY_VOLUMEUP", 20}, {"KEY_VOLUMEDOWN", 21}};
        ASSERT_TRUE(settings.SaveInfraredActions(&assignments));
    }

    void TearDown() override
    {
        // The player is freed before the view it was initialized with, and lircd is stopped last.
        FreeQorvaPlayer();
        View.reset();
        StopLircd();
    }

    bool StartLircd()
    {
        Lircd = std::make_unique<QProcess>();
        // lircd's output goes to the test's own stdout and stderr.
        Lircd->setProcessChannelMode(QProcess::ForwardedChannels);
        // --nodaemon keeps lircd as a child that QProcess can stop. Socket, pid file and log live
        // in the test folder, --listen opens the TCP port the player uses, and --allow-simulate
        // lets irsend inject lines.
        Lircd->start("lircd", {"--nodaemon", "--options-file=" + QString::fromStdString(Folder / "lirc_options.conf"),
                               "--driver=file", "--device=/dev/null",
                               "--output=" + QString::fromStdString(Socket()),
                               "--pidfile=" + QString::fromStdString(Folder / "lircd.pid"),
                               "--logfile=" + QString::fromStdString(Folder / "lircd.log"),
                               QString("--listen=127.0.0.1:%1").arg(Port), "--allow-simulate",
                               QString::fromStdString(Folder / "remote.conf")});
        // Being started does not mean listening: the TCP port is probed every 100 ms for up to 10
        // s.
        if (!Lircd->waitForStarted(5000))
            return false;
        return ProcessUntil([this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, Port);
            return probe.waitForConnected(100);
        }, 10000);
    }

    void StopLircd()
    {
        if (!Lircd)
            return;
        // terminate is asked first; kill follows only if lircd is still running after 5 s, and a
        // final wait reaps the process.
        Lircd->terminate();
        if (!Lircd->waitForFinished(5000))
            Lircd->kill();
        Lircd->waitForFinished(2000);
        Lircd.reset();
    }

    std::string Socket() const { return Folder / "lircd.sock"; }

    // One line as the remote's receiver would have decoded it.
    void Press(const char* button, const char* repeat)
    {
        // The line is the code, padded so that UP ends in 1 and any other button in 2, then the
        // repeat counter as given, the button and the remote name.
        QString line = QString("000000000000000%1 %2 %3 qtest")
                           .arg(QString(button) == "KEY_VOLUMEUP" ? 1 : 2).arg(repeat).arg(button);
        // irsend must exit with 0; a failure is recorded but the test goes on.
        EXPECT_EQ(QProcess::execute("irsend", {"--device=" + QString::fromStdString(Socket()), "SIMULATE", line}), 0);
    }

    TQorvaPlayer& StartPlayer()
    {
        TQorvaPlayer& player = CreateQorvaPlayer({}, SettingsFile);
        // A message box that answers false at once, so no dialog can block the test.
        player.MessageBox = [](const std::string&, const std::string&, TMessageKind) { return false; };
        View = std::make_unique<TPlayerView>(player.Settings.get(), false);
        player.Initialize(View.get());
        return player;
    }

    // Repeats the player's volume arithmetic: each step moves by VolumeStep of the current volume,
    // kept within 0..100.
    static int VolumeAfterSteps(int volume, int steps, bool up)
    {
        for (int i = 0; i < steps; ++i)
            volume = up ? std::min(100, volume + VolumeStep(volume)) : std::max(0, volume - VolumeStep(volume));
        return volume;
    }

    TempFolder Folder;
    uint16_t Port = 0;
    std::string SettingsFile;
    std::unique_ptr<QProcess> Lircd;
    std::unique_ptr<TPlayerView> View;
};

TEST_F(LircdRemoteTest, PressesRunTheAssignedCommands)
{
    TQorvaPlayer& player = StartPlayer();
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->WasConnected; }));
    ASSERT_EQ(player.Volume, 0);

    // One press of "&Louder" is four steps; lircd counts a held button's repeats in hex.
    Press("KEY_VOLUMEUP", "00");
    int expected = VolumeAfterSteps(0, 4, true);
    EXPECT_TRUE(ProcessUntil([&] { return player.Volume == expected; })) << player.Volume;
    Press("KEY_VOLUMEDOWN", "00");
    Press("KEY_VOLUMEDOWN", "09");
    Press("KEY_VOLUMEDOWN", "0a");
    // Three DOWN lines, with counters 00, 09 and 0a, give 3 × 4 = 12 steps, so every repeat of
    // this command runs.
    expected = VolumeAfterSteps(expected, 12, false);
    EXPECT_TRUE(ProcessUntil([&] { return player.Volume == expected; })) << player.Volume;
    Press("KEY_UNUSED", "00");
    // An unassigned button must leave the volume unchanged after 300 ms.
    ProcessFor(300);
    EXPECT_EQ(player.Volume, expected);

    // A button assigned meanwhile is kept in the settings file at exit.
    player.Infrared->ActionList.AddAssignment("KEY_UNUSED", 3);
    // Freeing the player writes the list to the settings file, and the new button comes back after
    // the two loaded ones.
    FreeQorvaPlayer();
    TSettings stored(SettingsFile);
    TInfraredAssignments assignments;
    ASSERT_TRUE(stored.LoadInfraredActions(&assignments));
    EXPECT_EQ(assignments, (TInfraredAssignments{{"KEY_VOLUMEUP", 20}, {"KEY_VOLUMEDOWN", 21}, {"KEY_UNUSED", 3}}));
}

TEST_F(LircdRemoteTest, AStoppedServerLeavesThePlayerRunningAndTheMenuReconnects)
{
    TQorvaPlayer& player = StartPlayer();
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->Connected && player.Infrared->WasConnected; }));
    QAction* connectItem = View->MenuItem(PlayerMenu::MenuWinLIRConnect);
    EXPECT_TRUE(connectItem->isChecked());

    StopLircd();
    ASSERT_TRUE(ProcessUntil([&] { return !player.Infrared->Connected; }));
    View->UpdateMenuState();
    EXPECT_FALSE(connectItem->isChecked());
    // No server: the menu's attempt fails quietly.
    connectItem->trigger();
    ASSERT_TRUE(ProcessUntil([&] { return !player.Infrared->Connected; }));
    // The assignments dialog stays available without a connection.
    EXPECT_TRUE(View->MenuItem(PlayerMenu::MenuInfraredActionDefinition)->isEnabled());

    ASSERT_TRUE(StartLircd());
    connectItem->trigger();
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->Connected; }));
    View->UpdateMenuState();
    EXPECT_TRUE(connectItem->isChecked());
    ProcessFor(200);  // lircd takes the new client before the press
    Press("KEY_VOLUMEUP", "00");
    EXPECT_TRUE(ProcessUntil([&] { return player.Volume == VolumeAfterSteps(0, 4, true); })) << player.Volume;

    // The same item disconnects.
    connectItem->trigger();
    // Disconnecting takes effect at once, without processing any events.
    EXPECT_FALSE(player.Infrared->Connected);
}

// lircd restarted while "WinLIRC Support" is on: the player finds it again by itself, trying
// after growing pauses, and the menu's check mark follows the connection.
TEST_F(LircdRemoteTest, TheRemoteReconnectsAfterLircdRestarts)
{
    TQorvaPlayer& player = StartPlayer();
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->Connected && player.Infrared->WasConnected; }));
    QAction* connectItem = View->MenuItem(PlayerMenu::MenuWinLIRConnect);

    StopLircd();
    ASSERT_TRUE(ProcessUntil([&] { return !player.Infrared->Connected; }));
    EXPECT_FALSE(connectItem->isChecked()) << "the menu shows the lost connection";
    // Refused attempts make the pauses grow.
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->RetryPauseMs() >= 4 * RemoteRetryFirstMs; }, 10000));

    ASSERT_TRUE(StartLircd());
    ASSERT_TRUE(ProcessUntil([&] { return player.Infrared->Connected && connectItem->isChecked(); }, 20000))
        << "no reconnection after the restart";
    // A successful connection resets the pause to its first value.
    EXPECT_EQ(player.Infrared->RetryPauseMs(), RemoteRetryFirstMs) << "a connection starts the pauses over";
    ProcessFor(200);  // lircd takes the new client before the press
    Press("KEY_VOLUMEUP", "00");
    EXPECT_TRUE(ProcessUntil([&] { return player.Volume == VolumeAfterSteps(0, 4, true); })) << player.Volume;

    // Disconnected by the user, it stays so.
    connectItem->trigger();
    StopLircd();
    ASSERT_TRUE(StartLircd());
    // This waits longer than two first pauses, yet a connection the user closed is not retried.
    ProcessFor(2 * RemoteRetryFirstMs + 500);
    EXPECT_FALSE(player.Infrared->Connected);
}

}  // namespace
