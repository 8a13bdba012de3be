// The controller and its playlist window under Qt offscreen: playing an entry the window
// names, showing and hiding it, its place and flags kept in the settings file, and long
// lists (thousands of dropped files, a large folder tree, a huge M3U) added without a freeze.
#include "Player/Window/PlayerControlWindow.h"
#include "Playlist/Window/PlayListWindow.h"
#include "Settings/Languages.h"
#include "Settings/QorvaSettings.h"
#include "qlib/FileTools.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"

#include <QAction>
#include <QProgressBar>
#include <QTest>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class PlayerPlaylistFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp("player_playlist_flow_tests");
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    }

    // QORVA_REGISTRY_DIR is pointed at a folder inside this test's own temp folder before any
    // Start. Each test then begins with an empty registry, and the overwrite flag 1 replaces the
    // value the previous test set.
    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }

    // Start and Stop may be called more than once in a test. The settings file path never changes,
    // so a second Start reads whatever the first Stop wrote there.
    TQorvaPlayer& Start() { return Session.Start(Folder / "QorvaPlayer.ini"); }
    void Stop() { Session.Stop(); }

    // Waits for names being added a slice at a time, the event loop turning meanwhile;
    // whether the window showed the progress goes to progressShown.
    bool WaitForAdding(TQorvaPlayer& player, bool& progressShown)
    {
        // The progress bar is looked up once. If the window has none, the null check keeps
        // progressShown false instead of dereferencing it.
        auto* bar = player.PlaylistWindow->findChild<QProgressBar*>();
        return ProcessUntil([&] {
            // This flag only ever goes from false to true. A bar seen once stays counted even
            // though it hides again when adding ends.
            progressShown = progressShown || (bar && !bar->isHidden());
            // Waiting ends when AddingFiles turns false. After 300000 ms ProcessUntil gives up and
            // returns false, which every caller turns into a failed ASSERT.
            return !player.AddingFiles();
        }, 300000);
    }

    TempFolder Folder;
    PlayerSession Session;
};

TEST_F(PlayerPlaylistFlowTest, TheWindowPlaysItsEntriesAndKeepsItsPlaceAndFlags)
{
    TQorvaPlayer& player = Start();
    ASSERT_TRUE(player.PlaylistWindow);
    TPlaylist& window = *player.PlaylistWindow;
    // A player started on a fresh settings file has no stored PlayListVisible yet, so the window
    // starts hidden.
    EXPECT_FALSE(window.isVisible()) << "hidden by default";
    player.PlayList().AddFiles({Clips().VideoAvi, Clips().AudioMp3}, nullptr, false, false);
    // Rows are zero-based, so row 1 is the second entry added, the MP3.
    window.SelectRows({1});
    window.PlaySelectedItem();
    EXPECT_EQ(player.CurrentFileName, Clips().AudioMp3);
    // Going back one entry from the MP3 at row 1 lands on row 0, the AVI.
    window.PlayPrevious();
    EXPECT_EQ(player.CurrentFileName, Clips().VideoAvi);

    EXPECT_TRUE(Session.View->ClickMenuItem(PlayerMenu::MenuPlaylist));
    EXPECT_TRUE(window.isVisible());
    // Geometry and shuffle are set before Stop, so the values checked below can only come from
    // what shutdown wrote to the file.
    window.setGeometry(123, 77, 320, 400);
    window.SetShuffle(true);
    Stop();

    // A separate TSettings object reads the file, so the checks see the file's contents rather
    // than the player's in-memory settings.
    TSettings stored(Folder / "QorvaPlayer.ini");
    stored.Load();
    EXPECT_EQ(std::make_tuple(stored.PlayListPositionX, stored.PlayListPositionY, stored.PlayListWidth,
                              stored.PlayListHeight),
              std::make_tuple(123, 77, 320, 400));
    EXPECT_TRUE(stored.PlayListVisible);
    EXPECT_TRUE(stored.PlayListShuffle);
    // Repeat was never touched; this shows that turning shuffle on did not also set the
    // neighbouring flag.
    EXPECT_FALSE(stored.PlayListRepeatMedia);

    // The second Start reads the same file, so the window must come back at (123, 77), 320x400,
    // visible and shuffled.
    TQorvaPlayer& again = Start();
    EXPECT_EQ(again.PlaylistWindow->geometry(), QRect(123, 77, 320, 400));
    EXPECT_TRUE(again.PlaylistWindow->isVisible());
    EXPECT_TRUE(again.PlaylistWindow->Shuffle());
    // Its own hide button is the user's choice as much as the menu is.
    again.PlaylistWindow->hide();
    // Hiding the window directly must clear the stored flag just as the menu item does.
    EXPECT_FALSE(again.Settings->PlayListVisible);
}

