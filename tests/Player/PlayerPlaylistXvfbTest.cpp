// The playlist window on a real X server with a window manager, used as a user would: three
// films dropped on it, the second played by a double click, next and previous, the list
// saved and read back, shuffle and repeat showing their pressed pictures on the screen.
#include "Components/Widgets/RegionedControls.h"
#include "Playlist/M3UFile.h"
#include "Playlist/Window/PlayListWindow.h"
#include "support/MediaClips.h"
#include "support/ScreenLook.h"
#include "support/PlayerSession.h"

#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class PlayerPlaylistXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("player_playlist_xvfb_tests")) << "Xvfb did not start";
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    }

    // Each test gets a registry folder inside its own temp folder, replacing the previous test's
    // value.
    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(Folder / "QorvaPlayer.ini", {}, true);
        // The view pointer is cached here so the test body can click its menu and grab its screen.
        View = Session.View.get();
        return player;
    }

    // The button's on-screen centre shows the frame its state picks.
    static bool ScreenShowsFrame(const QImage& shot, const TRegionedButton& button)
    {
        // The point compared is 4 pixels below the button's centre, in the button's own
        // coordinates.
        QPoint centre(button.width() / 2, button.height() / 2);
        // The expected colour is read from the image Face returns, at the same point as on the
        // button.
        QRgb want = button.Face().pixel(centre.x(), centre.y() + 4);
        // Only the red, green and blue bytes are compared; the top byte is masked off on both
        // sides. mapToGlobal turns the button point into a screen position in the grab.
        return (shot.pixel(button.mapToGlobal(centre + QPoint(0, 4))) & 0xFFFFFF) == (want & 0xFFFFFF);
    }

    TempFolder Folder;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

TEST_F(PlayerPlaylistXvfb, AUserManagesAPlaylistFromItsWindow)
{
    TQorvaPlayer& player = Start();
    EXPECT_TRUE(View->ClickMenuItem(PlayerMenu::MenuPlaylist));
    TPlaylist& window = *player.PlaylistWindow;
    // The menu click is asynchronous on a real window manager, so the test waits for the map. It
    // then lets a further 300 ms pass for painting.
    ASSERT_TRUE(ProcessUntil([&] { return window.isVisible(); }));
    ProcessFor(300);

    const std::vector<std::string> films{Clips().VideoAvi, Clips().AudioMp3, Clips().PartialAvi};
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& film : films)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(film)));
    data.setUrls(urls);
    QPoint onList = window.ListView()->geometry().center();
    // The enter event is sent before the drop, as in a real drag, so the window sees the same
    // sequence a file manager produces.
    QDragEnterEvent enter(onList, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(onList, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The three URLs become three entries, and the first starts playing on its own. Both are
    // waited for because each goes through the event loop.
    ASSERT_TRUE(ProcessUntil([&] { return player.PlayList().Count() == 3; }));
    ASSERT_TRUE(ProcessUntil([&] { return player.CurrentFileName == films[0]; }, 10000)) << "the first plays";
    ProcessFor(300);
    GrabScreen("playlist-dropped");

    // A double click on the second row plays it.
    QTableView& list = *window.ListView();
    // The cell in column 1 of row 1 lies inside the second entry's row.
    QRect second = list.visualRect(list.model()->index(1, 1));
    // A single click comes before the double click, as with a real mouse, so the row is selected
    // first.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(ProcessUntil([&] { return player.CurrentFileName == films[1]; }, 10000));

    // QPoint(17, 9) is used as a point inside each button for every button click in this test.
    QTest::mouseClick(window.Button("rbNextTrack"), Qt::LeftButton, {}, QPoint(17, 9));
    // Next from the entry at position 1 must reach position 2, the partial AVI.
    ASSERT_TRUE(ProcessUntil([&] { return player.PlayList().CurrentPosition() == 2; }, 10000));
    QTest::mouseClick(window.Button("rbPrevTrack"), Qt::LeftButton, {}, QPoint(17, 9));
    ASSERT_TRUE(ProcessUntil([&] { return player.CurrentFileName == films[1]; }, 10000));

    // Saved and read back: the same list.
    std::string saved = Folder / "mine";
    // The save dialog returns a name without an extension, and the file read back is saved +
    // ".m3u", so the extension is added when saving.
    player.SaveFileDialog = [&](const std::string&, const std::string&) { return saved; };
    QTest::mouseClick(window.Button("rbSaveList"), Qt::LeftButton, {}, QPoint(17, 9));
    std::vector<std::string> readBack;
    for (const TM3UEntry& entry : ReadM3UFile(saved + ".m3u"))
        readBack.push_back(entry.FileName);
    // The entries must come back in the order they were dropped.
    EXPECT_EQ(readBack, films);
    QTest::mouseClick(window.Button("rbClearAll"), Qt::LeftButton, {}, QPoint(17, 9));
    EXPECT_EQ(player.PlayList().Count(), 0);
    player.OpenFilesDialog = [&](const std::string&, const std::string&, bool) {
        return std::vector<std::string>{saved + ".m3u"};
    };
    player.LoadFilms();
    // AllFileNames joins the entries with "\r", so this checks both the order and the count after
    // loading the saved list.
    EXPECT_EQ(player.PlayList().AllFileNames(), films[0] + "\r" + films[1] + "\r" + films[2]);

    // Shuffle and repeat: pressed while on, on the screen too.
    TRegionedButton& shuffle = *window.Button("rbShuffle");
    TRegionedButton& repeat = *window.Button("rbRepeat");
    QTest::mouseClick(&shuffle, Qt::LeftButton, {}, QPoint(17, 9));
    QTest::mouseClick(&repeat, Qt::LeftButton, {}, QPoint(17, 9));
    // The pointer is moved away so a hover picture cannot change the pixels checked below.
    QTest::mouseMove(&window, QPoint(150, 200));  // away from the buttons
    ProcessFor(300);
    EXPECT_TRUE(player.PlayList().Shuffle);
    EXPECT_TRUE(player.PlayList().RepeatList);
    // While on, the button shows frame 0.
    EXPECT_EQ(shuffle.ButtonIndex(), 0);
    QImage shot = GrabScreen("playlist-shuffle-repeat");
    EXPECT_TRUE(ScreenShowsFrame(shot, shuffle));
    EXPECT_TRUE(ScreenShowsFrame(shot, repeat));
    QTest::mouseClick(&shuffle, Qt::LeftButton, {}, QPoint(17, 9));
    QTest::mouseMove(&window, QPoint(150, 200));
    ProcessFor(300);
    // Turning shuffle off again moves the button to a frame other than 0.
    EXPECT_NE(shuffle.ButtonIndex(), 0);
    EXPECT_TRUE(ScreenShowsFrame(GrabScreen("playlist-repeat"), shuffle));
    // The same screen point, 13 pixels down, must now differ from the earlier grab, so the change
    // is visible and not only in ButtonIndex.
    EXPECT_NE(GrabScreen("playlist-repeat").pixel(shuffle.mapToGlobal(QPoint(17, 13))),
              shot.pixel(shuffle.mapToGlobal(QPoint(17, 13))))
        << "the pressed picture is gone";
}

} // namespace
