// The update window and the player's update check, offscreen, against a local server.
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Updater/Window/UpdaterForm.h"
#include "support/LocalHttpServer.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"
#include "ServerSettings.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A script that does nothing and exits 0, so an install with a matching digest succeeds without
// side effects.
const char* const Script = "#!/bin/sh\nexit 0\n";

// Both offered items download the same file with the same digest; only their clsid differs, and
// presentdec also appears among the installed filters the form is given.
std::string InfoWithItems(const std::string& digest)
{
    return "<info><player name=\"Qorva Player\" version=\"99.5\" filesize=\"12 MB\" "
           "file=\"http://www.qorvaplayer.example/setup\"><description><item lang=\"pl\">Nowa</item>"
           "<item lang=\"en\">Newer and better</item></description></player><items>"
           "<item name=\"Good codec\" clsid=\"goodcodec\" file=\"/files/good.run\" sha256=\"" + digest +
           "\">Decodes good files</item>"
           "<item name=\"Present codec\" clsid=\"presentdec\" file=\"/files/good.run\" sha256=\"" + digest +
           "\">Already here</item></items></info>";
}

} // namespace

TEST(UpdaterForm, ListsOfferedItemsAndInstallsTheTickedOnes)
{
    TestApp("updater_window_tests");
    TempFolder files;
    files.Write("good.run", Script);
    LocalHttpServer server({"--files", files.Path});
    const std::string digest = FileSha256(files / "good.run");
    // Each callback is posted to the Qt event loop as a queued call, so the manager's results
    // arrive while ProcessUntil runs events.
    TUpdateManager manager("127.0.0.1:" + std::to_string(server.Port), 1.0,
                           [](std::function<void()> call) {
                               QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
                           },
                           nullptr);
    // Two installed filters; the one with clsid presentdec matches the offered Present codec.
    TUpdaterForm form(manager, {{"Present decoder", "presentdec", true}, {"Other", "other", false}});
    TItemToInstall good, present;
    good.Name = "Good codec";
    good.CLSID = "goodcodec";
    present.Name = "Present codec";
    present.CLSID = "presentdec";
    good.DownloadAddress = present.DownloadAddress = server.Url("/files/good.run");
    good.Sha256 = present.Sha256 = digest;
    good.Description = "Decodes good files";
    form.SetItems({good, present});

    // An offered item whose CLSID is already installed starts unticked and is marked Installed;
    // the other starts ticked.
    ASSERT_EQ(form.ItemList->count(), 2);
    EXPECT_EQ(form.ItemList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(form.ItemList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.ItemList->item(1)->text().toStdString(), "Present codec - Installed");
    EXPECT_EQ(form.InstalledList->count(), 2);
    form.ItemList->setCurrentRow(0);
    EXPECT_EQ(form.ItemDescription->text().toStdString(), "Decodes good files");
    form.InstalledList->setCurrentRow(0);
    // The installed filter's description gives its name and kind, then its CLSID on a second line.
    EXPECT_EQ(form.InstalledDescription->text().toStdString(), "Present decoder - Codec video\r\nCLSID: presentdec");
    EXPECT_TRUE(form.InstallButton->isEnabled());

    form.InstallButton->click();
    EXPECT_FALSE(form.InstallButton->isEnabled()) << "one installation at a time";
    // A finished install unticks its item and marks it OK.
    ASSERT_TRUE(ProcessUntil([&] { return form.ItemList->item(0)->checkState() == Qt::Unchecked; }, 20000));
    EXPECT_EQ(form.ItemList->item(0)->text().toStdString(), "Good codec - OK");
    EXPECT_FALSE(form.InstallButton->isEnabled()) << "nothing is ticked any more";

    // Ticking the installed item enables the button again, so the button follows whether anything
    // is ticked.
    form.ItemList->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.InstallButton->isEnabled());
}

TEST(PlayerUpdateCheck, ReportsANewerVersionAndOffersItsItems)
{
    TestApp("updater_window_tests");
    TempFolder folder, files;
    files.Write("good.run", Script);
    files.Write("QorvaPlayerInfo.xml", InfoWithItems(FileSha256(files / "good.run")));
    LocalHttpServer server({"--files", files.Path});
    // The settings file makes the check due, so the player runs it by itself when initialized.
    const std::string settingsFile = WriteServerSettings(folder, "http://127.0.0.1:" + std::to_string(server.Port));
    ASSERT_FALSE(settingsFile.empty());

    TQorvaPlayer& player = CreateQorvaPlayer({}, settingsFile);
    std::vector<std::string> questions;
    player.MessageBox = [&questions](const std::string& text, const std::string&, TMessageKind) {
        questions.push_back(text);
        return false;
    };
    auto view = std::make_unique<TPlayerView>(player.Settings.get(), false);
    player.Initialize(view.get());
    ASSERT_TRUE(ProcessUntil([&] { return !questions.empty(); }, 20000)) << "the due check runs at start-up";
    EXPECT_NE(questions[0].find("\"Qorva Player\"\r\rNewer and better\r\r"), std::string::npos) << questions[0];
    // The question ends with the served file size in brackets before the question mark.
    EXPECT_NE(questions[0].find("(12 MB) ?"), std::string::npos);
    EXPECT_GT(player.Settings->LastTimeOfSearchNetwork, 0) << "the check time is stored";

    // The menu's check opens the update window and, with the same answer from the server, asks the
    // question a second time.
    view->MenuItem(PlayerMenu::MenuCheckUpdates)->trigger();
    ASSERT_TRUE(ProcessUntil([&] { return player.UpdaterWindow && player.UpdaterWindow->ItemList->count() == 2; },
                             20000));
    EXPECT_TRUE(player.UpdaterWindow->isVisible());
    EXPECT_EQ(questions.size(), 2u) << "a requested check asks again";
    // The player is freed while the view it was initialized with still exists; the view goes last.
    FreeQorvaPlayer();
    view.reset();
}
