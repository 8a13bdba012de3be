// TSettingsForm: the modal Preferences dialog that shows the editable options of TSettings on
// four tabs, converts between stored and shown units and writes everything back on OK.
#pragma once

#include "Settings/QorvaSettings.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

// The frame rates offered for subtitles timed in frames.
inline constexpr double SubtitleFrameRates[] = {12, 14.998, 23.976, 24, 25, 29.97, 30};

class TSettingsForm : public QDialog {
public:
    // factoryDefaultsFile: the settings file the factory-defaults object is built on (it
    // is never loaded; its construction only writes the file's header entry).
    explicit TSettingsForm(QWidget* parent = nullptr,
                           const std::string& factoryDefaultsFile = TSettings::DefaultSettingsFileName());
    ~TSettingsForm() override;

    // The settings OK writes to (not owned); the controls are filled from them.
    void SetSettings(TSettings* settings);
    TSettings* LiveSettings() const { return FLiveSettings; }

    void FillFromSettings(const TSettings& s);
    void ApplyToSettings(TSettings& s) const;
    // The construction defaults into the controls; nothing is written before OK.
    void Default();
    void SelectAllExtensions(bool selected);
    // Registers the selected extensions and unregisters the other known ones at once.
    void RegisterNow();
    void ApplyEnableRules();
    // The known extensions selected in the list, joined by "," in list order.
    std::string SelectedExtensions() const;

    // Hooks the controller connects; each may stay empty.
    std::function<void()> OnFontChange;
    std::function<void(const std::string& languageName)> OnLanguageEditor;
    std::function<void()> OnTextEditorFontScheme;
    std::function<void()> OnTextEditor;
    std::function<void()> OnInterVideo;
    std::function<void()> OnAssignments;
    std::function<void()> OnSkins;
    std::function<void(const std::string& text)> OnTestVoice;

    QTabWidget* pcPages;
    QPushButton *bbOK, *bbCancel, *bbDefault;

    // Subtitles.
    QLineEdit *edFontName, *edFontSize;
    QCheckBox* chSizeFollowsPicture;
    QPushButton* bbFontChange;
    QComboBox *cbSubtitleType, *cbBorder;
    QSpinBox *seYPosition, *seXPosition;
    QCheckBox *chLoadSubtitles, *chIntelligence, *chWordWrap, *chCalculateDuration, *chStyledSubtitles;
    QLineEdit* edSubtitleLanguages;
    QGroupBox* gbDuration;
    QSpinBox *seMinDuration, *seDefaultDuration, *seCharDuration, *sePauseDelay;
    QCheckBox* chConcat;
    QSpinBox *seConcatLines, *seConcatLength;
    QCheckBox* chShift;
    QSpinBox* seShiftOffset;

    // Play.
    QCheckBox* chCursorOff;
    QSpinBox *seCursorTime, *seFastStep, *seNormalStep, *seSkipStep;
    QGroupBox* gbMediaEnd;  // hidden
    QCheckBox *chClosePlayer, *chTurnOff;
    QSpinBox* seTurnOffWait;
    QCheckBox* chScreenMode;  // hidden, as are its combos and the frame rate
    QComboBox *cbScreenMode, *cbScreenFreq, *cbFrameRate;
    QCheckBox *chRegisterOnStart, *chWinLIRC, *chAutoPlay, *chAutoFullScreen, *chAutoLoadText;
    QCheckBox *chSearchSubtitles, *chDisableScreenSaver, *chHideVideo, *chMinimizeToTray;
    QCheckBox* chSearchVersion;
    QSpinBox* seSearchInterval;
    QCheckBox* chDetectAC3;
    QLineEdit* edAudioLanguages;  // "pl, en": the audio tracks played first

    // Miscellaneous.
    QComboBox* cbLanguage;
    QPushButton* bbLanguageEditor;
    QGroupBox* gbSubtitleEditor;  // hidden
    QComboBox* cbEditorFormat;
    QPushButton *bbTextEditor, *bbTextEditorFont, *bbInterVideo, *bbSkins, *bbAssignments;  // hidden
    QListWidget* lbExtensions;
    QPushButton *bbSelectAll, *bbSelectNone, *bbRegisterNow;
    QSlider* tbIcon;
    QLabel* imIcon;

    // Lector.
    QCheckBox* chLector;
    QComboBox* cbVoice;
    QLineEdit* edTestVoice;
    QPushButton* bbSayIt;

private:
    QWidget* BuildSubtitlesPage();
    QWidget* BuildPlayPage();
    QWidget* BuildMiscellaneousPage();
    QWidget* BuildLectorPage();
    void FillFrequencies(const std::string& wanted);
    void ShowIcon(int index);
    void FontChanged();
    void Accept();

    TSettings* FLiveSettings = nullptr;
    std::unique_ptr<TSettings> FFactoryDefaults;
};
