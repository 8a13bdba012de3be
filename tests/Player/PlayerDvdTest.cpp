// DVD player mode with the real controller, main window, frame and disc pipeline under Qt
// offscreen, on the tiny disc the tests make: the menu takes the mouse and the keys, the DVD
// submenus follow the disc, and discs that cannot play end in a message and an empty player.
#include "Platform/Media/DvdDisc.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "support/QtTestApp.h"
#include "support/TestDisc.h"

#include <QAction>
#include <QMenu>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using namespace PlayerMenu;

class PlayerDvdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp("player_dvd_tests");
        ASSERT_TRUE(Disc().Made) << "dvdauthor, spumux or genisoimage could not make the disc";
    }

    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }
    void TearDown() override
    {
        FreeQorvaPlayer();
        View.reset();
    }

    TQorvaPlayer& Start(const std::string& disc)
    {
        TQorvaPlayer& player = CreateQorvaPlayer({"/startmode=dvd", disc}, Folder / "QorvaPlayer.ini");
        player.MessageBox = [this](const std::string& text, const std::string&, TMessageKind) {
            Messages.push_back(text);
            return false;
        };
        View = std::make_unique<TPlayerView>(player.Settings.get(), player.IsDvdMode());
        View->resize(352, 288);
        View->show();
        player.Initialize(View.get());
        return player;
    }

    TDShowPlayerFrame& Frame() { return *View->Frame(); }

    std::vector<std::string> Captions(int submenu)
    {
        // The subtitle submenu's first three items (turn on/off, default, separator) are fixed.
        auto items = View->MenuItem(submenu)->menu()->actions();
        std::vector<std::string> captions;
        for (int i = submenu == MenuDVDSubtitle ? 3 : 0; i < items.size(); ++i)
            captions.push_back(items[i]->text().toStdString());
        return captions;
    }

    QAction* Item(int submenu, const std::string& caption)
    {
        for (QAction* item : View->MenuItem(submenu)->menu()->actions())
            if (item->text().toStdString() == caption)
                return item;
        return nullptr;
    }

    // Frame coordinates of a point of the disc's 352 x 288 picture.
    QPoint OnPicture(int x, int y)
    {
        TVideoRect r = Frame().VideoRect();
        return {r.Left + x * r.Width / 352, r.Top + y * r.Height / 288};
    }

    void Mouse(QEvent::Type type, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), Frame().mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &event);
    }

    // The colour at the middle of the subpicture bar of the picture on screen.
    char Bar()
    {
        QImage shot = Frame().grab().toImage();
        QPoint at = OnPicture(176, 252);
        QRgb pixel = shot.pixel(at);
        if (qRed(pixel) > 150 && qGreen(pixel) < 100)
            return 'r';
        if (qGreen(pixel) > 150 && qRed(pixel) < 100)
            return 'g';
        return '-';
    }

    TempFolder Folder;
    std::unique_ptr<TPlayerView> View;
    std::vector<std::string> Messages;
};