TEST_F(PlayerPlaylistFlowTest, KeysTheWindowDoesNotUseReachTheMainWindow)
{
    TQorvaPlayer& player = Start();
    player.ShowPlaylist(true);
    TPlaylist& window = *player.PlaylistWindow;
    QTest::keyClick(window.ListView(), Qt::Key_E, Qt::AltModifier);  // the main menu's playlist item
    // Alt+E is not one of the playlist's own keys, so it travels to the main window. There it
    // toggles the playlist off and records that in the settings.
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(player.Settings->PlayListVisible);
    player.ShowPlaylist(true);
    // This time the key goes to the window itself rather than to its list view.
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(player.Terminating) << "Alt+F4 in the playlist ends the player";
}

TEST_F(PlayerPlaylistFlowTest, ALanguageSwitchRecaptionsTheWindow)
{
    TQorvaPlayer& player = Start();
    // The action is found by its object name, so the pointer stays valid across the language
    // switches below.
    QAction* crop = player.PlaylistWindow->MenuItem("MenuCropFiles");
    EXPECT_EQ(crop->text().toStdString(), "Crop Files");
    player.ChangeLanguage("Polski");
    // The expected caption is whatever the loaded language file gives for that text id after the
    // switch. The next line makes sure it is not still the English text.
    EXPECT_EQ(crop->text().toStdString(), GetText(2302));
    EXPECT_NE(crop->text().toStdString(), "Crop Files");
    // Switched back so the captions end in English as they began.
    player.ChangeLanguage("English");
}

TEST_F(PlayerPlaylistFlowTest, ThousandsOfDroppedFilesAreAddedInSteps)
{
    TQorvaPlayer& player = Start();
    std::vector<std::string> names;
    // Each of the 5000 files is written empty; only the name and the .avi ending matter for
    // adding.
    for (int i = 0; i < 5000; ++i)
        names.push_back(Folder.Write("clip" + std::to_string(i) + ".avi", ""));
    // This name is never written, and neither it nor the .txt file below ends up in the list. That
    // is why the final count is 5000 out of 5002 names.
    names.push_back(Folder / "vanished.avi");
    names.push_back(Folder.Write("notes.txt", "x"));
    // The window is shown first so the progress bar has a visible window to appear in while adding
    // runs.
    player.PlaylistWindow->show();
    player.DropFiles(names);
    EXPECT_TRUE(player.AddingFiles());
    // Checked straight after the drop: fewer than 5000 entries proves the names were not all added
    // within the DropFiles call.
    EXPECT_LT(player.PlayList().Count(), 5000);
    bool progressShown = false;
    ASSERT_TRUE(WaitForAdding(player, progressShown));
    EXPECT_EQ(player.PlayList().Count(), 5000);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(player.PlaylistWindow->findChild<QProgressBar*>()->isHidden()) << "gone when done";
    // The view's model must end with the same 5000 rows as the playlist, not lag behind the last
    // slice.
    EXPECT_EQ(player.PlaylistWindow->ListView()->model()->rowCount(), 5000);
}

