// The Preferences dialog under Qt offscreen: every control maps to its setting in both
// directions, the units and ranges, the enable rules, Default and Cancel.
#include "Settings/Window/SettingsWindow.h"

#include "Platform/Desktop/FileTypeIcons.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// Flattens SaveEntries into "Section/Key=Value" lines in save order, so two settings objects
// compare as plain vectors and a failure shows exactly which entries differ.
std::vector<std::string> Entries(const TSettings& settings)
{
    std::vector<std::string> lines;
    for (const auto& entry : settings.SaveEntries())
        lines.push_back(entry.Section + "/" + entry.Key + "=" + SettingValueText(entry.Value));
    return lines;
}

class SettingsFormTest : public ::testing::Test {
protected:
    // Creates the Qt test application before each test, since widgets cannot be built without one.
    void SetUp() override { TestApp(); }
    // The ini path inside the temp folder; nothing writes it here, so a TSettings built from it
    // starts with its defaults.
    std::string Ini() const { return Folder / "QorvaPlayer.ini"; }

    TempFolder Folder;
};

// Every mapped value moved off its default (and inside its range) survives Fill then OK.
TEST_F(SettingsFormTest, EveryControlCarriesItsSettingThroughFillAndOK)
{
    // Starts from defaults, and each assignment below moves one mapped value off its default, so a
    // control that failed to read or write its setting would leave a default and break the
    // comparison.
    TSettings edited(Ini());
    ASSERT_GE(edited.LanguageList.size(), 2u) << "the language file lists English and Polski";
    edited.SubtitleTransparent = false;
    edited.SetSubtitleFontBorder(2);
    edited.SetSubtitleYPosition(35);
    edited.SetSubtitleXPosition(65);
    edited.UseSubtitleIntelligence = false;
    edited.LoadSubtitles = false;
    edited.SubtitleWordWrap = true;
    edited.CalculateTextDuration = false;
    edited.MinTextDuration = 0.75;
    edited.DefaultTextDuration = 6.5;
    edited.SingleCharDuration = 0.055;
    edited.TextPauseDelay = 0.125;
    edited.AllowedTextConcat = false;
    edited.MaxTextLineCountForConcat = 5;
    edited.AllowedCharLengthForConcat = 120;
    edited.AllowedTextShift = false;
    edited.MaxTextShiftOffset = 2.35;
    edited.TurnOffCursorInFullScreenMode = false;
    edited.TurnOffCursorTime = 7;
    edited.RewindForwardFastStep = 45;
    edited.RewindForwardNormalStep = 9;
    edited.SkipMovieStepOnError = 11;
    edited.ExitOnMediaFinished = true;
    edited.ComputerTurnOffWaitTime = 99;
    edited.ChangeScreenModeInFullScreen = true;
    edited.SubtitleFPS = 29.97;
    edited.RegisterExtentionsOnPlayerStart = false;
    edited.DetectAC3AndSetWaveOut = true;
    edited.WinLIRCSupport = true;
    edited.AutoPlay = false;
    edited.AutoFullScreen = true;
    edited.SearchNetworkForSubtitles = false;
    edited.AutoLoadText = false;
    edited.EnableScreenSaver = true;
    edited.HideVideoWindowForAudioFile = true;
    edited.MinimizeToTray = false;
    edited.SearchNetworkForNewestVersion = false;
    edited.SearchNetworkInterval = 33;
    edited.TTSEnabled = false;
    edited.Language = edited.LanguageList[1];
    edited.SubtitleEditorExtention = 0;
    edited.FileExtentionsToRegister = "";  // nothing is registered without the routines
    // The last valid icon index, the upper edge of the icon slider's range.
    edited.RegisteredIconIndex = FileTypeIconCount - 1;

    TSettingsForm form(nullptr, Ini());
    // Fill puts the edited values into the controls and Apply writes them into a separate, freshly
    // loaded object, so equal entries prove each control maps its setting both ways.
    form.FillFromSettings(edited);
    TSettings fresh(Ini());
    form.ApplyToSettings(fresh);
    EXPECT_EQ(Entries(fresh), Entries(edited));

    // The units shown.
    EXPECT_EQ(form.seMinDuration->value(), 750);
    EXPECT_EQ(form.seCharDuration->value(), 55);
    EXPECT_EQ(form.seShiftOffset->value(), 2350);
    EXPECT_EQ(form.cbSubtitleType->currentText(), "Flat (min. CPU)");
    EXPECT_EQ(form.cbEditorFormat->currentText(), "MDVD - {Start}{End}Text");
    // The screen saver box shows the inverse of EnableScreenSaver.
    EXPECT_TRUE(form.chDisableScreenSaver->isChecked() == !edited.EnableScreenSaver);
}

