// The controller's Preferences command under Qt offscreen: the menu opens the real modal
// dialog, OK applies at once (subtitle mode and place, language), Cancel
// keeps everything.
#include "Player/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Settings/Window/SettingsWindow.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

class PreferencesFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp("player_preferences_tests");
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        Player = &CreateQorvaPlayer({}, Folder / "QorvaPlayer.ini");
        View = std::make_unique<TPlayerView>(Player->Settings.get(), false);
        Player->Initialize(View.get());
    }
    void TearDown() override
    {
        FreeQorvaPlayer();
        View.reset();
        SetLanguage("English");
    }

    // Opens Preferences from the menu; edit runs on the shown modal dialog, which then
    // closes with the button press of edit's choice.
    void OpenPreferences(const std::function<QPushButton*(TSettingsForm&)>& edit)
    {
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
    ASSERT_TRUE(Player->TransparentMode());
    OpenPreferences([](TSettingsForm& form) {
        form.seYPosition->setValue(40);
        form.cbLanguage->setCurrentText("Polski");
        form.cbSubtitleType->setCurrentIndex(1);
        return form.bbCancel;
    });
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
    EXPECT_FALSE(Player->TransparentMode()) << "flat captions from now on";
    EXPECT_EQ(Player->Settings->Language, "Polski");
    EXPECT_EQ(View->MenuItem(PlayerMenu::MenuPreferences)->text().toStdString(), "Preferencje");
}

} // namespace
