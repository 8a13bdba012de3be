// The skins dialog with the real panel: the list and its first row, instant re-skinning and
// the settings it stores, and Edit with and without a skin editor registered.
#include "Player/Window/PlayerControlWindow.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/SkinWindow.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder, which holds both the settings file and the registry
// folder.
class SkinWindow : public testing::Test {
protected:
    // Runs after all members are built, so Folder already exists here; the overwrite flag 1
    // replaces any value an earlier test left in the environment.
    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }
    // The comma expression calls TestApp() only for its side effect; members are built in
    // declaration order, so this runs before Folder and Settings are built.
    bool AppReady = (TestApp(), true);
    TempFolder Folder;
    TSettings Settings{Folder / "QorvaPlayer.ini"};
};

} // namespace

TEST_F(SkinWindow, WithoutSkinsOnlyTheBaseSkinIsListedAndEditAsksForTheEditor)
{
    // The "no-skins" folder is never created, so the base skin is the only entry the dialog can
    // list.
    TPlayerControl panel(nullptr, {Folder / "no-skins"});
    panel.LoadSkin("");
    TSkinForm dialog(nullptr, &panel.SkinManager(), &Settings);
    ASSERT_EQ(dialog.SkinList()->count(), 1);
    EXPECT_EQ(dialog.SkinList()->item(0)->text(), "<<Base Skin>>");
    EXPECT_EQ(dialog.SkinList()->currentRow(), 0);
    EXPECT_TRUE(dialog.SkinInfoText().startsWith("<<Base Skin>>\nQorva Player developers"));
    EXPECT_TRUE(dialog.EditEnabled());

    std::string asked;
    std::string opened;
    // Replacing the question keeps a modal box from blocking the test; returning true accepts the
    // offer, which the test shows leads to OpenWebSite being called.
    dialog.AskQuestion = [&](const std::string& text, const std::string& caption) {
        asked = caption + ": " + text;
        return true;
    };
    dialog.OpenWebSite = [&](const std::string& address) { opened = address; };
    dialog.Edit();
    // rfind with position 0 only matches at the start, so this checks that the caption comes
    // first, followed by ": ".
    EXPECT_EQ(asked.rfind("Caution: Stardock SkinStudio is not installed", 0), 0u) << asked;
    EXPECT_NE(asked.find("Do You want to download Stardock SkinStudio now?"), std::string::npos);
    EXPECT_EQ(opened, SkinEditorWebSite);
}

TEST_F(SkinWindow, SelectingARowReskinsThePanelAndStoresTheChoice)
{
    TPlayerControl panel(nullptr, {ExecutableFolder() + "Skins"});
    panel.LoadSkin("");
    TSkinForm dialog(nullptr, &panel.SkinManager(), &Settings);
    // An exact match must find one row; otherwise indexing daylight[0] below would be invalid.
    QList<QListWidgetItem*> daylight = dialog.SkinList()->findItems("Daylight", Qt::MatchExactly);
    ASSERT_EQ(daylight.size(), 1);
    dialog.SkinList()->setCurrentItem(daylight[0]);
    // The panel takes the size of the chosen skin: 412 x 86 here, and 240 x 179 for the base skin
    // below.
    EXPECT_EQ(panel.size(), QSize(412, 86));
    EXPECT_EQ(Settings.SkinName(), "Daylight");
    EXPECT_EQ(Settings.SkinFileName(), ExecutableFolder() + "Skins/Daylight/Skin.qps");
    EXPECT_TRUE(dialog.SkinInfoText().startsWith("Daylight\nQorva Player developers"));

    dialog.SkinList()->setCurrentRow(0);  // back to the base skin: nothing stored
    EXPECT_EQ(panel.size(), QSize(240, 179));
    EXPECT_EQ(Settings.SkinName(), "");
    EXPECT_EQ(Settings.SkinFileName(), "");

    // A registered editor starts on the base skin without a file, and the dialog closes.
    std::string marker = Folder / "editor-ran";
    // The script writes its argument count ($#) to the marker, so reading back "0" proves the
    // editor was started with no file.
    std::string editor = Folder.Write("editor.sh", "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    // The file must be executable, or the editor cannot be started.
    chmod(editor.c_str(), 0755);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Stardock\\Object Desktop\\SkinStudio", true));
    registry.WriteString("Path", editor);
    // Shown first, so that isVisible() being false afterwards proves that Edit closed the dialog.
    dialog.show();
    dialog.Edit();
    // The shell creates the file before it writes the line: wait for the line.
    std::string arguments;
    EXPECT_TRUE(ProcessUntil([&] {
        std::ifstream in(marker);
        // in >> std::ws skips leading whitespace; an empty line keeps the wait going.
        return std::getline(in >> std::ws, arguments) && !arguments.empty();
    }));
    EXPECT_EQ(arguments, "0");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SkinWindow, PanelKeepsInsideTheScreenAndMovesByItsBackground)
{
    TPlayerControl panel(nullptr, {Folder / "no-skins"});
    panel.LoadSkin("");
    panel.show();
    QRect screen = panel.screen()->geometry();
    // Clamped so the panel sits flush with the edges: for a 1920 x 1080 screen, x = 1920 - 240 =
    // 1680 and y = 1080 - 179 = 901.
    panel.PlaceOnScreen(false, screen.width() + 500, screen.height() + 500);
    EXPECT_EQ(panel.pos(), QPoint(screen.width() - 240, screen.height() - 179));  // flush with the edges
    panel.PlaceOnScreen(true, 0, 0);  // first start
    // Integer arithmetic: on 1920 x 1080, x = 480 - 120 = 360 and y = 540 - 59 = 481.
    EXPECT_EQ(panel.pos(), QPoint(screen.width() / 4 - 120, screen.height() / 2 - 179 / 3));

    QPoint start = panel.pos();
    QPoint grip(120, 3);  // the grip above the display: background, no control
    ASSERT_EQ(panel.childAt(grip), nullptr);
    QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
    // The move event is built by hand so that its buttons carry LeftButton, which makes it part of
    // the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), panel.mapToGlobal(QPointF(grip + QPoint(30, 20))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&panel, &move);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, grip + QPoint(30, 20));
    // The panel moves by exactly the mouse's offset of (30, 20).
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));
    EXPECT_EQ(panel.rbPlay->toolTip(), "Play");
    EXPECT_EQ(panel.rbZoomOneToOne->toolTip(), "Zooming / Scale 1:1");
}