TEST_F(SettingsFormTest, SpinBoxesClampAndRoundWhatTheyShow)
{
    TSettings settings(Ini());
    // Values outside a spin box's range or step are clamped or rounded when shown, and OK writes
    // back the shown value, not the stored one.
    settings.SingleCharDuration = 0.01;  // below the 30 ms minimum
    settings.MinTextDuration = 60;       // above the 5000 ms maximum
    settings.TurnOffCursorTime = 1.5;    // shown in whole seconds
    settings.SearchNetworkInterval = 365;
    settings.SetSubtitleFontBorder(7);   // clamped by the setter to 2
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    // 0.01 s is 10 ms, raised to the 30 ms minimum; 60 s is 60000 ms, cut to 5000; 1.5 s rounds to
    // 2; 365 is cut to 61.
    EXPECT_EQ(form.seCharDuration->value(), 30);
    EXPECT_EQ(form.seMinDuration->value(), 5000);
    EXPECT_EQ(form.seCursorTime->value(), 2);
    EXPECT_EQ(form.seSearchInterval->value(), 61);
    form.bbOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(settings.SingleCharDuration, 0.03);
    EXPECT_DOUBLE_EQ(settings.MinTextDuration, 5.0);
    EXPECT_DOUBLE_EQ(settings.TurnOffCursorTime, 2.0);
    EXPECT_EQ(settings.SearchNetworkInterval, 61);
}

TEST_F(SettingsFormTest, NetworkSubtitleSearchIsAlwaysOffAfterOK)
{
    TSettings settings(Ini());
    // The default is on, yet the box is shown unchecked and disabled, so OK always stores false.
    ASSERT_TRUE(settings.SearchNetworkForSubtitles);
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    EXPECT_FALSE(form.chSearchSubtitles->isChecked());
    EXPECT_FALSE(form.chSearchSubtitles->isEnabled());
    form.bbOK->click();
    EXPECT_FALSE(settings.SearchNetworkForSubtitles);
}

TEST_F(SettingsFormTest, DefaultShowsTheConstructionDefaultsAndCancelKeepsEverything)
{
    TSettings settings(Ini());
    settings.SetSubtitleYPosition(20);
    settings.AutoPlay = false;
    settings.MinTextDuration = 0.5;
    settings.Language = "Polski";
    auto before = Entries(settings);

    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    EXPECT_EQ(form.seYPosition->value(), 20);
    // Default resets only the controls to what a freshly constructed TSettings holds; the settings
    // object stays untouched until OK.
    form.bbDefault->click();
    EXPECT_EQ(form.seYPosition->value(), 100);
    EXPECT_TRUE(form.chAutoPlay->isChecked());
    EXPECT_EQ(form.seMinDuration->value(), 1500);
    EXPECT_EQ(form.cbLanguage->currentText(), "English");
    EXPECT_EQ(Entries(settings), before) << "Default writes nothing";
    form.bbCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(Entries(settings), before);

    // A second dialog on the same settings shows that Default followed by OK does write the
    // defaults.
    TSettingsForm again(nullptr, Ini());
    again.SetSettings(&settings);
    again.bbDefault->click();
    again.bbOK->click();
    EXPECT_EQ(settings.SubtitleYPosition(), 100);
    EXPECT_TRUE(settings.AutoPlay);
}

