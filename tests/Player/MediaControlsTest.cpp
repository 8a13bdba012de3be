// The desktop's media controls on a private session bus (a dbus-daemon started for the test),
// driven by the real playerctl and dbus-send against the controller playing generated clips.
#include "Platform/DBus/MprisService.h"
#include "Playlist/PlayListTools.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "support/MediaClips.h"
#include "support/PrivateSessionBus.h"
#include "support/QtTestApp.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class MediaControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Bus = std::make_unique<PrivateSessionBus>();
        ASSERT_TRUE(Bus->Started());
        TestApp("media_controls_tests");
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    }

    static void TearDownTestSuite() { Bus.reset(); }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        TQorvaPlayer& player = CreateQorvaPlayer({Clips().VideoAvi, Clips().AudioMp3}, Folder / "QorvaPlayer.ini");
        player.MessageBox = [](const std::string&, const std::string&, TMessageKind) { return false; };
        View = std::make_unique<TPlayerView>(player.Settings.get(), false);
        player.Initialize(View.get());
        ASSERT_TRUE(ProcessUntil([] { return QorvaPlayer().Frame()->IsPlaying(); }, 10000));
        // Paused, the 2 s clip cannot end on its own while the test runs.
        QorvaPlayer().Frame()->Pause();
        ASSERT_TRUE(ProcessUntil([] { return QorvaPlayer().Frame()->State() == stPaused; }));
    }

    void TearDown() override
    {
        FreeQorvaPlayer();
        View.reset();
    }

    // Runs a client while the player's event loop answers it; its output, or "exit N: error".
    static std::string Client(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(ProcessUntil([&] { return process.state() == QProcess::NotRunning; }, 15000));
        if (process.exitCode() != 0)
            return "exit " + std::to_string(process.exitCode()) + ": " + process.readAllStandardError().trimmed().toStdString();
        return process.readAllStandardOutput().trimmed().toStdString();
    }

    static std::string Playerctl(QStringList arguments)
    {
        arguments.prepend("--player=qorvaplayer");
        return Client("playerctl", arguments);
    }

    // A method call with the arguments given in dbus-send's notation.
    static std::string Call(const QString& method, QStringList arguments = {})
    {
        arguments.prepend(method);
        arguments.prepend("/org/mpris/MediaPlayer2");
        arguments.prepend(QString("--dest=") + MprisServiceName);
        arguments.prepend("--print-reply");
        arguments.prepend("--session");
        return Client("dbus-send", arguments);
    }

    TDShowPlayerFrame& Frame() { return *QorvaPlayer().Frame(); }

    static inline std::unique_ptr<PrivateSessionBus> Bus;
    TempFolder Folder;
    std::unique_ptr<TPlayerView> View;
};

TEST_F(MediaControlsTest, PlayerctlDrivesThePlayerAndReadsItsState)
{
    TQorvaPlayer& player = QorvaPlayer();
    EXPECT_EQ(Playerctl({"status"}), "Paused");
    EXPECT_EQ(Playerctl({"play-pause"}), "");
    EXPECT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }));
    EXPECT_EQ(Playerctl({"status"}), "Playing");
    Playerctl({"pause"});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().State() == stPaused; }));

    std::string metadata = Playerctl({"metadata", "--format", "{{xesam:title}}|{{mpris:length}}|{{xesam:url}}"});
    std::string title = std::filesystem::path(Clips().VideoAvi).stem().string();
    EXPECT_EQ(metadata.substr(0, metadata.find('|')), title);
    EXPECT_NE(metadata.find("|file://" + Clips().VideoAvi), std::string::npos) << metadata;
    long long length = std::stoll(metadata.substr(metadata.find('|') + 1));
    EXPECT_NEAR(double(length), Frame().FileDuration() * 1e6, 1e5);

    Playerctl({"position", "1"});
    EXPECT_TRUE(ProcessUntil([&] { return std::abs(Frame().FilePosition() - 1.0) < 0.1; })) << Frame().FilePosition();
    EXPECT_NEAR(std::stod(Playerctl({"position"})), 1.0, 0.1);

    // Stopped is stopped, at the start, on the bus and on the panel alike.
    Playerctl({"stop"});
    EXPECT_EQ(Playerctl({"status"}), "Stopped");
    EXPECT_NEAR(Frame().FilePosition(), 0.0, 0.01);
    EXPECT_EQ(player.Panel->slState->text().toStdString(), "Status: stop");
    Playerctl({"play"});
    EXPECT_TRUE(ProcessUntil([&] { return Frame().IsPlaying(); }));
    EXPECT_LT(Frame().FilePosition(), 0.9);
    Playerctl({"pause"});
    ASSERT_TRUE(ProcessUntil([&] { return Frame().State() == stPaused; }));

    // The bus speaks of amplitude, the panel of decibels: half the amplitude is 6 dB down,
    // not the panel's half way (-50 dB, silence to the ear).
    const std::pair<const char*, int> volumes[] = {{"0.5", 94}, {"0.1", 80}, {"1", 100}, {"0", 0}};
    for (const auto& [amplitude, panel] : volumes) {
        Playerctl({"volume", amplitude});
        EXPECT_EQ(player.Volume, panel) << amplitude;
        EXPECT_NEAR(std::stod(Playerctl({"volume"})), std::stod(amplitude), 0.01) << amplitude;
    }

    // The playlist's second entry; there is none before the first.
    Playerctl({"previous"});
    EXPECT_EQ(player.CurrentFileName, Clips().VideoAvi);
    Playerctl({"next"});
    EXPECT_TRUE(ProcessUntil([&] { return player.CurrentFileName == Clips().AudioMp3; }));
    Playerctl({"pause"});
    EXPECT_NE(Playerctl({"metadata", "xesam:title"}).find(std::filesystem::path(Clips().AudioMp3).stem().string()),
              std::string::npos);
}