TEST_F(PlayerDvdTest, MenuClickStartsTheTitleAndTheSubmenusFollowTheDisc)
{
    Start(Disc().Root);
    // Before the first title the chapter, title and angle submenus are empty and disabled.
    View->UpdateMenuState();
    EXPECT_TRUE(View->MenuItem(MenuDVD)->isVisible());
    EXPECT_TRUE(Captions(MenuDVDChapter).empty());
    EXPECT_FALSE(View->MenuItem(MenuDVDChapter)->isEnabled());
    EXPECT_FALSE(View->MenuItem(MenuDVDTitle)->isEnabled());
    EXPECT_FALSE(View->MenuItem(MenuDVDAngle)->isEnabled());

    ASSERT_TRUE(ProcessUntil([&] { return Frame().DVDMenuShown(); }, 10000)) << (Messages.empty() ? "" : Messages[0]);
    ProcessFor(300);
    Mouse(QEvent::MouseMove, OnPicture(100, 210));
    ASSERT_TRUE(ProcessUntil([&] { return Frame().cursor().shape() == Qt::PointingHandCursor; }, 3000));
    Mouse(QEvent::MouseButtonPress, OnPicture(100, 210));
    Mouse(QEvent::MouseButtonRelease, OnPicture(100, 210));
    ASSERT_TRUE(ProcessUntil([&] { return Frame().DVDTitleId() == 1; }, 5000));
    EXPECT_TRUE(Frame().IsPlaying());

    View->UpdateMenuState();
    EXPECT_EQ(Captions(MenuDVDChapter), (std::vector<std::string>{"Chapter 01", "Chapter 02", "Chapter 03", "Chapter 04"}));
    EXPECT_EQ(Captions(MenuDVDTitle), (std::vector<std::string>{"Title 01", "Title 02"}));
    EXPECT_EQ(Captions(MenuDVDAngle), (std::vector<std::string>{"Angle 01"}));
    EXPECT_EQ(Captions(MenuDVDSound), (std::vector<std::string>{"Polish", "English"}));
    // The subtitle submenu keeps its first three items, then one per language.
    ASSERT_TRUE(ProcessUntil([&] { return Captions(MenuDVDSubtitle).size() >= 2; }, 3000));
    EXPECT_EQ(View->MenuItem(MenuDVDSubtitle)->menu()->actions().size(), 5);
    EXPECT_EQ(Captions(MenuDVDSubtitle), (std::vector<std::string>{"Polish", "English"}));
    EXPECT_TRUE(View->MenuItem(MenuDVDChapter)->isEnabled());
    EXPECT_TRUE(View->MenuItem(MenuNextChapter)->isEnabled());
    EXPECT_EQ(Frame().FrameRate(), 25);
    EXPECT_TRUE(Item(MenuDVDChapter, "Chapter 01")->isChecked());
    EXPECT_EQ(View->MenuItem(MenuDVDSubtitleTurnOnOff)->text().toStdString(), "Turn On");

    // English subpictures: the bar turns green, the lamp lights, the item is checked.
    Item(MenuDVDSubtitle, "English")->trigger();
    EXPECT_TRUE(ProcessUntil([&] { return Bar() == 'g'; }, 3000)) << Bar();
    EXPECT_EQ(Frame().DVDSubtitleId(), DvdLanguageId("en"));
    View->UpdateMenuState();
    EXPECT_TRUE(Item(MenuDVDSubtitle, "English")->isChecked());
    EXPECT_EQ(View->MenuItem(MenuDVDSubtitleTurnOnOff)->text().toStdString(), "Turn Off");
    View->MenuItem(MenuDVDSubtitleTurnOnOff)->trigger();
    EXPECT_TRUE(ProcessUntil([&] { return Bar() == '-'; }, 3000));
    EXPECT_EQ(Frame().DVDSubtitleId(), -1);

    // Chapter 3 starts 4 s into the title.
    Item(MenuDVDChapter, "Chapter 03")->trigger();
    EXPECT_TRUE(ProcessUntil([&] { return Frame().DVDChapterId() == 3; }, 3000));
    EXPECT_TRUE(ProcessUntil([&] { return Frame().FilePosition() > 3.5; }, 2000)) << Frame().FilePosition();

    Item(MenuDVDSound, "English")->trigger();
    EXPECT_EQ(Frame().CurrentAudioStream(), 1);
    View->UpdateMenuState();
    EXPECT_TRUE(Item(MenuDVDSound, "English")->isChecked());
    double before = Frame().FilePosition();
    EXPECT_TRUE(ProcessUntil([&] { return Frame().FilePosition() > before + 0.5; }, 2000));
    // Playing on from chapter 3 reaches chapter 4 at 6 s, with the menu's check following.
    EXPECT_TRUE(ProcessUntil([&] { return Frame().DVDChapterId() == 4; }, 4000)) << Frame().FilePosition();
    View->UpdateMenuState();
    EXPECT_TRUE(Item(MenuDVDChapter, "Chapter 04")->isChecked());

    // A seek inside the title goes there (it once did nothing and the slider snapped back).
    EXPECT_TRUE(Frame().Seek(false, 1.0));
    EXPECT_TRUE(ProcessUntil([&] { return Frame().FilePosition() < 2.0 && Frame().DVDChapterId() == 1; }, 3000))
        << Frame().FilePosition();
    Frame().SetFilePositionFast(5.0);
    EXPECT_TRUE(ProcessUntil([&] { return Frame().DVDChapterId() == 3; }, 3000)) << Frame().FilePosition();

    EXPECT_TRUE(Messages.empty());
}

TEST_F(PlayerDvdTest, ArrowKeysAndEnterChooseAMenuButton)
{
    Start(Disc().Iso);
    ASSERT_TRUE(ProcessUntil([&] { return Frame().DVDMenuShown(); }, 10000));
    ProcessFor(300);
    for (int key : {int(Qt::Key_Right), int(Qt::Key_Return)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_TRUE(View->HandleKey(&press));
    }
    EXPECT_TRUE(ProcessUntil([&] { return Frame().DVDTitleId() == 2; }, 5000));
    // Outside a menu the keys keep their usual meaning.
    EXPECT_FALSE(Frame().DVDNavigateKey(Qt::Key_Right));
    // Title 2 ends the disc: the player is empty again, with nothing reported wrong.
    EXPECT_TRUE(ProcessUntil([&] { return !Frame().IsLoaded(); }, 10000));
    EXPECT_EQ(Frame().RenderProblem(), rpNone);
    EXPECT_TRUE(Messages.empty());
}

// Quitting at a disc menu once froze the player for 22 s: it waited for a pause the menu's
// still picture never reaches. In a menu and in a title alike, quitting takes no wait.
TEST_F(PlayerDvdTest, QuittingTakesNoWaitAtAMenuOrInATitle)
{
    for (bool inTitle : {false, true}) {
        SCOPED_TRACE(inTitle ? "in a title" : "at the menu");
        TQorvaPlayer& player = Start(Disc().Root);
        ASSERT_TRUE(ProcessUntil([&] { return Frame().DVDMenuShown(); }, 10000));
        ProcessFor(300);
        if (inTitle) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            View->HandleKey(&enter);
            ASSERT_TRUE(ProcessUntil([&] { return Frame().DVDTitleId() == 1 && Frame().FilePosition() > 0.5; }, 5000));
        }
        QElapsedTimer clock;
        clock.start();
        player.ExitPlayer();
        // A bound far below the old freeze that a loaded test machine still keeps.
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_FALSE(Frame().IsLoaded());
        FreeQorvaPlayer();
        View.reset();
    }
}

TEST_F(PlayerDvdTest, DiscsThatCannotPlayEndInAMessageAndAnEmptyPlayer)
{
    const struct {
        const char* Name;
        std::string Path;
        const char* Says;
    } cases[] = {
        {"folder of files", Disc().NotADisc, "not a DVD-Video disc"},
        {"truncated image", Disc().TruncatedIso, "the disc image is damaged or incomplete"},
        {"damaged title set", Disc().DamagedIfo, "title set 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        Start(c.Path);
        EXPECT_TRUE(ProcessUntil([&] { return !Messages.empty(); }, 10000));
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(c.Says), std::string::npos) << Messages[0];
        EXPECT_FALSE(Frame().IsLoaded());
        EXPECT_EQ(Frame().DVDNumberOfTitles(), 0);
        FreeQorvaPlayer();
        View.reset();
    }
}

} // namespace