TEST_F(SettingsFormTest, AFrameRateOutsideTheListIsAddedAndKept)
{
    struct Case {
        double Stored;
        int ItemsAfter;
    } cases[] = {{15.0, 8}, {23.976, 7}, {12.0, 7}, {33.3333, 8}};
    for (const auto& c : cases) {
        TSettings settings(Ini());
        settings.SubtitleFPS = c.Stored;
        TSettingsForm form(nullptr, Ini());
        form.SetSettings(&settings);
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(form.cbFrameRate->count(), c.ItemsAfter);
        if (c.ItemsAfter == 8) {
            // An added rate is shown in the current locale with three decimals, so 33.3333 shows
            // as 33.333 and OK stores a value within 0.0005 of the original.
            EXPECT_EQ(form.cbFrameRate->currentText(), QLocale().toString(c.Stored, 'f', 3));
        }
        form.bbOK->click();
        EXPECT_NEAR(settings.SubtitleFPS, c.Stored, 0.0005);
    }
}

TEST_F(SettingsFormTest, EnableRulesFollowTheBoxes)
{
    TSettings settings(Ini());
    settings.UseSubtitleIntelligence = false;
    settings.AllowedTextConcat = true;
    settings.AllowedTextShift = true;
    settings.TurnOffCursorInFullScreenMode = false;
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    // With intelligence off, the duration group, pause delay, concat and shift boxes and their
    // fields are all disabled even though concat and shift are set.
    for (QWidget* w : std::initializer_list<QWidget*>{form.gbDuration, form.sePauseDelay, form.chConcat, form.chShift,
                                                       form.seConcatLines, form.seConcatLength, form.seShiftOffset})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(form.seCursorTime->isEnabled());

    // Turning intelligence on enables the concat and shift fields because their boxes are checked;
    // unchecking concat then disables only its two fields.
    form.chIntelligence->setChecked(true);
    EXPECT_TRUE(form.seConcatLines->isEnabled());
    EXPECT_TRUE(form.seShiftOffset->isEnabled());
    form.chConcat->setChecked(false);
    EXPECT_FALSE(form.seConcatLines->isEnabled());
    EXPECT_FALSE(form.seConcatLength->isEnabled());
    EXPECT_TRUE(form.seShiftOffset->isEnabled());
    form.chCursorOff->setChecked(true);
    EXPECT_TRUE(form.seCursorTime->isEnabled());
    form.chSearchVersion->setChecked(false);
    EXPECT_FALSE(form.seSearchInterval->isEnabled());

    // Checking turn-off unchecks close-player and the reverse, and the wait field follows the
    // turn-off box.
    form.chClosePlayer->setChecked(true);
    form.chTurnOff->setChecked(true);
    EXPECT_FALSE(form.chClosePlayer->isChecked()) << "the two end actions exclude each other";
    EXPECT_TRUE(form.seTurnOffWait->isEnabled());
    form.chClosePlayer->setChecked(true);
    EXPECT_FALSE(form.chTurnOff->isChecked());
    EXPECT_FALSE(form.bbLanguageEditor->isEnabled());
}

TEST_F(SettingsFormTest, HiddenControlsStayHiddenYetTakePartInOK)
{
    TSettings settings(Ini());
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    form.show();
    // These controls stay hidden after show(), yet the values set on them below still reach the
    // settings on OK, except the editor format, which leaves SubtitleEditorExtention at 0.
    for (QWidget* w : std::initializer_list<QWidget*>{form.gbMediaEnd, form.chScreenMode, form.cbFrameRate,
                                                       form.gbSubtitleEditor, form.bbInterVideo, form.bbSkins,
                                                       form.bbAssignments})
        EXPECT_FALSE(w->isVisible());
    form.chTurnOff->setChecked(true);
    form.seTurnOffWait->setValue(42);
    form.cbEditorFormat->setCurrentIndex(1);
    form.bbOK->click();
    EXPECT_TRUE(settings.ComputerTurnOffOnMediaFinished);
    EXPECT_EQ(settings.ComputerTurnOffWaitTime, 42);
    EXPECT_EQ(settings.SubtitleEditorExtention, 0);
}

