// The playlist window under Qt offscreen over the real model: its buttons and menu items
// change the model as designed, selections, remove and crop, play, next/previous, drops.
#include "Components/Widgets/RegionedControls.h"
#include "Playlist/Window/PlayListWindow.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class PlayListWindowTest : public ::testing::Test {
public:
    // One Qt application serves every test of the suite.
    static void SetUpTestSuite() { TestApp("playlist_window_tests"); }

    void SetUp() override
    {
        // Each test gets a new window over the fixture's model, shown and focused. Played entries
        // are recorded by file name, or as "none".
        Window = std::make_unique<TPlaylist>(Model, nullptr);
        Window->OnPlayItem = [this](TPlayListItem* entry) { Played.push_back(entry ? entry->FileName : "none"); };
        Window->show();
        Window->activateWindow();
        Window->ListView()->setFocus();
        ProcessUntil([this] { return Window->isActiveWindow(); }, 2000);  // shortcuts need it
    }

    // Entries "/m/1.avi" .. "/m/<count>.avi".
    void Fill(int count)
    {
        for (int i = 1; i <= count; ++i)
            Model.AddEntry("/m/" + std::to_string(i) + ".avi", "", -1);
        // Lets the window take in the model's changes before the test looks at it.
        QCoreApplication::processEvents();
    }

    std::string Names() const
    {
        // Takes each entry's shown name with its last four characters (the ".avi") cut off and
        // adds a space, so five entries give "1 2 3 4 5 ".
        std::string names;
        for (int i = 0; i < Model.Count(); ++i)
            names += Model.Entry(i)->DisplayName().substr(0, Model.Entry(i)->DisplayName().size() - 4) + " ";
        return names;
    }

    void Click(const char* button)
    {
        // A missing button fails the test, but the assertion returns only from this helper.
        TRegionedButton* b = Window->Button(button);
        ASSERT_NE(b, nullptr) << button;
        // Presses the left mouse button at the button's centre.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys are sent to the list view, where the window's shortcuts are tested.
        QTest::keyClick(Window->ListView(), Qt::Key(key), modifiers);
    }

    // Declared before Window, so the model is destroyed after the window that shows it.
    TListViewPlayList Model;
    std::unique_ptr<TPlaylist> Window;
    std::vector<std::string> Played;
};