TEST_F(PlayerPlaylistFlowTest, AFolderTreeOfFiftyThousandFilesIsAddedInSteps)
{
    TQorvaPlayer& player = Start();
    std::string root = Folder / "tree";
    // 50 top folders each hold an inner folder with 1000 files, giving 50 * 1000 = 50000. No file
    // sits directly under a top folder, so only a recursive walk finds any.
    for (int d = 0; d < 50; ++d) {
        std::string folder = root + "/d" + std::to_string(d) + "/inner";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 1000; ++i)
            std::ofstream(folder + "/s" + std::to_string(i) + ".mp3");
    }
    // The dialog is replaced by a lambda that returns the root and asks for recursion, so no
    // window opens.
    player.FolderDialog = [&](const std::string&, bool& recursive) {
        recursive = true;
        return root;
    };
    player.AddDirectory();
    EXPECT_TRUE(player.AddingFiles());
    bool progressShown = false;
    ASSERT_TRUE(WaitForAdding(player, progressShown));
    EXPECT_EQ(player.PlayList().Count(), 50000);
    EXPECT_TRUE(progressShown);
    // The folder chosen in the dialog is kept as the media folder for the next time.
    EXPECT_EQ(player.Settings->GetMediaDirPath(), root);
}

TEST_F(PlayerPlaylistFlowTest, AMillionLineListOfVanishedFilesLoads)
{
    TQorvaPlayer& player = Start();
    std::string list = Folder / "huge.m3u";
    {
        std::ofstream out(list, std::ios::binary);
        // One header line, then entries for i from 1 to 999999, which is 999999 names. The names
        // contain spaces, end in CRLF, and all lie under /gone, which does not exist.
        out << "#EXTM3U\r\n";
        for (int i = 1; i < 1000000; ++i)
            out << "/gone/film " << i << ".avi\r\n";
    }
    player.OpenFilesDialog = [&](const std::string&, const std::string&, bool) { return std::vector<std::string>{list}; };
    player.LoadFilms();
    EXPECT_TRUE(player.AddingFiles()) << "the entries are added in steps";
    bool progressShown = false;
    ASSERT_TRUE(WaitForAdding(player, progressShown));
    EXPECT_TRUE(progressShown);
    // Unlike the vanished file in the drop test, missing entries from a list file are kept: all
    // 999999 lines count.
    EXPECT_EQ(player.PlayList().Count(), 999999);
    // Nothing plays, since the first entry does not exist on disk.
    EXPECT_TRUE(player.CurrentFileName.empty()) << "the first film is gone";
    // A short turn of the event loop lets the view's model catch up with the playlist before its
    // rows are counted.
    ProcessFor(100);
    EXPECT_EQ(player.PlaylistWindow->ListView()->model()->rowCount(), 999999);
    // The same dialog lambda returns the same list again. Right after the call the view shows no
    // rows, so the old entries are removed before the new ones start arriving.
    player.LoadFilms();  // replacing the whole list at once
    EXPECT_EQ(player.PlaylistWindow->ListView()->model()->rowCount(), 0);
}

