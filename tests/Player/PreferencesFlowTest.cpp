// The controller's Preferences command under Qt offscreen: the menu opens the real modal
// dialog, OK applies at once (subtitle mode and place, language), Cancel
// keeps everything.
#include "Platform/Desktop/DesktopMimeTypes.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Settings/Window/SettingsWindow.h"
#include "Subtitles/CaptionPlacement.h"
#include "Subtitles/TextCaptionList.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ThrowAwayDesktop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>

namespace {

class PreferencesFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp("player_preferences_tests");
        UseThrowAwayDesktop(Folder);
        // The AVI default is given to another entry before the player starts, so the registration
        // test can check that starting takes nothing and that clearing the selection brings this
        // default back.
        Folder.Write("config/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=other.desktop\n");
        // The player starts with no arguments and keeps its settings in the temporary folder, so
        // each test begins from defaults.
        Player = &CreateQorvaPlayer({}, Folder / "QorvaPlayer.ini");
        InstallFileAssociations(Player->Settings->Associations);
        View = std::make_unique<TPlayerView>(Player->Settings.get(), false);
        Player->Initialize(View.get());
    }
    void TearDown() override
    {
        // The player was handed View.get() in Initialize, so it is freed while the view still
        // exists. The language is then reset through a free function, because a switch to Polish
        // would otherwise carry over into later tests.
        FreeQorvaPlayer();
        View.reset();
        SetLanguage("English");
    }

    // Opens Preferences from the menu; edit runs on the shown modal dialog, which then
    // closes with the button press of edit's choice.
    void OpenPreferences(const std::function<QPushButton*(TSettingsForm&)>& edit)
    {
        // Triggering the menu item blocks until the dialog closes, so this timer fires inside the
        // dialog's own modal loop. The 100 ms delay gives the dialog time to show first. Then seen
        // proves the edit actually ran before the dialog closed.
        bool seen = false;
        QTimer::singleShot(100, [&] {
            auto* form = dynamic_cast<TSettingsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "the Preferences dialog is shown modally";
            seen = true;
            edit(*form)->click();
        });
        View->MenuItem(PlayerMenu::MenuPreferences)->trigger();
        EXPECT_TRUE(seen);
    }

    TempFolder Folder;
    TQorvaPlayer* Player = nullptr;
    std::unique_ptr<TPlayerView> View;
};

TEST_F(PreferencesFlowTest, OKAppliesAtOnceAndCancelKeepsEverything)
{
    // Transparent captions are the default here, so the later switch to flat captions by the
    // subtitle type box is visible.
    ASSERT_TRUE(Player->TransparentMode());
    OpenPreferences([](TSettingsForm& form) {
        form.seYPosition->setValue(40);
        form.cbLanguage->setCurrentText("Polski");
        form.cbSubtitleType->setCurrentIndex(1);
        return form.bbCancel;
    });
    // After Cancel, the vertical position is still its default of 100, the language is unchanged
    // and the mode stays transparent.
    EXPECT_EQ(Player->Settings->SubtitleYPosition(), 100);
    EXPECT_EQ(Player->Settings->Language, "English");
    EXPECT_TRUE(Player->TransparentMode());

    OpenPreferences([](TSettingsForm& form) {
        form.seYPosition->setValue(40);
        form.cbLanguage->setCurrentText("Polski");
        form.cbSubtitleType->setCurrentIndex(1);
        return form.bbOK;
    });
    EXPECT_EQ(Player->Settings->SubtitleYPosition(), 40);
    // Subtitle type index 1 selects flat captions in the frame's label, so OK turns transparent
    // mode off at once.
    EXPECT_FALSE(Player->TransparentMode()) << "flat captions from now on";
    EXPECT_EQ(Player->Settings->Language, "Polski");
    // The existing menu item now reads in Polish, so OK retranslated the live menus rather than
    // only storing the language.
    EXPECT_EQ(View->MenuItem(PlayerMenu::MenuPreferences)->text().toStdString(), "Preferencje");
}

