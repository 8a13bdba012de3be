// The main window under Qt offscreen with the real frame on a generated clip: menu enabling in
// each state, shortcuts and remote commands, captions in both languages, drops, clicks.
#include "Actions/ActionTable.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Settings/BuiltInTexts.h"
#include "Settings/Languages.h"
#include "support/MediaClips.h"
#include "support/QtTestApp.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace PlayerMenu;

// Items whose command is the controller's: recorded instead of run.
const int ControllerItems[] = {MenuZaladujfilm, MenuFullScreen, MenuPlaylist, MenuLauder, MenuNoLaud,
                               MenuZaladujNextText, MenuZaladujTekst, Wikszaczcionka1, Mniejszaczcionka1,
                               MenuSubtitleYPosUp, MenuSubtitleYPosDown, MenuSubtitleTimePlus,
                               MenuSubtitleTimeMinus, MenuSubtitleFontSettings, MenuEdytujtekst, MenuCzyscTekst,
                               MenuPreferences, MenuOptionsSkins, MenuFixAviFile, MenuAbout};

// A view over settings in a temp folder, with the audio going to a fake sink.
class PlayerViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite. Without the generated clips every test fails here at once
        // rather than one by one.
        TestApp("player_view_tests");
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        // QORVA_TRACE points at a file inside the temp folder; Trace() reads it back for the tests
        // that check trace lines.
        setenv("QORVA_TRACE", TracePath.c_str(), 1);
        // The language file is taken from the build folder. English is set in every SetUp, so a
        // test that switched language cannot leave the next one in Polish.
        Language().SetLanguageFileName(std::string(QORVA_BIN_DIR) + "/QorvaPlayer.lng");
        Language().SetLanguage("English");
        Settings = std::make_unique<TSettings>(Folder / "QorvaPlayer.ini");
        // Exactly two languages are offered; CaptionsFollowTheLanguage expects two language items
        // and triggers the second.
        Settings->LanguageList = {"English", "Polski"};
    }

    void TearDown() override
    {
        // The view is destroyed explicitly before the trace and registry variables are removed, so
        // it never outlives them.
        View.reset();
        unsetenv("QORVA_TRACE");
        unsetenv("QORVA_REGISTRY_DIR");
    }

    void MakeView(bool dvd = false)
    {
        View = std::make_unique<TPlayerView>(Settings.get(), dvd);
        // Audio goes to a fake sink with sync=true, so playback still keeps to the clock without a
        // sound device.
        View->Frame()->SetSinks("", "fakeaudiosink sync=true");
        // The hook returns the fixture's Context each time it is called. A test can therefore
        // change Context and see the effect on the next UpdateMenuState.
        View->Hooks.MenuContext = [this] { return Context; };
        // Exit requests are only counted here, so pressing an exit key never closes anything
        // during the test.
        QObject::connect(View.get(), &TPlayerView::ExitRequested, [this] { ++ExitRequests; });
    }

    void RecordControllerCommands()
    {
        // Each controller item and every bookmark load and save action gets a handler that only
        // appends its id to Ran. The tests can then check which command ran, and in what order.
        for (int id : ControllerItems)
            View->SetCommandHandler(id, [this, id] { Ran.push_back(id); });
        for (int i = 0; i < BookmarkCount; ++i) {
            View->SetCommandHandler(LoadBookmarkAction(i), [this, i] { Ran.push_back(LoadBookmarkAction(i)); });
            View->SetCommandHandler(SaveBookmarkAction(i), [this, i] { Ran.push_back(SaveBookmarkAction(i)); });
        }
    }

    bool Enabled(int id)
    {
        // MenuItem must know the id; every id the tests pass is a menu command id or a bookmark
        // action.
        return View->MenuItem(id)->isEnabled();
    }

    std::string Trace()
    {
        // A trace file that does not exist yet gives an empty string, so a find on it fails
        // instead of throwing.
        std::ifstream in(TracePath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder Folder;
    // TracePath is built from Folder, which is declared just above it and so is initialised first;
    // swapping the two declarations would read an unbuilt folder.
    std::string TracePath = Folder / "trace.txt";
    std::unique_ptr<TSettings> Settings;
    std::unique_ptr<TPlayerView> View;
    // Context starts with its default values, and the first block of context checks relies on
    // them.
    TMenuContext Context;
    std::vector<int> Ran;
    int ExitRequests = 0;
};

TEST_F(PlayerViewTest, MenuEnablingFollowsTheFrameState)
{
    MakeView();
    RecordControllerCommands();
    // The frame belongs to the view; the pointer stays valid for as long as View lives.
    TDShowPlayerFrame* frame = View->Frame();
    struct Row {
        const char* Name;
        std::function<void()> Enter;
        TState State;
        bool FrameVisible;
        // Play, Pause, Stop, Load film, Load subtitles, Full screen, ReShake, Rewind, Fix AVI
        std::vector<bool> Items;
    };
    const std::vector<int> items = {MenuPlay,       MenuPause,          MenuStop,
                                    MenuZaladujfilm, MenuZaladujTekst,  MenuFullScreen,
                                    MenuOdswiezpozycje, MenuPrzewinWstecz, MenuFixAviFile};
    // Rows run in order, and each Enter starts from the state the row before left. "stopped" needs
    // "playing" before it, and "closed" needs an open frame. For "opened", the list
    // {1,1,0,1,1,1,0,0,0} enables Play and Pause but not Stop, and disables Fix AVI.
    const std::vector<Row> rows = {
        {"empty", [] {}, stUninitialized, false, {0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"opened", [&] { ASSERT_TRUE(frame->Open(Clips().VideoAvi, false)); }, stInitialized, true,
         {1, 1, 0, 1, 1, 1, 0, 0, 0}},
        {"playing", [&] { frame->Play(); }, stPlaying, true, {0, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"stopped", [&] { frame->Stop(false); }, stStopped, false, {1, 0, 0, 1, 1, 1, 0, 0, 1}},
        {"paused later", [&] { frame->SetFilePosition(1.0); frame->Pause(); }, stPaused, true,
         {1, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"closed", [&] { frame->Close(); }, stUninitialized, false, {0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        row.Enter();
        ASSERT_EQ(frame->State(), row.State) << row.Name;
        // The menu state is only recomputed on this call, so it has to follow every state change
        // before the items are read.
        View->UpdateMenuState();
        EXPECT_EQ(!frame->isHidden(), row.FrameVisible) << row.Name;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(Enabled(items[i]), row.Items[i]) << row.Name << ": " << View->MenuItem(items[i])->objectName().toStdString();
        // The Play item carries a check mark only in the playing row.
        EXPECT_EQ(View->MenuItem(MenuPlay)->isChecked(), row.State == stPlaying) << row.Name;
    }

    // Context rules: volume, captions, next subtitles, bookmarks, remote.
    EXPECT_TRUE(Enabled(MenuLauder));
    EXPECT_FALSE(Enabled(MenuCzyscTekst));
    EXPECT_FALSE(Enabled(MenuZaladujNextText));
    EXPECT_FALSE(Enabled(LoadBookmarkAction(0)));
    EXPECT_TRUE(Enabled(SaveBookmarkAction(9)));
    Context.VolumeControlAvailable = false;
    Context.CaptionsExist = true;
    Context.NextSubtitlesAvailable = true;
    Context.HasCurrentFile = true;  // a medium that failed to open can still be played again
    TBookmarkData mark;
    // A bookmark with one film in slot 0 is what enables its load action after the next update.
    mark.Films = "/films/a.avi\r\n";
    ASSERT_TRUE(Settings->SaveBookmark(0, mark));
    View->UpdateMenuState();
    EXPECT_FALSE(Enabled(MenuNoLaud));
    EXPECT_TRUE(Enabled(MenuCzyscTekst));
    EXPECT_TRUE(Enabled(MenuZaladujNextText));
    // Play is enabled with the frame closed because the context says there is a current file.
    EXPECT_TRUE(Enabled(MenuPlay));
    EXPECT_TRUE(Enabled(LoadBookmarkAction(0)));
    // Turning subtitle loading off disables next subtitles even though the context still offers
    // them.
    Settings->LoadSubtitles = false;
    View->UpdateMenuState();
    EXPECT_FALSE(Enabled(MenuZaladujNextText));

    // A feature without a handler (not built yet) stays disabled; the remote's dialog needs both.
    EXPECT_FALSE(Enabled(MenuInfraredActionDefinition));
    // No handler is ever set for this item, so it stays disabled throughout.
    EXPECT_FALSE(Enabled(MenuCheckUpdates));
    View->SetCommandHandler(MenuInfraredActionDefinition, [] {});
    View->UpdateMenuState();
    // A handler alone is not enough: the remote's dialog also needs RemoteEnabled in the context.
    EXPECT_FALSE(Enabled(MenuInfraredActionDefinition));
    Context.RemoteEnabled = true;
    View->UpdateMenuState();
    EXPECT_TRUE(Enabled(MenuInfraredActionDefinition));

    // Full screen turns the playlist, the editor and the about box off.
    ASSERT_TRUE(frame->Open(Clips().VideoAvi, false));
    View->SwitchFullScreen(true);
    View->UpdateMenuState();
    EXPECT_TRUE(View->MenuItem(MenuFullScreen)->isChecked());
    for (int id : {MenuPlaylist, MenuEdytujtekst, MenuAbout, MenuInfraredActionDefinition})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(PlayerViewTest, DvdPlayerModeHidesTheFileCommands)
{
    MakeView(true);
    RecordControllerCommands();
    View->UpdateMenuState();
    // Passing true to MakeView puts the frame in DVD mode.
    EXPECT_EQ(View->Frame()->GraphMode(), gmDVD);
    for (int id : {MenuPlaylist, MenuLoadFromBookmark, MenuSaveToBookmark, MenuNapisy, MenuOdswiezpozycje,
                   MenuOdtwarzanaSzybkosc, MenuOptions})
        EXPECT_FALSE(View->MenuItem(id)->isVisible()) << id;
    EXPECT_TRUE(View->MenuItem(MenuDVD)->isVisible());
    EXPECT_TRUE(View->MenuItem(MenuOptionsFilterInUse)->isVisible());
    EXPECT_FALSE(View->MenuItem(MenuFixAviFile)->isVisible());
    // Hidden commands lose their handlers: their shortcuts do nothing.
    QTest::keyClick(View.get(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Ran, std::vector<int>{});
}

TEST_F(PlayerViewTest, ShortcutsRunTheirCommands)
{
    MakeView();
    RecordControllerCommands();
    // These handlers are added on top of the recorded controller items, so every command in the
    // table below leaves its id in Ran.
    for (int id : {MenuPlay, MenuStop, MenuOdswiezpozycje, MenuPrzewinWstecz, MenuPrzewinWsteczSmall,
                   MenuWiekszaSzybkosc, MenuZoomZoomIn, Zmniejszszerokoobrazu1})
        View->SetCommandHandler(id, [this, id] { Ran.push_back(id); });
    TBookmarkData mark;
    mark.Films = "/films/a.avi\r\n";
    // Slots 0 and 9 are filled and slot 1 stays empty, which decides the Ctrl+1, Ctrl+0 and Ctrl+2
    // rows.
    for (int slot : {0, 9})
        ASSERT_TRUE(Settings->SaveBookmark(slot, mark));
    Context.NextSubtitlesAvailable = true;
    ASSERT_TRUE(View->Frame()->Open(Clips().VideoAvi, false));
    // The film is paused at 0.5 s, so Pause is disabled and the F3 row expects nothing.
    View->Frame()->Pause();
    View->Frame()->SetFilePosition(0.5);

    struct Row {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Id;  // -1: nothing runs
    };
    // Short names keep the table rows to one line each.
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier, N = Qt::NoModifier;
    const Row rows[] = {
        {Qt::Key_F2, N, MenuPlay},
        {Qt::Key_F3, N, -1},  // pause is disabled while paused
        {Qt::Key_F4, N, MenuStop},
        {Qt::Key_F6, N, MenuZaladujfilm},
        {Qt::Key_F8, N, MenuLauder},
        {Qt::Key_F7, C, MenuZaladujNextText},
        {Qt::Key_Return, N, MenuOdswiezpozycje},
        {Qt::Key_Enter, N, MenuOdswiezpozycje},
        {Qt::Key_PageUp, N, MenuPrzewinWstecz},
        {Qt::Key_Left, N, MenuPrzewinWsteczSmall},
        {Qt::Key_Right, C | A, MenuWiekszaSzybkosc},
        {Qt::Key_PageUp, C, MenuZoomZoomIn},
        {Qt::Key_Left, C, Zmniejszszerokoobrazu1},
        {Qt::Key_Up, S, Wikszaczcionka1},
        {Qt::Key_Down, A, MenuSubtitleYPosDown},
        {Qt::Key_BracketRight, C, MenuSubtitleTimePlus},
        {Qt::Key_E, A, MenuPlaylist},
        {Qt::Key_P, C, MenuPreferences},
        {Qt::Key_1, C, LoadBookmarkAction(0)},
        {Qt::Key_0, C, LoadBookmarkAction(9)},
        {Qt::Key_2, C, -1},  // slot 1 is empty
        {Qt::Key_1, C | S, SaveBookmarkAction(0)},
        {Qt::Key_Exclam, C | S, SaveBookmarkAction(0)},  // the shifted digit of a real keyboard
        {Qt::Key_0, C | S, SaveBookmarkAction(9)},
    };
    // Ran is cleared before each key, so each row must run exactly its one command or nothing at
    // all.
    for (const Row& row : rows) {
        Ran.clear();
        QTest::keyClick(View.get(), row.Key, row.Modifiers);
        // On failure the key is printed as its key-sequence text, such as "Ctrl+Shift+1".
        EXPECT_EQ(Ran, row.Id < 0 ? std::vector<int>{} : std::vector<int>{row.Id})
            << QKeySequence(QKeyCombination(row.Modifiers, row.Key)).toString().toStdString();
    }

    // "+" and "-" reach the volume commands; Space toggles play/pause in the frame itself.
    Ran.clear();
    QTest::keyClick(View.get(), '+');
    QTest::keyClick(View.get(), '-');
    // Both keys run through the recorded volume commands, in the order pressed.
    EXPECT_EQ(Ran, (std::vector<int>{MenuLauder, MenuNoLaud}));
    QTest::keyClick(View.get(), Qt::Key_Space);
    // Space acts on the frame itself, not through a recorded handler, so the frame's state is
    // checked instead of Ran.
    EXPECT_EQ(View->Frame()->State(), stPlaying);
    QTest::keyClick(View.get(), Qt::Key_Space);
    EXPECT_EQ(View->Frame()->State(), stPaused);
}

// On a film with a key frame every 10 s, Right at 1.76 s once went back to 0 and PgDn gave
// 10 s instead of about 17 s: every step forward lands at or after its target.
TEST_F(PlayerViewTest, ForwardStepsNeverGoBack)
{
    // Both films come from SparseKeyFrames; without them the loop below has nothing to step
    // through.
    ASSERT_TRUE(SparseKeyFrames().Made);
    MakeView();
    TDShowPlayerFrame* frame = View->Frame();
    for (const std::string* film : {&SparseKeyFrames().TenSecondsMkv, &SparseKeyFrames().OneKeyFrameMkv}) {
        SCOPED_TRACE(*film);
        ASSERT_TRUE(frame->Open(*film, false));
        frame->Pause();
        // Starting at 1.76 s, the first Right must land no earlier than 1.71 s plus the normal
        // step.
        frame->SetFilePosition(1.76);
        double position = frame->FilePosition();
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Right}) {
            // Right uses the normal step and PageDown the fast step, both read from the settings.
            double step = key == Qt::Key_Right ? Settings->RewindForwardNormalStep : Settings->RewindForwardFastStep;
            QTest::keyClick(View.get(), key);
            double landed = frame->FilePosition();
            // A landing at most 0.05 s short of the target still passes.
            EXPECT_GE(landed, position + step - 0.05) << "from " << position;
            // The next target is measured from where the last step actually landed, not from where
            // it was aimed.
            position = landed;
        }
    }
}

TEST_F(PlayerViewTest, AltF4AndCtrlQAskToExitAsConfigured)
{
    MakeView();
    // With the flag off, Alt+F4 is still handled, as the trace line shows, but no exit request is
    // raised.
    Settings->CloseApplicationOnAltF4 = false;
    QTest::keyClick(View.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(ExitRequests, 0);
    // The trace text must match the player's trace line character for character.
    EXPECT_NE(Trace().find("[TPlayerView.FormShortCut] VK_F4 shortcur handled"), std::string::npos);
    Settings->CloseApplicationOnAltF4 = true;
    QTest::keyClick(View.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(ExitRequests, 1);
    QTest::keyClick(View.get(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q also asks to exit, bringing the count to 2.
    EXPECT_EQ(ExitRequests, 2);
}

TEST_F(PlayerViewTest, RemoteActionsClickOnlyEnabledItems)
{
    MakeView();
    RecordControllerCommands();
    // MenuPlay gets a recorder too, so a remote play command would show up in Ran.
    View->SetCommandHandler(MenuPlay, [this] { Ran.push_back(MenuPlay); });

    DispatchRemoteAction(View.get(), 6);      // full screen without video: disabled
    DispatchRemoteAction(View.get(), 1140);   // bookmark 10 is empty
    DispatchRemoteAction(View.get(), 1);      // nothing to play
    DispatchRemoteAction(View.get(), 22);     // a submenu, not a command
    DispatchRemoteAction(View.get(), 99999);  // unknown
    DispatchRemoteAction(nullptr, 4);
    // None of the six dispatches ran a command, including the one with a null view.
    EXPECT_TRUE(Ran.empty());

    DispatchRemoteAction(View.get(), 4);
    TBookmarkData mark;
    mark.Films = "/films/a.avi\r\n";
    ASSERT_TRUE(Settings->SaveBookmark(9, mark));
    // The same remote action that did nothing before runs once the slot it loads has been saved.
    DispatchRemoteAction(View.get(), 1140);
    // The recorded ids are the remote numbers themselves, in dispatch order.
    EXPECT_EQ(Ran, (std::vector<int>{4, 1140}));

    // Id 0 toggles play and pause though no menu item carries it.
    ASSERT_TRUE(View->Frame()->Open(Clips().VideoAvi, false));
    // The frame is open but not playing, so the first toggle plays and the second pauses.
    DispatchRemoteAction(View.get(), PlayPauseActionId);
    EXPECT_EQ(View->Frame()->State(), stPlaying);
    DispatchRemoteAction(View.get(), PlayPauseActionId);
    EXPECT_EQ(View->Frame()->State(), stPaused);
}

TEST_F(PlayerViewTest, CaptionsFollowTheLanguage)
{
    MakeView();
    EXPECT_EQ(View->MenuItem(MenuPlay)->text().toStdString(), "&Play");
    // The first load slot is empty, so its caption carries the untitled text after its "&1"
    // accelerator.
    EXPECT_EQ(View->MenuItem(SubMenuLadujUstawienie1)->text().toStdString(), " &1 Untitled");
    ASSERT_EQ(View->LanguageItems().size(), 2u);
    EXPECT_TRUE(View->MenuItem(MenuLanguage)->isVisible());

    TBookmarkData mark;
    mark.Films = "/films/holiday.avi\r\n";
    ASSERT_TRUE(Settings->SaveBookmark(2, mark));
    View->UpdateBookmarkCaptions();
    std::string title = Settings->GetBookmarkTitle(2);
    ASSERT_FALSE(title.empty());
    // The slot index is zero-based while the caption counts from 1, so slot 2 shows as "&3"
    // followed by the bookmark's title.
    EXPECT_EQ(View->MenuItem(SaveBookmarkAction(2))->text().toStdString(), " &3 - " + title);

    std::string clicked;
    QObject::connect(View.get(), &TPlayerView::LanguageChosen, [&](const std::string& name) { clicked = name; });
    View->LanguageItems()[1]->trigger();
    // Triggering the second language item reports "Polski" through LanguageChosen.
    EXPECT_EQ(clicked, "Polski");

    Language().SetLanguage("Polski");
    Settings->Language = "Polski";
    // The language is switched in the same three steps the test takes: the global language, the
    // setting, then ApplyLanguage.
    View->ApplyLanguage();
    View->UpdateMenuState();
    for (int id : {MenuPlay, MenuMedia, MenuNapisy, MenuAbout, MenuDVDMenuTitleMenu})
        EXPECT_EQ(View->MenuItem(id)->text().toStdString(), GetText(id)) << id;
    // The Polish texts must differ from the built-in ones. Otherwise the equality above would pass
    // even if the language file were never read.
    for (int id : {MenuPlay, MenuNapisy, MenuAbout})
        EXPECT_NE(GetText(id), FindBuiltInText(id)) << id;
    EXPECT_EQ(View->MenuItem(SubMenuLadujUstawienie1)->text().toStdString(), " &1 " + GetText(130));
    EXPECT_TRUE(View->LanguageItems()[1]->isChecked());
    EXPECT_FALSE(View->LanguageItems()[0]->isChecked());
    Language().SetLanguage("English");
}

TEST_F(PlayerViewTest, DropsReachTheControllerAfterTheDropTimer)
{
    MakeView();
    View->show();
    std::vector<std::vector<std::string>> drops;
    QObject::connect(View.get(), &TPlayerView::FilesDropped,
                     [&](const std::vector<std::string>& files) { drops.push_back(files); });
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        // setUrls produces the text/uri-list data a file manager sends.
        data.setUrls(urls);  // text/uri-list, as file managers send it
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.get(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.get(), &event);
    };
    // The space in "a b.avi" checks that a local file URL is turned back into the plain path.
    std::string a = Folder.Write("a b.avi", "x"), b = Folder.Write("b.mp3", "x");
    drop({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl("http://example.com/c.avi"),
          QUrl::fromLocalFile(QString::fromStdString(b))});
    drop({QUrl::fromLocalFile("/elsewhere/late.avi")});  // still pending: discarded
    // Nothing arrives until the drop timer fires, even though both drops were sent already.
    EXPECT_TRUE(drops.empty());
    ASSERT_TRUE(ProcessUntil([&] { return !drops.empty(); }, 2000));
    // Only the local files of the first drop arrive, in their order; the http URL is left out.
    EXPECT_EQ(drops, (std::vector<std::vector<std::string>>{{a, b}}));
    EXPECT_NE(Trace().find("[TPlayerView.WMDropFiles] FileName nr 0: " + a), std::string::npos);

    drop({QUrl::fromLocalFile("/elsewhere/next.avi")});
    ASSERT_TRUE(ProcessUntil([&] { return drops.size() == 2; }, 2000));
    EXPECT_EQ(drops[1], std::vector<std::string>{"/elsewhere/next.avi"});
    drop({QUrl("http://example.com/only-remote.avi")});
    ProcessFor(300);
    // A drop holding only a remote URL gives no FilesDropped at all, not an empty list.
    EXPECT_EQ(drops.size(), 2u);
}

TEST_F(PlayerViewTest, ClickWaitsForADoubleClick)
{
    MakeView();
    View->show();
    ASSERT_TRUE(View->Frame()->Open(Clips().VideoAvi, false));
    ASSERT_TRUE(View->Frame()->isVisible());
    int clicks = 0, doubleClicks = 0;
    QObject::connect(View.get(), &TPlayerView::VideoClicked, [&] { ++clicks; });
    QObject::connect(View.get(), &TPlayerView::VideoDoubleClicked, [&] { ++doubleClicks; });
    QPoint centre = View->Frame()->rect().center();

    QTest::mouseClick(View->Frame(), Qt::LeftButton, {}, centre);
    // A single click is held back until the click timer runs out, so nothing is reported yet.
    EXPECT_EQ(clicks, 0);  // not before the click timer
    ASSERT_TRUE(ProcessUntil([&] { return clicks == 1; }, 1000));

    QTest::mouseDClick(View->Frame(), Qt::LeftButton, {}, centre);
    ProcessFor(300);
    EXPECT_EQ(doubleClicks, 1);
    // The double click counts once, and the single click count stays at 1: its first click was not
    // reported as a click of its own.
    EXPECT_EQ(clicks, 1);
}

TEST_F(PlayerViewTest, FullScreenAndPlacement)
{
    // With the layout marked as set, the view must open exactly at the stored place and size.
    Settings->WindowLayoutUnset = false;
    Settings->PlayerViewPositionX = 40;
    Settings->PlayerViewPositionY = 30;
    Settings->PlayerViewWidth = 320;
    Settings->PlayerViewHeight = 200;
    MakeView();
    View->show();
    const QRect normal = View->geometry();
    EXPECT_EQ(normal, QRect(40, 30, 320, 200));

    // Opening fits the picture, which ends the frame's own alignment: the window keeps it filled.
    Settings->SubtitleTransparent = false;
    ASSERT_TRUE(View->Frame()->Open(Clips().VideoAvi, false));
    View->resize(360, 240);
    QCoreApplication::processEvents();
    // After a resize the frame fills the whole client area of the window.
    EXPECT_EQ(View->Frame()->geometry(), View->rect());
    View->setGeometry(normal);

    std::vector<bool> changes;
    QObject::connect(View.get(), &TPlayerView::FullScreenChanged, [&](bool on) { changes.push_back(on); });
    View->SwitchFullScreen(true);
    EXPECT_TRUE(View->FullScreen());
    // The geometry before full screen is kept so that leaving full screen can restore it.
    EXPECT_EQ(View->NormalGeometry(), normal);
    EXPECT_EQ(View->geometry(), View->screen()->geometry());
    QTest::keyClick(View.get(), Qt::Key_Escape);
    EXPECT_FALSE(View->FullScreen());
    EXPECT_EQ(View->geometry(), normal);
    // One signal is sent for each change: on when entering, off when leaving.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    Settings->WindowLayoutUnset = true;
    TPlayerView fresh(Settings.get(), false);
    QSize screen = fresh.screen()->size();
    // With the layout unset, the window is half the screen wide and a third of it high, placed at
    // a quarter of that size. On a 1024x768 screen that is 512x256 at (128, 64).
    EXPECT_EQ(fresh.geometry(), QRect(screen.width() / 2 / 4, screen.height() / 3 / 4, screen.width() / 2,
                                      screen.height() / 3));
}

TEST_F(PlayerViewTest, DraggingTheLogoMovesTheWindow)
{
    MakeView();
    View->setGeometry(40, 30, 320, 200);
    View->show();
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // The local point is the global point minus the window position, as a real event on this
        // window would carry it.
        QMouseEvent event(type, QPointF(global - View->pos()), QPointF(global), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(View.get(), &event);
    };
    mouse(QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {70, 55}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {75, 65}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {75, 65}, Qt::NoButton);
    // The press at (50, 40) and the release at (75, 65) move the pointer by (25, 25), so the
    // window moves from (40, 30) to (65, 55).
    EXPECT_EQ(View->pos(), QPoint(65, 55));
    mouse(QEvent::MouseMove, {90, 90}, Qt::NoButton);  // released: no drag
    EXPECT_EQ(View->pos(), QPoint(65, 55));
}

TEST_F(PlayerViewTest, ScreenSaverIsHeldOnlyWhilePlaying)
{
    MakeView();
    ASSERT_TRUE(View->Frame()->Open(Clips().VideoAvi, false));
    // An opened film that is not playing holds nothing.
    EXPECT_FALSE(View->ScreenSaverInhibited());
    View->Frame()->Play();
    EXPECT_TRUE(View->ScreenSaverInhibited());
    View->Frame()->Pause();
    EXPECT_FALSE(View->ScreenSaverInhibited());

    Settings->EnableScreenSaver = true;
    View->Frame()->Play();
    // With EnableScreenSaver on, playing no longer holds the screen saver off.
    EXPECT_FALSE(View->ScreenSaverInhibited());
}

}  // namespace