// The Open and Add dialogs show the files the player plays today (not only the designed
// types) and start in the user's videos before the first choice, then where the last was.
TEST_F(PlayerPlaylistFlowTest, OpenAndAddDialogsShowTodaysFilmsAndStartWhereTheUserIs)
{
    const std::string home = Folder / "home";
    std::filesystem::create_directories(home + "/Videos");
    // The saved values become empty strings when a variable is unset, because the ?: form keeps
    // the left side only when it is non-null.
    std::string savedHome = getenv("HOME") ?: "", savedConfig = getenv("XDG_CONFIG_HOME") ?: "";
    // HOME and XDG_CONFIG_HOME point into the temp folder, so any lookup of the user's videos
    // folder resolves to the Videos folder just created.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    TQorvaPlayer& player = Start();
    std::vector<std::string> folders;
    std::string filter;
    // Every call records the folder the dialog opened in and keeps the last filter. It always
    // chooses VideoAvi, which becomes the last choice.
    player.OpenFilesDialog = [&](const std::string& folder, const std::string& f, bool) {
        folders.push_back(folder);
        filter = f;
        return std::vector<std::string>{Clips().VideoAvi};
    };
    player.LoadFilms();
    // LoadFilms runs before any file was chosen; AddFilms runs after VideoAvi was chosen.
    player.AddFilms();
    // The environment is restored before the ASSERT below. A failing ASSERT returns from the test,
    // and HOME would otherwise stay pointed at the temp folder.
    setenv("HOME", savedHome.c_str(), 1);
    // A variable that was unset, or empty, before is unset again rather than left set to an empty
    // string.
    if (savedConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    ASSERT_EQ(folders.size(), 2u);
    // IncludeTrailingSeparator makes a folder given with or without a trailing slash compare the
    // same.
    EXPECT_EQ(IncludeTrailingSeparator(folders[0]), home + "/Videos/");
    EXPECT_EQ(IncludeTrailingSeparator(folders[1]), ExtractFilePath(Clips().VideoAvi));
    // The patterns are taken from between the first and second '|' of the filter. With a filter
    // such as "Media|*.AVI;*.MP3|All|*" this gives ";*.AVI;*.MP3;". With no '|', npos + 1 wraps to
    // 0 and the search starts at the beginning.
    const size_t begin = filter.find('|') + 1;
    // Semicolons are added at both ends so each pattern is matched whole. ";*.TS;" cannot match a
    // longer pattern that only starts with "*.TS".
    const std::string mediaFiles = ";" + filter.substr(begin, filter.find('|', begin) - begin) + ";";
    for (const char* pattern : {"*.MP4", "*.M4V", "*.MKV", "*.WEBM", "*.MOV", "*.TS", "*.M2TS", "*.OGV", "*.FLAC",
                                "*.OPUS", "*.M4A", "*.AVI", "*.MPG", "*.MP3", "*.M3U"})
        EXPECT_NE(mediaFiles.find(std::string(";") + pattern + ";"), std::string::npos) << pattern << " in " << mediaFiles;
}

// A file that cannot be played names itself on the panel and gives its whole reason there;
// the playlist passes over it to the next film when the one before ends.
TEST_F(PlayerPlaylistFlowTest, ABrokenFileSaysWhyAndIsPassedOver)
{
    TQorvaPlayer& player = Start();
    TPlaylist& window = *player.PlaylistWindow;
    // The middle entry is the one that cannot be played; it sits between two good clips.
    player.PlayList().AddFiles({Clips().VideoAvi, Clips().TextAvi, Clips().AudioMp3}, nullptr, false, false);
    window.SelectRows({0});
    window.PlaySelectedItem();
    ASSERT_EQ(player.CurrentFileName, Clips().VideoAvi);
    // Ending the first film moves on, and the expected next name is the MP3. So the broken entry
    // at row 1 is passed over, not left as current.
    player.MediaEnded();
    EXPECT_EQ(player.CurrentFileName, Clips().AudioMp3);

    window.SelectRows({1});
    window.PlaySelectedItem();
    // Choosing the broken entry directly leaves no current file.
    EXPECT_TRUE(player.CurrentFileName.empty());
    ASSERT_TRUE(player.Panel);
    EXPECT_EQ(player.Panel->slFileName->text().toStdString(), ExtractFileName(Clips().TextAvi));
    const QString state = player.Panel->slState->text();
    // The reason is expected inside parentheses on the state label.
    EXPECT_TRUE(state.contains("(")) << "the reason: " << state.toStdString();
    // The label may be too short for its whole text, so its tooltip must contain the same text in
    // full.
    EXPECT_TRUE(player.Panel->slState->toolTip().contains(state)) << player.Panel->slState->toolTip().toStdString();
}

} // namespace