// The Size box counts as a size chosen in the font dialog: typed, it is applied with OK.
TEST_F(PreferencesFlowTest, TheTypedFontSizeIsApplied)
{
    OpenPreferences([](TSettingsForm& form) {
        form.edFontSize->setText("40");
        return form.bbOK;
    });
    EXPECT_EQ(Player->Settings->SubtitleTextFontSize, 40);
    EXPECT_EQ(Player->SubtitleFont.Size, 40);
    // The caption list gets the size scaled by CaptionFontSize from 40 and the view's height, not
    // the raw 40 stored in the settings.
    EXPECT_EQ(Player->CaptionList->GetFont().Size, CaptionFontSize(40, View->height(), true));
    OpenPreferences([](TSettingsForm& form) {
        form.edFontSize->setText("30");
        return form.bbCancel;
    });
    EXPECT_EQ(Player->Settings->SubtitleTextFontSize, 40);
}

std::string DefaultOf(const std::string& type)
{
    // Only the first line of xdg-mime's output is kept, which gives an empty string when the type
    // has no default.
    std::string text = CommandOutput("xdg-mime query default " + type + " 2>/dev/null");
    return text.substr(0, text.find('\n'));
}

void SelectOnly(TSettingsForm& form, std::initializer_list<const char*> extensions)
{
    // The selection is cleared first, so exactly the listed extensions end up selected; each name
    // must match an item's text exactly.
    form.bbSelectNone->click();
    for (const char* extension : extensions)
        form.lbExtensions->findItems(extension, Qt::MatchExactly).front()->setSelected(true);
}

TEST_F(PreferencesFlowTest, RegisterNowAndOKGiveTheFilmTypesToThePlayerAndBack)
{
    // Starting only renews what is already the player's: it takes no type by itself.
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop");
    // The player has only been started and nothing was asked of it, so Matroska still has no
    // default and the registration menu item stays unchecked.
    EXPECT_EQ(DefaultOf("video/x-matroska"), "");
    EXPECT_FALSE(View->MenuItem(PlayerMenu::MenuOptionsRegisterExtentions)->isChecked());

    OpenPreferences([](TSettingsForm& form) {
        EXPECT_FALSE(form.lbExtensions->findItems("AVI", Qt::MatchExactly).front()->isSelected());
        SelectOnly(form, {"AVI", "MKV"});
        form.bbRegisterNow->click();
        EXPECT_EQ(DefaultOf("video/x-msvideo"), "qorvaplayer.desktop") << "asked for, it is taken";
        EXPECT_EQ(DefaultOf("video/x-matroska"), "qorvaplayer.desktop");
        EXPECT_NE(DefaultOf("video/quicktime"), "qorvaplayer.desktop") << "MOV was let go";
        return form.bbOK;
    });
    // OK stores the selection as a comma-separated list, AVI then MKV.
    EXPECT_EQ(Player->Settings->FileExtentionsToRegister, "AVI,MKV");
    EXPECT_TRUE(View->MenuItem(PlayerMenu::MenuOptionsRegisterExtentions)->isChecked());

    // Someone else takes MKV films: the check mark goes at the next registration check...
    Folder.Write("config/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=qorvaplayer.desktop;\n"
                                         "video/x-matroska=other.desktop\n");
    // The registration check reads the current associations, so it fails as soon as another entry
    // owns MKV.
    EXPECT_FALSE(Player->Settings->IsExtensionRegistered("AVI,MKV"));
    // ...and the menu command takes them back.
    View->MenuItem(PlayerMenu::MenuOptionsRegisterExtentions)->trigger();
    EXPECT_EQ(DefaultOf("video/x-matroska"), "qorvaplayer.desktop");
    EXPECT_TRUE(View->MenuItem(PlayerMenu::MenuOptionsRegisterExtentions)->isChecked());

    OpenPreferences([](TSettingsForm& form) {
        form.bbSelectNone->click();
        return form.bbOK;
    });
    EXPECT_EQ(Player->Settings->FileExtentionsToRegister, "");
    EXPECT_EQ(DefaultOf("video/x-msvideo"), "other.desktop") << "the previous default is back";
    // With no extension wanted, there is nothing left to register, so the menu item counts as
    // registered and stays checked.
    EXPECT_TRUE(View->MenuItem(PlayerMenu::MenuOptionsRegisterExtentions)->isChecked()) << "nothing wanted";
}

} // namespace
