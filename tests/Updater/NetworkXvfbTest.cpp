// The player against a local maker's server on a real X desktop: it reports the newer version
// at start-up and, in full screen, shows the served banner; its update window says what a
// check found.
#include "Player/Window/LogoWindow.h"
#include "Settings/QorvaSettings.h"
#include "Updater/BannerManager.h"
#include "Updater/Window/UpdaterForm.h"
#include "Player/Frame/PlayerFrame.h"
#include "support/LocalHttpServer.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"
#include "support/ScreenLook.h"
#include "support/TempFolder.h"
#include "ServerSettings.h"

#include <QBuffer>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// An orange banner with fuchsia corners, which the banner window leaves out.
std::string BannerPicture()
{
    // The picture is 200 by 60, the same w and h the advertisement file gives the banner, so the
    // banner window's whole area can be measured against it.
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(QColor(255, 140, 0));
    // Only the top-left 10 by 10 pixels get the key colour, which the fuchsia count below must not
    // find on screen.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgb(255, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is written into memory and returned as bytes, so the test server can hand it out as
    // orange.png, the picture the advertisement file's img names.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

TEST(NetworkOnTheDesktop, ReportsTheNewerVersionAndShowsTheBannerInFullScreen)
{
    ASSERT_TRUE(StartQtOnXvfbDesktop("network_xvfb_tests"));
    TempFolder folder, files;
    // Version 99.1 is higher than the player's own, so the due start-up check must report it, with
    // the English description in the question.
    files.Write("QorvaPlayerInfo.xml",
                "<info><player name=\"Qorva Player\" version=\"99.1\" filesize=\"12 MB\" "
                "file=\"https://www.qorvaplayer.example/setup\"><description><item lang=\"pl\">Nowa</item>"
                "<item lang=\"en\">Faster and smaller</item></description></player></info>");
    // One active banner for all regions; its dest is the address the banner window must report,
    // and showduration is 30.
    files.Write("QorvaPlayerAd.xml", "<ads><config active=\"1\" version=\"1\" showduration=\"30\" pauseduration=\"0\" "
                                     "cycles=\"1\"/><regions/><banners><banner active=\"1\" name=\"orange\" "
                                     "regions=\"all\" w=\"200\" h=\"60\" img=\"/download/orange.png\" "
                                     "dest=\"https://orange.example/\"/></banners></ads>");
    files.Write("orange.png", BannerPicture());
    LocalHttpServer server({"--files", files.Path});
    // The settings file sends the update check and the banners to this server on the loopback
    // address.
    const std::string settingsFile = WriteServerSettings(folder, "127.0.0.1:" + std::to_string(server.Port));
    ASSERT_FALSE(settingsFile.empty());

    // Full screen needs a picture: a film long enough for the banner's first turn.
    const std::string film = folder / "film.avi";
    // 750 frames at 25 per second make a 30 second film, as long as the banner's showduration of
    // 30.
    ASSERT_TRUE(MakeClip("videotestsrc num-buffers=750 ! video/x-raw,width=320,height=180,framerate=25/1 ! "
                         "avenc_mpeg4 ! avimux ! filesink location=" + ShellQuote(film)));
    PlayerSession session;
    TQorvaPlayer& player = session.Start(settingsFile, {film}, true);
    std::vector<std::string> questions;
    // The replacement records each question and answers false, so no dialog waits for a user.
    player.MessageBox = [&questions](const std::string& text, const std::string&, TMessageKind) {
        questions.push_back(text);
        return false;
    };
    ASSERT_TRUE(ProcessUntil([&] { return !questions.empty(); }, 30000)) << "no new-version question";
    // The quoted name followed by the English description between pairs of carriage returns shows
    // the question was built from the served file.
    EXPECT_NE(questions[0].find("\"Qorva Player\"\r\rFaster and smaller\r\r"), std::string::npos) << questions[0];

    // Frame() is tested before IsPlaying() because it can be null until the film has opened.
    ASSERT_TRUE(ProcessUntil([&] { return player.Frame() && player.Frame()->IsPlaying(); }, 20000));
    player.SetFullScreen(true);
    ASSERT_TRUE(player.IsFullScreen());
    // The banner only comes up when its turn in the cycle arrives, so the wait allows up to 40
    // seconds.
    ASSERT_TRUE(ProcessUntil([&] { return player.LogoWindow && player.LogoWindow->isVisible(); }, 40000))
        << "the banner did not show in full screen";
    EXPECT_EQ(player.LogoWindow->URL(), "https://orange.example/");
    // A predicate that is never true makes ProcessUntil just run events for 500 ms, so the banner
    // can finish painting before the screen grab.
    ProcessUntil([] { return false; }, 500);
    const QImage shot = GrabScreen("network-banner-in-full-screen");
    // The banner window's own rectangle in screen coordinates; pixels outside it are not counted.
    const QRect area(player.LogoWindow->mapToGlobal(QPoint(0, 0)), player.LogoWindow->size());
    // The colour bands are loose around the drawn 255,140,0 orange and 255,0,255 fuchsia, so small
    // changes on the X screen still count.
    const int orange = CountPixels(shot, area, [](int r, int g, int b) { return r > 230 && g > 110 && g < 170 && b < 40; });
    const int fuchsia = CountPixels(shot, area, [](int r, int g, int b) { return r > 230 && g < 30 && b > 230; });
    // 200 * 60 * 8 / 10 = 9600, so at least 80 percent of the banner's 12000 pixels must be
    // orange.
    EXPECT_GT(orange, 200 * 60 * 8 / 10) << "the banner's picture is on the screen";
    EXPECT_EQ(fuchsia, 0) << "the key colour is cut out";

    // The same LogoWindow pointer is used after leaving full screen, so the window must be hidden
    // there rather than gone.
    player.SetFullScreen(false);
    ASSERT_TRUE(ProcessUntil([&] { return !player.LogoWindow->isVisible(); }, 5000)) << "leaving full screen hides it";
}

// The update window opened by the user says what the check found, whatever the server sent.
TEST(NetworkOnTheDesktop, TheUpdateWindowSaysWhatTheCheckFound)
{
    ASSERT_TRUE(StartQtOnXvfbDesktop("network_xvfb_tests"));
    // Each case pairs what the server sends, an old version 0.1, an HTML page or an empty body,
    // with the sentence the window must show.
    const struct {
        const char* Name;
        std::string Information;
        const char* Message;
    } cases[] = {
        {"up-to-date",
         "<info><player name=\"Qorva Player\" version=\"0.1\" file=\"/files/setup\"><description>"
         "<item lang=\"en\">Old</item></description></player></info>",
         "You have the newest version"},
        {"html-page", "<!DOCTYPE html><html><body>Welcome</body></html>",
         "The update server's answer is not update information"},
        {"empty", "", "The update server sent an empty answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder, server and player for each case, so no case sees an earlier case's check.
        TempFolder folder, files;
        files.Write("QorvaPlayerInfo.xml", c.Information);
        LocalHttpServer server({"--files", files.Path});
        const std::string settingsFile = WriteServerSettings(folder, "127.0.0.1:" + std::to_string(server.Port));
        ASSERT_FALSE(settingsFile.empty());
        PlayerSession session;
        TQorvaPlayer& player = session.Start(settingsFile, {}, true);
        // CheckUpdates opens the window at once; its message becomes visible only after the answer
        // has come, hence the wait below.
        player.CheckUpdates();
        ASSERT_TRUE(player.UpdaterWindow);
        ASSERT_TRUE(ProcessUntil([&] { return player.UpdaterWindow && player.UpdaterWindow->CheckMessage->isVisible(); },
                                 30000))
            << "the window says nothing";
        EXPECT_EQ(player.UpdaterWindow->CheckMessage->text().toStdString(), c.Message);
        GrabScreen(QString("update-window-") + c.Name);
    }
}