TEST_F(MediaControlsTest, ChangesReachAFollowingClientAndQuitEndsThePlayer)
{
    QProcess follower;
    follower.start("playerctl", {"--player=qorvaplayer", "--follow", "status"});
    std::string seen;
    auto saw = [&](const std::string& text) {
        return ProcessUntil([&] {
            seen += follower.readAllStandardOutput().toStdString();
            return seen.find(text) != std::string::npos;
        }, 10000);
    };
    EXPECT_TRUE(saw("Paused")) << seen;
    // Changed from inside the player, not through the bus: the announcement still comes.
    QorvaPlayer().Frame()->Play();
    EXPECT_TRUE(saw("Playing")) << seen;
    follower.kill();
    follower.waitForFinished(2000);

    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Raise").find("exit"), std::string::npos);
    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Quit").find("exit"), std::string::npos);
    EXPECT_TRUE(QorvaPlayer().Terminating);
}

TEST_F(MediaControlsTest, WrongCallsGetErrorsOrDoNothing)
{
    TQorvaPlayer& player = QorvaPlayer();
    const std::string player_ = "org.mpris.MediaPlayer2.Player.";
    EXPECT_NE(Call(QString::fromStdString(player_ + "Seek"), {"string:ten"}).find("InvalidArgs"), std::string::npos);
    EXPECT_NE(Call(QString::fromStdString(player_ + "Play"), {"int32:1"}).find("InvalidArgs"), std::string::npos);
    EXPECT_NE(Call(QString::fromStdString(player_ + "Fly")).find("UnknownMethod"), std::string::npos);
    EXPECT_NE(Call("org.freedesktop.DBus.Properties.Set",
                   {"string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:string:loud"})
                  .find("InvalidArgs"),
              std::string::npos);
    EXPECT_NE(Call("org.freedesktop.DBus.Properties.Set",
                   {"string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus", "variant:string:Playing"})
                  .find("PropertyReadOnly"),
              std::string::npos);

    // A stale track id and a position past the end leave the position alone.
    double before = Frame().FilePosition();
    EXPECT_EQ(Call(QString::fromStdString(player_ + "SetPosition"),
                   {"objpath:/org/qorvaplayer/track/999", "int64:500000"}).find("exit"), std::string::npos);
    std::string trackId = Playerctl({"metadata", "mpris:trackid"});
    std::erase(trackId, '\'');  // playerctl quotes object paths
    for (const char* position : {"int64:9223372036854775807", "int64:-5"}) {
        std::string reply = Call(QString::fromStdString(player_ + "SetPosition"), {"objpath:" + QString::fromStdString(trackId), position});
        EXPECT_EQ(reply.find("exit"), std::string::npos) << trackId << " " << position << ": " << reply;
    }
    ProcessFor(200);
    EXPECT_NEAR(Frame().FilePosition(), before, 0.05);
    // A huge backwards seek goes to the start; a huge volume is full volume.
    Call(QString::fromStdString(player_ + "Seek"), {"int64:-9223372036854775807"});
    EXPECT_TRUE(ProcessUntil([&] { return Frame().FilePosition() < 0.05; }));
    Playerctl({"volume", "1000"});
    EXPECT_EQ(player.Volume, 100);
    EXPECT_EQ(player.CurrentFileName, Clips().VideoAvi);
}

}  // namespace