TEST_F(PlayListWindowTest, SelectionCommandsChangeTheModelAsDesigned)
{
    struct Case {
        const char* Name;
        std::vector<int> Selected;
        std::function<void(PlayListWindowTest&)> Act;
        const char* Left;  // entries left, in order
        std::vector<int> SelectedAfter;
    };
    // Rows count from 0, so selecting {1, 2} marks "2" and "3". Crop keeps only the selected rows,
    // so Ctrl+Del with none selected empties the list. Inverting {0, 3} gives {1, 2, 4}, and
    // inverting nothing gives all rows.
    const Case cases[] = {
        {"remove rows 2 and 3", {1, 2}, [](auto& t) { t.Click("rbClearSelected"); }, "1 4 5 ", {}},
        {"Del removes", {0, 4}, [](auto& t) { t.Key(Qt::Key_Delete); }, "2 3 4 ", {}},
        {"crop keeps the selected", {1, 3}, [](auto& t) { t.Click("rbCrop"); }, "2 4 ", {}},
        {"crop with nothing selected", {}, [](auto& t) { t.Key(Qt::Key_Delete, Qt::ControlModifier); }, "", {}},
        {"clear all", {2}, [](auto& t) { t.Click("rbClearAll"); }, "", {}},
        {"select all", {1}, [](auto& t) { t.Click("rbSelectAll"); }, "1 2 3 4 5 ", {0, 1, 2, 3, 4}},
        {"Ctrl+A", {}, [](auto& t) { t.Key(Qt::Key_A, Qt::ControlModifier); }, "1 2 3 4 5 ", {0, 1, 2, 3, 4}},
        {"select none", {1, 2}, [](auto& t) { t.Click("rbSelectZero"); }, "1 2 3 4 5 ", {}},
        {"Esc selects none", {3}, [](auto& t) { t.Key(Qt::Key_Escape); }, "1 2 3 4 5 ", {}},
        {"invert", {0, 3}, [](auto& t) { t.Click("rbSelectionInverse"); }, "1 2 3 4 5 ", {1, 2, 4}},
        {"Ctrl+I", {}, [](auto& t) { t.Key(Qt::Key_I, Qt::ControlModifier); }, "1 2 3 4 5 ", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same five entries.
        Model.Clear();
        Fill(5);
        Window->SelectRows(c.Selected);
        c.Act(*this);
        QCoreApplication::processEvents();
        EXPECT_EQ(Names(), c.Left);
        EXPECT_EQ(Window->SelectedRows(), c.SelectedAfter);
        // After each command the view must show as many rows as the model holds.
        EXPECT_EQ(Window->ListView()->model()->rowCount(), Model.Count());
    }
}

TEST_F(PlayListWindowTest, RemovingTheCurrentEntryLeavesNoneCurrent)
{
    Fill(3);
    Model.SelectPosition(1);
    Window->SelectRows({1});
    Click("rbClearSelected");
    // Removing the entry that is current leaves none current.
    EXPECT_EQ(Model.Current(), nullptr);
    EXPECT_EQ(Names(), "1 3 ");
}

TEST_F(PlayListWindowTest, EnterAndDoubleClickPlayTheFirstSelectedEntry)
{
    Fill(4);
    Key(Qt::Key_Return);
    EXPECT_TRUE(Played.empty()) << "nothing selected, nothing played";
    Window->SelectRows({2, 3});
    // Return plays only the first of the selected rows, row 2, which is "/m/3.avi".
    Key(Qt::Key_Return);
    Window->SelectRows({1});
    QTableView* list = Window->ListView();
    // Double-clicking row 1 plays "/m/2.avi".
    emit list->doubleClicked(list->model()->index(1, 1));
    EXPECT_EQ(Played, (std::vector<std::string>{"/m/3.avi", "/m/2.avi"}));
}

TEST_F(PlayListWindowTest, NextAndPreviousFollowTheModelsRules)
{
    Fill(3);
    // With no current entry, next plays the first entry; next and previous then step from the one
    // just played.
    Click("rbNextTrack");
    Click("rbNextTrack");
    Click("rbPrevTrack");
    EXPECT_EQ(Played, (std::vector<std::string>{"/m/1.avi", "/m/2.avi", "/m/1.avi"}));
    Click("rbPrevTrack");  // first entry, no repeat: nothing, current stays
    EXPECT_EQ(Played.size(), 3u);
    EXPECT_EQ(Model.CurrentPosition(), 0);

    Model.SelectPosition(2);
    Click("rbNextTrack");  // last entry, no repeat: nothing plays and none is current
    EXPECT_EQ(Played.size(), 3u);
    EXPECT_EQ(Model.Current(), nullptr);

    // Once repeat is on, next from the last entry wraps to the first.
    Click("rbRepeat");
    Model.SelectPosition(2);
    Click("rbNextTrack");
    EXPECT_EQ(Played.back(), "/m/1.avi");
}

TEST_F(PlayListWindowTest, ShuffleAndRepeatShowTheirFlagInButtonsAndMenu)
{
    Click("rbShuffle");
    EXPECT_TRUE(Model.Shuffle);
    // A pressed toggle shows frame 0 of its button.
    EXPECT_EQ(Window->Button("rbShuffle")->State(), rbsPressed);
    EXPECT_EQ(Window->Button("rbShuffle")->ButtonIndex(), 0) << "the pressed frame";
    // With the list view focused, R toggles repeat and S toggles shuffle.
    Key(Qt::Key_R);
    EXPECT_TRUE(Model.RepeatList);
    EXPECT_EQ(Window->Button("rbRepeat")->ButtonIndex(), 0);
    // The menu's check marks are set when it is about to show.
    emit Window->PopupMenu()->aboutToShow();
    EXPECT_TRUE(Window->MenuItem("MenuShuffle")->isChecked());
    EXPECT_TRUE(Window->MenuItem("MenuRepeat")->isChecked());
    Key(Qt::Key_S);
    Click("rbRepeat");
    EXPECT_FALSE(Model.Shuffle);
    EXPECT_FALSE(Model.RepeatList);
    EXPECT_NE(Window->Button("rbShuffle")->State(), rbsPressed);
    EXPECT_NE(Window->Button("rbShuffle")->ButtonIndex(), 0) << "no longer the pressed frame";
    // Setting shuffle through SetShuffle also updates the button's frame.
    Window->SetShuffle(true);  // the controller's setting
    EXPECT_EQ(Window->Button("rbShuffle")->ButtonIndex(), 0);
}

TEST_F(PlayListWindowTest, ButtonsForTheControllerFireTheirEvents)
{
    int added = 0, folders = 0, saved = 0;
    Window->OnAddFile = [&] { ++added; };
    Window->OnAddDir = [&] { ++folders; };
    Window->OnSaveList = [&] { ++saved; };
    Click("rbAddFile");
    Click("rbAddDir");
    Click("rbSaveList");
    EXPECT_EQ(saved, 0) << "an empty list is not saved";
    Fill(1);
    Click("rbSaveList");
    // Add file and add folder fire on every click. Save fires only once the list holds an entry.
    EXPECT_EQ(std::make_tuple(added, folders, saved), std::make_tuple(1, 1, 1));

    bool visible = true;
    Window->OnVisibleChanged = [&](bool v) { visible = v; };
    // Hide closes the window and reports false to OnVisibleChanged.
    Click("rbHide");
    EXPECT_FALSE(Window->isVisible());
    EXPECT_FALSE(visible);
}

TEST_F(PlayListWindowTest, MenuTextsAndHiddenItems)
{
    const char* const items[] = {"MenuPlayItems", "MenuRemoveItems", "MenuCropFiles", "MenuClearList",
                                 "MenuFileInfo", "MenuPlaylistEntry", "MenuSelectAll", "MenuSelectNone",
                                 "MenuInvertSelection", "MenuShuffle", "MenuRepeat"};
    const char* const texts[] = {"Play Items", "Remove Items", "Crop Files", "Clear List", "File Info",
                                 "Playlist Entry", "Select All", "Select None", "Invert Selection", "Shuffle", "Repeat"};
    for (int i = 0; i < 11; ++i) {
        QAction* item = Window->MenuItem(items[i]);
        ASSERT_NE(item, nullptr) << items[i];
        EXPECT_EQ(item->text().toStdString(), texts[i]);
        // Every item carries its text, and only File Info and Playlist Entry are hidden.
        EXPECT_EQ(item->isVisible(), i != 4 && i != 5) << items[i];
    }
    EXPECT_EQ(Window->Button("rbAddDir")->toolTip().toStdString(), "Add Files from directory");
}

TEST_F(PlayListWindowTest, ADropOfThreeFilesIsOneEventAfterTheTimer)
{
    std::vector<std::vector<std::string>> drops;
    Window->OnDropFiles = [&](const std::vector<std::string>& files) { drops.push_back(files); };
    TempFolder folder;
    std::string a = folder.Write("a.avi", "x"), b = folder.Write("b\nline.mp3", "x"), c = folder.Write("c.wav", "x");
    QMimeData data;
    // Of the five URLs, only the three local files reach the handler; the http address and the
    // 600-character name are left out.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b)),
                  QUrl("http://example.com/remote.avi"), QUrl::fromLocalFile("/" + QString(600, 'x') + ".avi"),
                  QUrl::fromLocalFile(QString::fromStdString(c))});
    QDragEnterEvent enter(QPoint(20, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drag enter event is sent before the drop, as in a real drag.
    QApplication::sendEvent(Window.get(), &enter);
    QDropEvent drop(QPointF(20, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &drop);
    EXPECT_TRUE(drops.empty()) << "handed on by the timer";
    // The files arrive after a timer, so the test waits up to 2000 ms. It then waits 200 ms more
    // to check that no second event follows.
    ASSERT_TRUE(ProcessUntil([&] { return !drops.empty(); }, 2000));
    ProcessFor(200);
    EXPECT_EQ(drops, (std::vector<std::vector<std::string>>{{a, b, c}})) << "a name with a line break stays whole";
}

TEST_F(PlayListWindowTest, OddNamesShowAndLongListsKeepTheirRows)
{
    Model.AddEntry("/m/bad\xff\xfe.avi", "", -1);
    Model.AddEntry("/m/two\r\nlines.avi", "", 213);
    ASSERT_TRUE(ProcessUntil([&] { return Window->ListView()->model()->rowCount() == 2; }));
    QAbstractItemModel* rows = Window->ListView()->model();
    // Column 1 shows the name with CR and LF each turned into a space, column 2 the duration, and
    // column 0 the row number.
    EXPECT_EQ(rows->index(1, 1).data().toString().toStdString(), "two  lines.avi");
    EXPECT_EQ(rows->index(1, 2).data().toString().toStdString(), "0:03:33");
    EXPECT_EQ(rows->index(0, 0).data().toString().toStdString(), "01");

    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i)
        names.push_back("/m/" + std::to_string(10000 - i) + ".avi");
    // Ten thousand names replace the list in one call.
    Model.AddFiles(names, nullptr, false, true);
    EXPECT_EQ(rows->rowCount(), 10000) << "one update for the whole list";
    Window->SelectRows({9999});
    // Sorting puts "/m/1.avi" first. The last row number is "10000", and the number column must be
    // wide enough for it.
    Click("rbSortByName");
    EXPECT_EQ(Model.Entry(0)->FileName, "/m/1.avi");
    EXPECT_EQ(rows->index(9999, 0).data().toString().toStdString(), "10000");
    EXPECT_GE(Window->ListView()->columnWidth(0), QFontMetrics(Window->ListView()->font()).horizontalAdvance("10000"));
}

} // namespace