TEST_F(SettingsFormTest, ExtensionListAndIconTrackBar)
{
    TSettings settings(Ini());
    settings.RegisteredIconIndex = FileTypeIconCount - 1;
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    // The list holds 19 extensions starting with MPG, and the icon slider spans 0 to
    // FileTypeIconCount - 1.
    EXPECT_EQ(form.lbExtensions->count(), 19);
    EXPECT_EQ(form.lbExtensions->item(0)->text(), "MPG");
    EXPECT_EQ(form.tbIcon->maximum(), FileTypeIconCount - 1);
    EXPECT_EQ(form.tbIcon->value(), FileTypeIconCount - 1) << "the last icon is a valid choice";
    EXPECT_FALSE(form.imIcon->pixmap().isNull()) << FileTypeIconFile(FileTypeIconCount - 1);

    form.bbSelectAll->click();
    EXPECT_EQ(form.SelectedExtensions(), "MPG,AVI,MOV,DAT,ASF,WMV,DIVX,ASX,OGG,OGM,M2V,MP3,MP2,MP1,WAV,M3U,AC3,MKV,MP4");
    form.bbSelectNone->click();
    // Items 3 and 1 are DAT and AVI; the result is joined in list order, not selection order.
    form.lbExtensions->item(3)->setSelected(true);
    form.lbExtensions->item(1)->setSelected(true);
    form.bbOK->click();
    EXPECT_EQ(settings.FileExtentionsToRegister, "AVI,DAT") << "in list order";

    // One past the last icon is out of range, so calling SetSettings again on the same form resets
    // the slider to 0.
    settings.RegisteredIconIndex = FileTypeIconCount;  // beyond the icons
    form.SetSettings(&settings);
    EXPECT_EQ(form.tbIcon->value(), 0);
}

TEST_F(SettingsFormTest, HooksRunAndTheFontFieldsFollowTheLiveSettings)
{
    TSettings settings(Ini());
    // The voice list comes from a newline-separated string, and VoiceIndex 1 selects its second
    // entry.
    settings.SetVoiceList("Voice A\nVoice B");
    settings.VoiceIndex = 1;
    TSettingsForm form(nullptr, Ini());
    form.SetSettings(&settings);
    // OnFontChange runs when the font button is clicked, and the name and size fields are then
    // reread from the live settings, showing the hook's changes.
    form.OnFontChange = [&] {
        settings.SubtitleFontName = "DejaVu Sans";
        settings.SubtitleTextFontSize = 31;
    };
    std::string spoken;
    form.OnTestVoice = [&](const std::string& text) { spoken = text; };
    form.bbFontChange->click();
    EXPECT_EQ(form.edFontName->text(), "DejaVu Sans");
    EXPECT_EQ(form.edFontSize->text(), "31");
    EXPECT_TRUE(form.edFontName->isReadOnly());

    EXPECT_EQ(form.cbVoice->currentText(), "Voice B");
    form.chLector->setChecked(true);
    EXPECT_TRUE(form.bbSayIt->isEnabled());
    // Say It passes the test text to OnTestVoice; unchecking the lector box disables the voice
    // choice and test text.
    form.bbSayIt->click();
    EXPECT_EQ(spoken, "Qorva is the best player");
    form.chLector->setChecked(false);
    EXPECT_FALSE(form.cbVoice->isEnabled());
    EXPECT_FALSE(form.edTestVoice->isEnabled());

    // With no voices, Say It stays disabled even when the lector box is checked.
    settings.VoiceList.clear();
    form.SetSettings(&settings);
    form.chLector->setChecked(true);
    EXPECT_FALSE(form.bbSayIt->isEnabled()) << "no voices, nothing to test";
}

} // namespace
