// The Preferences dialog: four tabs built in code, the mapping to TSettings in both directions.
#include "Settings/Window/SettingsWindow.h"
#include "Settings/TextIds.h"

#include "Platform/Desktop/FileAssociation.h"
#include "Platform/Desktop/FileTypeIcons.h"
#include "Settings/Window/LanguageText.h"
#include "qlib/TextTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The caption sizes the player draws, in points: the smallest of the film's own label and
// the largest the font-size keys reach.
constexpr int MinFontSize = 4;
constexpr int MaxFontSize = 64;

// Creates an unparented spin box; adding it to a layout hands it to that layout's widget.
QSpinBox* Spin(int minimum, int maximum, int step = 1)
{
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    return spin;
}

// text is a language-table number, turned into the interface text through LanguageText.
QCheckBox* Check(int text) { return new QCheckBox(LanguageText(text)); }

// A label and a field on one line.
QWidget* Row(int text, QWidget* field, QWidget* extra = nullptr)
{
    // The label takes stretch 1, so it absorbs spare width while the field and the optional extra
    // keep their own size. Zero margins line the row up with the other widgets in the same layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(LanguageText(text)), 1);
    layout->addWidget(field);
    if (extra)
        layout->addWidget(extra);
    return row;
}

// Rounds to the nearest value instead of truncating, so 1.5 s becomes 1500 and 0.1 s stays 100
// despite floating-point error.
int Milliseconds(double seconds) { return int(std::lround(seconds * 1000.0)); }

// Uses the current locale's decimal separator, so 23.976 appears as "23,976" under a comma locale;
// FrameRateValue has to read it back the same way.
QString FrameRateText(double rate) { return QLocale().toString(rate); }

// The frame-rate text read back: the system's separator, else "." or ",".
double FrameRateValue(const QString& text, double fallback)
{
    // Tries the locale first. On failure, commas become dots and the C-style parse is retried, so
    // "25,5" and "25.5" both give 25.5 in any locale. Text that neither parse accepts returns
    // fallback unchanged.
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = QString(text).replace(',', '.').toDouble(&ok);
    return ok ? value : fallback;
}

void SelectText(QComboBox* combo, const std::string& text)
{
    // A text not in the list selects the first item, and an empty combo gets -1 (no selection). A
    // stale stored value therefore never leaves a filled box without a selection.
    int index = combo->findText(QString::fromStdString(text));
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& items)
{
    // Clearing first lets the same combo be refilled on each load without duplicate items.
    combo->clear();
    for (const auto& item : items)
        combo->addItem(QString::fromStdString(item));
}

} // namespace

// Factory defaults are loaded once from their own file. They serve the Default button, and
// FillFrequencies uses them before SetSettings supplies live settings.
TSettingsForm::TSettingsForm(QWidget* parent, const std::string& factoryDefaultsFile)
    : QDialog(parent), FFactoryDefaults(std::make_unique<TSettings>(factoryDefaultsFile))
{
    setWindowTitle(LanguageText(Text::Preferences));
    // The page builders create every member widget, so they must run before anything below touches
    // cbFrameRate or edFontName and before FillFromSettings.
    pcPages = new QTabWidget;
    pcPages->addTab(BuildSubtitlesPage(), LanguageText(Text::Subtitles));
    pcPages->addTab(BuildPlayPage(), LanguageText(Text::Play2430));
    pcPages->addTab(BuildMiscellaneousPage(), LanguageText(Text::Miscellaneous));
    pcPages->addTab(BuildLectorPage(), LanguageText(Text::Lector));

    bbOK = new QPushButton(LanguageText(Text::OK));
    bbCancel = new QPushButton(LanguageText(Text::Cancel2472));
    bbDefault = new QPushButton(LanguageText(Text::Default));
    bbOK->setDefault(true);
    // OK goes through Accept, so the form is written into the live settings before the dialog
    // closes; Cancel closes without writing.
    connect(bbOK, &QPushButton::clicked, this, &TSettingsForm::Accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbDefault, &QPushButton::clicked, this, &TSettingsForm::Default);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbDefault);
    buttons->addStretch(1);
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPages);
    layout->addLayout(buttons);
    // A fixed border: the size the pages need in this toolkit's fonts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Frame rates are added here because cbFrameRate only exists once BuildPlayPage has run.
    // FillFromSettings may append one more item for a rate that is not in this list.
    for (double rate : SubtitleFrameRates)
        cbFrameRate->addItem(FrameRateText(rate));
    // The name cannot be typed; it changes only through the Change button, whose FontChanged
    // copies it back from the live settings.
    edFontName->setReadOnly(true);
    // The form shows factory values until SetSettings supplies the live ones.
    FillFromSettings(*FFactoryDefaults);
    pcPages->setCurrentIndex(0);
}

TSettingsForm::~TSettingsForm() = default;

QWidget* TSettingsForm::BuildSubtitlesPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* font = new QGroupBox(LanguageText(Text::FontScheme));
    auto* fontLayout = new QHBoxLayout(font);
    edFontName = new QLineEdit;
    edFontSize = new QLineEdit;
    edFontSize->setMaximumWidth(48);
    // The validator restricts typing to the sizes the player draws, and ApplyToSettings clamps as
    // well.
    edFontSize->setValidator(new QIntValidator(MinFontSize, MaxFontSize, edFontSize));
    bbFontChange = new QPushButton(LanguageText(Text::Change));
    fontLayout->addWidget(new QLabel(LanguageText(Text::Name)));
    fontLayout->addWidget(edFontName, 1);
    fontLayout->addWidget(new QLabel(LanguageText(Text::Size)));
    fontLayout->addWidget(edFontSize);
    fontLayout->addWidget(bbFontChange);
    connect(bbFontChange, &QPushButton::clicked, this, &TSettingsForm::FontChanged);
    layout->addWidget(font);
    chSizeFollowsPicture = Check(2480);
    layout->addWidget(chSizeFollowsPicture);

    auto* properties = new QGroupBox(LanguageText(Text::FontProperties));
    auto* propertiesLayout = new QFormLayout(properties);
    cbSubtitleType = new QComboBox;
    cbSubtitleType->addItems({LanguageText(Text::Transparent), LanguageText(Text::FlatMinCPU)});
    cbBorder = new QComboBox;
    cbBorder->addItems({LanguageText(Text::None), LanguageText(Text::Normal), LanguageText(Text::Thick)});
    seYPosition = Spin(0, 100, 5);
    seXPosition = Spin(0, 100, 5);
    propertiesLayout->addRow(LanguageText(Text::SubtitleType), cbSubtitleType);
    propertiesLayout->addRow(LanguageText(Text::Border), cbBorder);
    propertiesLayout->addRow(LanguageText(Text::VerticalPosition), seYPosition);
    propertiesLayout->addRow(LanguageText(Text::HorizontalPosition), seXPosition);
    chStyledSubtitles = Check(3330);
    propertiesLayout->addRow(chStyledSubtitles);
    edSubtitleLanguages = new QLineEdit;
    propertiesLayout->addRow(LanguageText(Text::PreferredSubtitleLanguages), edSubtitleLanguages);
    layout->addWidget(properties);

    auto* intelligence = new QGroupBox(LanguageText(Text::IntelligenceAdvanced));
    auto* intelligenceLayout = new QVBoxLayout(intelligence);
    chLoadSubtitles = Check(2479);
    chIntelligence = Check(2410);
    chWordWrap = Check(2407);
    chCalculateDuration = Check(2409);
    // The duration boxes show milliseconds while the settings hold seconds. Milliseconds converts
    // on load, and ApplyToSettings divides by 1000 on save.
    gbDuration = new QGroupBox(LanguageText(Text::SubtitleDurationMs));
    auto* durationLayout = new QGridLayout(gbDuration);
    // A stored value outside a box's range is clamped on load, and the clamped value is what OK
    // saves. For example, a minimum of 6 s loads as 5000 and is saved back as 5.0.
    seMinDuration = Spin(100, 5000, 250);
    seDefaultDuration = Spin(100, 9000, 250);
    seCharDuration = Spin(30, 300, 5);
    durationLayout->addWidget(new QLabel(LanguageText(Text::Min)), 0, 0);
    durationLayout->addWidget(seMinDuration, 0, 1);
    durationLayout->addWidget(new QLabel(LanguageText(Text::Default2415)), 0, 2);
    durationLayout->addWidget(seDefaultDuration, 0, 3);
    durationLayout->addWidget(new QLabel(LanguageText(Text::SingleCharDuration)), 1, 0, 1, 3);
    durationLayout->addWidget(seCharDuration, 1, 3);
    sePauseDelay = Spin(0, 2000, 25);
    chConcat = Check(2408);
    seConcatLines = Spin(1, 6);
    seConcatLength = Spin(5, 500, 5);
    chShift = Check(2411);
    seShiftOffset = Spin(5, 4000, 50);
    // The static casts give the initializer list one element type, because checkboxes, a group box
    // and Row's plain widgets are mixed; the list order is the on-screen order.
    for (QWidget* widget : {static_cast<QWidget*>(chLoadSubtitles), static_cast<QWidget*>(chIntelligence),
                            static_cast<QWidget*>(chWordWrap), static_cast<QWidget*>(chCalculateDuration),
                            static_cast<QWidget*>(gbDuration), Row(2405, sePauseDelay),
                            static_cast<QWidget*>(chConcat), Row(2404, seConcatLines), Row(2406, seConcatLength),
                            static_cast<QWidget*>(chShift), Row(2403, seShiftOffset)})
        intelligenceLayout->addWidget(widget);
    // These are the subtitle-page boxes that ApplyEnableRules reads, so toggling any of them
    // re-runs it.
    for (QCheckBox* box : {chIntelligence, chConcat, chShift})
        connect(box, &QCheckBox::toggled, this, &TSettingsForm::ApplyEnableRules);
    layout->addWidget(intelligence);
    return page;
}

QWidget* TSettingsForm::BuildPlayPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    chCursorOff = Check(2437);
    seCursorTime = Spin(0, 10);  // whole seconds, whatever the label says
    seFastStep = Spin(0, 300, 5);
    seNormalStep = Spin(0, 60);
    seSkipStep = Spin(0, 15);
    layout->addWidget(chCursorOff);
    // Each pair is a language-table number and its spin box, laid out as one label row.
    for (auto [text, spin] : {std::pair{2431, seCursorTime}, std::pair{2432, seFastStep},
                              std::pair{2433, seNormalStep}, std::pair{2434, seSkipStep}})
        layout->addWidget(Row(text, spin));

    // Kept hidden, yet loaded and written back with the rest.
    gbMediaEnd = new QGroupBox(LanguageText(Text::ActionOnMediaEnd));
    auto* mediaEndLayout = new QVBoxLayout(gbMediaEnd);
    chClosePlayer = Check(2441);
    chTurnOff = Check(2442);
    seTurnOffWait = Spin(0, 120);
    mediaEndLayout->addWidget(chClosePlayer);
    mediaEndLayout->addWidget(chTurnOff);
    mediaEndLayout->addWidget(Row(2440, seTurnOffWait));
    chScreenMode = Check(2438);
    cbScreenMode = new QComboBox;
    cbScreenFreq = new QComboBox;
    cbFrameRate = new QComboBox;
    auto* frameRateRow = Row(2435, cbFrameRate);
    // The frame-rate row is hidden as a whole, so its label disappears together with the combo.
    for (QWidget* hidden : {static_cast<QWidget*>(gbMediaEnd), static_cast<QWidget*>(chScreenMode),
                            static_cast<QWidget*>(cbScreenMode), static_cast<QWidget*>(cbScreenFreq), frameRateRow}) {
        layout->addWidget(hidden);
        hidden->hide();
    }
    // Closing the player and turning off the computer exclude each other: checking one unchecks
    // the other, while unchecking either leaves the other alone.
    connect(chClosePlayer, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chTurnOff->setChecked(false);
    });
    // When chClosePlayer unchecks this box, this handler still runs with on false.
    // ApplyEnableRules then disables the wait box as well.
    connect(chTurnOff, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chClosePlayer->setChecked(false);
        ApplyEnableRules();
    });
    // Choosing another screen mode refills the frequency list for that mode. FillFromSettings
    // blocks this signal while it rebuilds the mode list, and fills the frequencies itself.
    connect(cbScreenMode, &QComboBox::currentTextChanged, this,
            [this](const QString& mode) { FillFrequencies(mode.toStdString()); });

    chRegisterOnStart = Check(2443);
    chWinLIRC = Check(2444);
    chAutoPlay = Check(2445);
    chAutoFullScreen = Check(2446);
    chAutoLoadText = Check(2447);
    chSearchSubtitles = Check(2452);
    chDisableScreenSaver = Check(2449);
    chHideVideo = Check(2450);
    chMinimizeToTray = Check(2448);
    chSearchVersion = Check(2451);
    seSearchInterval = Spin(0, 61);
    chDetectAC3 = Check(2453);
    for (QCheckBox* box : {chRegisterOnStart, chWinLIRC, chAutoPlay, chAutoFullScreen, chAutoLoadText,
                           chSearchSubtitles, chDisableScreenSaver, chHideVideo, chMinimizeToTray, chSearchVersion})
        layout->addWidget(box);
    layout->addWidget(Row(2436, seSearchInterval));
    layout->addWidget(chDetectAC3);
    edAudioLanguages = new QLineEdit;
    layout->addWidget(Row(3422, edAudioLanguages));
    layout->addStretch(1);
    // Each of these play-page boxes gates a neighbouring field in ApplyEnableRules, so each toggle
    // re-applies the rules.
    for (QCheckBox* box : {chCursorOff, chScreenMode, chSearchVersion})
        connect(box, &QCheckBox::toggled, this, &TSettingsForm::ApplyEnableRules);
    return page;
}

QWidget* TSettingsForm::BuildMiscellaneousPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* language = new QGroupBox(LanguageText(Text::Language));
    auto* languageLayout = new QHBoxLayout(language);
    cbLanguage = new QComboBox;
    bbLanguageEditor = new QPushButton(LanguageText(Text::LanguageEditor));
    languageLayout->addWidget(cbLanguage, 1);
    languageLayout->addWidget(bbLanguageEditor);
    // The handler receives the language currently chosen in the combo, not the stored one; without
    // a handler the click does nothing.
    connect(bbLanguageEditor, &QPushButton::clicked, this, [this] {
        if (OnLanguageEditor)
            OnLanguageEditor(cbLanguage->currentText().toStdString());
    });
    layout->addWidget(language);

    // Kept hidden, yet loaded and written back with the rest.
    gbSubtitleEditor = new QGroupBox(LanguageText(Text::SubtitleEditor));
    auto* editorLayout = new QVBoxLayout(gbSubtitleEditor);
    cbEditorFormat = new QComboBox;
    cbEditorFormat->addItems({LanguageText(Text::TMPHMmSsText), LanguageText(Text::MDVDStartEndText)});
    bbTextEditor = new QPushButton(LanguageText(Text::SubtitleEditor2465));
    bbTextEditorFont = new QPushButton(LanguageText(Text::SubtitleEditorFontScheme));
    editorLayout->addWidget(Row(2466, cbEditorFormat));
    editorLayout->addWidget(bbTextEditor);
    editorLayout->addWidget(bbTextEditorFont);
    bbInterVideo = new QPushButton(LanguageText(Text::InterVideoAC3));
    bbSkins = new QPushButton(LanguageText(Text::Skins2456));
    bbAssignments = new QPushButton(LanguageText(Text::WinLIRCAssignmentDefinition));
    for (QWidget* hidden : {static_cast<QWidget*>(gbSubtitleEditor), static_cast<QWidget*>(bbInterVideo),
                            static_cast<QWidget*>(bbSkins), static_cast<QWidget*>(bbAssignments)}) {
        layout->addWidget(hidden);
        hidden->hide();
    }
    // Binds a button to one of the optional callback members through a pointer-to-member, so the
    // member is read at click time. A handler assigned after the dialog is built still runs, and
    // an empty one is skipped.
    auto hook = [this](QPushButton* button, std::function<void()> TSettingsForm::*member) {
        connect(button, &QPushButton::clicked, this, [this, member] {
            if (this->*member)
                (this->*member)();
        });
    };
    hook(bbTextEditor, &TSettingsForm::OnTextEditor);
    hook(bbTextEditorFont, &TSettingsForm::OnTextEditorFontScheme);
    hook(bbInterVideo, &TSettingsForm::OnInterVideo);
    hook(bbSkins, &TSettingsForm::OnSkins);
    hook(bbAssignments, &TSettingsForm::OnAssignments);

    auto* extensions = new QGroupBox(LanguageText(Text::AssociatedExtentions));
    auto* extensionsLayout = new QHBoxLayout(extensions);
    lbExtensions = new QListWidget;
    // MultiSelection lets a click toggle one item without clearing the others; the selection is
    // what marks an extension for registration.
    lbExtensions->setSelectionMode(QAbstractItemView::MultiSelection);
    // Items come from the comma-separated KnownExtensions with empty pieces dropped and are shown
    // in upper case; loading and RegisterNow lower-case them again.
    for (const QString& extension : QString(KnownExtensions).split(',', Qt::SkipEmptyParts))
        lbExtensions->addItem(extension.toUpper());
    extensionsLayout->addWidget(lbExtensions, 1);
    auto* side = new QVBoxLayout;
    bbSelectAll = new QPushButton(LanguageText(Text::SelectAll));
    bbSelectNone = new QPushButton(LanguageText(Text::SelectNone));
    bbRegisterNow = new QPushButton(LanguageText(Text::RegisterNow));
    side->addWidget(bbSelectAll);
    side->addWidget(bbSelectNone);
    side->addWidget(bbRegisterNow);
    side->addSpacing(8);
    side->addWidget(new QLabel(LanguageText(Text::SelectIcon)));
    imIcon = new QLabel;
    imIcon->setFixedSize(52, 52);
    imIcon->setAlignment(Qt::AlignCenter);
    side->addWidget(imIcon, 0, Qt::AlignHCenter);
    tbIcon = new QSlider(Qt::Horizontal);
    // One slider position per icon, from 0 to FileTypeIconCount - 1; each move shows that icon
    // through ShowIcon.
    tbIcon->setRange(0, FileTypeIconCount - 1);
    tbIcon->setPageStep(1);
    tbIcon->setTickPosition(QSlider::TicksBelow);
    side->addWidget(tbIcon);
    side->addStretch(1);
    extensionsLayout->addLayout(side);
    connect(bbSelectAll, &QPushButton::clicked, this, [this] { SelectAllExtensions(true); });
    connect(bbSelectNone, &QPushButton::clicked, this, [this] { SelectAllExtensions(false); });
    connect(bbRegisterNow, &QPushButton::clicked, this, &TSettingsForm::RegisterNow);
    connect(tbIcon, &QSlider::valueChanged, this, &TSettingsForm::ShowIcon);
    layout->addWidget(extensions, 1);
    return page;
}

QWidget* TSettingsForm::BuildLectorPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    chLector = Check(2478);
    cbVoice = new QComboBox;
    edTestVoice = new QLineEdit(LanguageText(Text::QorvaIsTheBestPlayer));
    bbSayIt = new QPushButton(LanguageText(Text::SayIt));
    layout->addWidget(chLector);
    layout->addWidget(cbVoice);
    layout->addWidget(new QLabel(LanguageText(Text::TestVoice)));
    layout->addWidget(edTestVoice);
    layout->addWidget(bbSayIt, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(chLector, &QCheckBox::toggled, this, &TSettingsForm::ApplyEnableRules);
    // The handler receives the sentence as currently typed in the test field.
    connect(bbSayIt, &QPushButton::clicked, this, [this] {
        if (OnTestVoice)
            OnTestVoice(edTestVoice->text().toStdString());
    });
    return page;
}

// The pointer is kept, not copied, and Accept, RegisterNow, FontChanged and FillFrequencies act on
// it later. With null, the shown values stay, Accept closes without saving, and frequencies come
// from the factory defaults.
void TSettingsForm::SetSettings(TSettings* settings)
{
    FLiveSettings = settings;
    if (settings)
        FillFromSettings(*settings);
}

// Loads every widget from s, hidden ones included, whether s holds the live settings or the
// factory defaults.
void TSettingsForm::FillFromSettings(const TSettings& s)
{
    edFontName->setText(QString::fromStdString(s.SubtitleFontName));
    edFontSize->setText(QString::number(s.SubtitleTextFontSize));
    chSizeFollowsPicture->setChecked(s.SubtitleSizeFollowsPicture);
    // Index 0 is Transparent and 1 is Flat, matching the item order in BuildSubtitlesPage;
    // ApplyToSettings maps back the same way.
    cbSubtitleType->setCurrentIndex(s.SubtitleTransparent ? 0 : 1);
    int border = s.SubtitleFontBorder();
    // A border outside the three items falls back to index 0, None.
    cbBorder->setCurrentIndex(border >= 0 && border < cbBorder->count() ? border : 0);
    seYPosition->setValue(s.SubtitleYPosition());
    seXPosition->setValue(s.SubtitleXPosition());
    chLoadSubtitles->setChecked(s.LoadSubtitles);
    chIntelligence->setChecked(s.UseSubtitleIntelligence);
    chWordWrap->setChecked(s.SubtitleWordWrap);
    chStyledSubtitles->setChecked(s.StyledSubtitles);
    edSubtitleLanguages->setText(QString::fromStdString(s.PreferredSubtitleLanguages));
    chCalculateDuration->setChecked(s.CalculateTextDuration);
    // QSpinBox clamps what it is given to its range.
    seMinDuration->setValue(Milliseconds(s.MinTextDuration));
    seDefaultDuration->setValue(Milliseconds(s.DefaultTextDuration));
    seCharDuration->setValue(Milliseconds(s.SingleCharDuration));
    sePauseDelay->setValue(Milliseconds(s.TextPauseDelay));
    chConcat->setChecked(s.AllowedTextConcat);
    seConcatLines->setValue(s.MaxTextLineCountForConcat);
    seConcatLength->setValue(s.AllowedCharLengthForConcat);
    chShift->setChecked(s.AllowedTextShift);
    seShiftOffset->setValue(Milliseconds(s.MaxTextShiftOffset));

    chCursorOff->setChecked(s.TurnOffCursorInFullScreenMode);
    // Rounded to whole seconds, so 2.6 loads as 3 and is saved back as 3.
    seCursorTime->setValue(int(std::lround(s.TurnOffCursorTime)));
    seFastStep->setValue(s.RewindForwardFastStep);
    seNormalStep->setValue(s.RewindForwardNormalStep);
    seSkipStep->setValue(s.SkipMovieStepOnError);
    chClosePlayer->setChecked(s.ExitOnMediaFinished);
    chTurnOff->setChecked(s.ComputerTurnOffOnMediaFinished);
    seTurnOffWait->setValue(s.ComputerTurnOffWaitTime);
    chScreenMode->setChecked(s.ChangeScreenModeInFullScreen);
    {
        // Blocked so rebuilding the mode list does not fire FillFrequencies, which would read
        // FLiveSettings or the factory defaults rather than s. The frequencies are filled from s
        // just below.
        QSignalBlocker block(cbScreenMode);
        FillCombo(cbScreenMode, s.GetScreenModes());
        SelectText(cbScreenMode, s.ScreenModeInFullScreen);
    }
    // Frequencies come from the selected mode; when that mode has none, the list for an empty mode
    // name is used instead.
    FillCombo(cbScreenFreq, s.GetScreenFrequencies(cbScreenMode->currentText().toStdString()));
    if (cbScreenFreq->count() == 0)
        FillCombo(cbScreenFreq, s.GetScreenFrequencies({}));
    SelectText(cbScreenFreq, s.ScreenModeFreqInFullScreen);

    // Looks for an exact match in SubtitleFrameRates first. A rate not in the table is formatted
    // with three decimals in the locale, then reused if the combo already has it or appended. So
    // 24.5 becomes "24.500" and is added only once across repeated loads.
    int rate = -1;
    for (int i = 0; i < int(std::size(SubtitleFrameRates)); ++i)
        if (SubtitleFrameRates[i] == s.SubtitleFPS)
            rate = i;
    if (rate < 0) {
        QString text = QLocale().toString(s.SubtitleFPS, 'f', 3);
        rate = cbFrameRate->findText(text);
        if (rate < 0) {
            cbFrameRate->addItem(text);
            rate = cbFrameRate->count() - 1;
        }
    }
    cbFrameRate->setCurrentIndex(rate);

    chRegisterOnStart->setChecked(s.RegisterExtentionsOnPlayerStart);
    chWinLIRC->setChecked(s.WinLIRCSupport);
    chAutoPlay->setChecked(s.AutoPlay);
    chAutoFullScreen->setChecked(s.AutoFullScreen);
    chAutoLoadText->setChecked(s.AutoLoadText);
    // The box asks the opposite question, so the stored value is inverted here and again on save.
    chDisableScreenSaver->setChecked(!s.EnableScreenSaver);
    chHideVideo->setChecked(s.HideVideoWindowForAudioFile);
    chMinimizeToTray->setChecked(s.MinimizeToTray);
    chSearchVersion->setChecked(s.SearchNetworkForNewestVersion);
    seSearchInterval->setValue(s.SearchNetworkInterval);
    chDetectAC3->setChecked(s.DetectAC3AndSetWaveOut);
    edAudioLanguages->setText(QString::fromStdString(s.PreferredAudioLanguages));
    // The network search for subtitles does not exist: always off.
    chSearchSubtitles->setChecked(false);
    chSearchSubtitles->setEnabled(false);

    FillCombo(cbLanguage, s.LanguageList);
    SelectText(cbLanguage, s.Language);
    FillCombo(cbVoice, s.VoiceList);
    // The stored voice index is clamped into the list, so 7 with three voices selects the third;
    // an empty list means no selection.
    cbVoice->setCurrentIndex(s.VoiceList.empty() ? -1 : std::clamp(s.VoiceIndex, 0, int(s.VoiceList.size()) - 1));
    // Editor extension 0 maps to the second format item and any other value to the first. Because
    // ApplyToSettings writes 0 or 2, any value other than 0 or 2 becomes 2 on save.
    cbEditorFormat->setCurrentIndex(s.SubtitleEditorExtention == 0 ? 1 : 0);
    chLector->setChecked(s.TTSEnabled);

    // An item is selected when its lower-cased extension is registered in s, so the list mirrors
    // the stored registration.
    for (int i = 0; i < lbExtensions->count(); ++i) {
        QListWidgetItem* item = lbExtensions->item(i);
        item->setSelected(s.IsExtensionRegistered(item->text().toLower().toStdString()));
    }
    // An icon index outside the slider's range falls back to 0.
    int icon = s.RegisteredIconIndex >= 0 && s.RegisteredIconIndex <= tbIcon->maximum() ? s.RegisteredIconIndex : 0;
    tbIcon->setValue(icon);
    // ShowIcon is called directly because setValue emits valueChanged only when the value actually
    // changes.
    ShowIcon(icon);
    // setChecked on a box that is already in that state emits no toggled signal. Without this call
    // the enabled states could lag behind the loaded values.
    ApplyEnableRules();
}

// Recomputes every enabled state from the current checkboxes. It reads only widgets, so it can run
// at any time after all pages are built.
void TSettingsForm::ApplyEnableRules()
{
    bool intelligence = chIntelligence->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(gbDuration), static_cast<QWidget*>(sePauseDelay),
                            static_cast<QWidget*>(chConcat), static_cast<QWidget*>(chShift)})
        widget->setEnabled(intelligence);
    // The concat and shift fields need both the intelligence box and their own box. For example,
    // intelligence on with concat off disables the line and length boxes.
    seConcatLines->setEnabled(intelligence && chConcat->isChecked());
    seConcatLength->setEnabled(intelligence && chConcat->isChecked());
    seShiftOffset->setEnabled(intelligence && chShift->isChecked());
    seCursorTime->setEnabled(chCursorOff->isChecked());
    seTurnOffWait->setEnabled(chTurnOff->isChecked());
    cbScreenMode->setEnabled(chScreenMode->isChecked());
    cbScreenFreq->setEnabled(chScreenMode->isChecked());
    seSearchInterval->setEnabled(chSearchVersion->isChecked());
    // Without voices there is nothing to choose or to test.
    bool speech = chLector->isChecked() && cbVoice->count() > 0;
    cbVoice->setEnabled(speech);
    edTestVoice->setEnabled(speech);
    bbSayIt->setEnabled(speech);
    bbLanguageEditor->setEnabled(false);
}

// Writes the widgets back into s field by field. The font name, the language list and the voice
// list are not written; the name field is display only.
void TSettingsForm::ApplyToSettings(TSettings& s) const
{
    s.SubtitleTransparent = cbSubtitleType->currentIndex() == 0;
    // The size typed in the box counts as much as one chosen with "Change...".
    bool isNumber = false;
    // A blank or non-numeric size keeps the stored size, and a number outside 4 to 64 is clamped,
    // so 80 becomes 64.
    int fontSize = edFontSize->text().toInt(&isNumber);
    if (isNumber)
        s.SubtitleTextFontSize = std::clamp(fontSize, MinFontSize, MaxFontSize);
    s.SubtitleSizeFollowsPicture = chSizeFollowsPicture->isChecked();
    // currentIndex is -1 only for an empty combo; max keeps the stored border at 0 or above.
    s.SetSubtitleFontBorder(std::max(0, cbBorder->currentIndex()));
    s.SetSubtitleYPosition(seYPosition->value());
    s.SetSubtitleXPosition(seXPosition->value());
    s.UseSubtitleIntelligence = chIntelligence->isChecked();
    s.LoadSubtitles = chLoadSubtitles->isChecked();
    s.SubtitleWordWrap = chWordWrap->isChecked();
    s.StyledSubtitles = chStyledSubtitles->isChecked();
    s.PreferredSubtitleLanguages = edSubtitleLanguages->text().trimmed().toStdString();
    s.CalculateTextDuration = chCalculateDuration->isChecked();
    // Milliseconds back to seconds, so 1500 becomes 1.5.
    s.MinTextDuration = seMinDuration->value() / 1000.0;
    s.DefaultTextDuration = seDefaultDuration->value() / 1000.0;
    s.SingleCharDuration = seCharDuration->value() / 1000.0;
    s.TextPauseDelay = sePauseDelay->value() / 1000.0;
    s.AllowedTextConcat = chConcat->isChecked();
    s.MaxTextLineCountForConcat = seConcatLines->value();
    s.AllowedCharLengthForConcat = seConcatLength->value();
    s.AllowedTextShift = chShift->isChecked();
    s.MaxTextShiftOffset = seShiftOffset->value() / 1000.0;
    s.TurnOffCursorInFullScreenMode = chCursorOff->isChecked();
    s.TurnOffCursorTime = seCursorTime->value();
    s.RewindForwardFastStep = seFastStep->value();
    s.RewindForwardNormalStep = seNormalStep->value();
    s.SkipMovieStepOnError = seSkipStep->value();
    s.ExitOnMediaFinished = chClosePlayer->isChecked();
    s.ComputerTurnOffOnMediaFinished = chTurnOff->isChecked();
    s.ComputerTurnOffWaitTime = seTurnOffWait->value();
    s.ChangeScreenModeInFullScreen = chScreenMode->isChecked();
    // An empty list (no display modes known) keeps the stored mode.
    if (cbScreenMode->count() > 0)
        s.ScreenModeInFullScreen = cbScreenMode->currentText().toStdString();
    if (cbScreenFreq->count() > 0)
        s.ScreenModeFreqInFullScreen = cbScreenFreq->currentText().toStdString();
    // Frame-rate text that cannot be read keeps the stored rate.
    s.SubtitleFPS = FrameRateValue(cbFrameRate->currentText(), s.SubtitleFPS);
    s.RegisterExtentionsOnPlayerStart = chRegisterOnStart->isChecked();
    s.DetectAC3AndSetWaveOut = chDetectAC3->isChecked();
    s.PreferredAudioLanguages = edAudioLanguages->text().trimmed().toStdString();
    s.WinLIRCSupport = chWinLIRC->isChecked();
    s.AutoPlay = chAutoPlay->isChecked();
    s.AutoFullScreen = chAutoFullScreen->isChecked();
    // This is false after any load, because FillFromSettings unchecks and disables the box.
    s.SearchNetworkForSubtitles = chSearchSubtitles->isChecked();
    s.AutoLoadText = chAutoLoadText->isChecked();
    s.EnableScreenSaver = !chDisableScreenSaver->isChecked();
    s.HideVideoWindowForAudioFile = chHideVideo->isChecked();
    s.MinimizeToTray = chMinimizeToTray->isChecked();
    s.SearchNetworkForNewestVersion = chSearchVersion->isChecked();
    s.SearchNetworkInterval = seSearchInterval->value();
    s.TTSEnabled = chLector->isChecked();
    // The index is saved only when voices exist, so an empty list leaves the stored index
    // untouched.
    if (cbVoice->count() > 0)
        s.VoiceIndex = cbVoice->currentIndex();
    // Without a language list there is no choice to store.
    if (cbLanguage->count() > 0)
        s.Language = cbLanguage->currentText().toStdString();
    s.SubtitleEditorExtention = cbEditorFormat->currentIndex() == 1 ? 0 : 2;
    s.FileExtentionsToRegister = SelectedExtensions();
    s.RegisteredIconIndex = std::max(0, tbIcon->value());
}

// Joins the selected extensions with commas, in list order and in upper case as displayed. AVI and
// MKV selected give "AVI,MKV", and nothing selected gives an empty string.
std::string TSettingsForm::SelectedExtensions() const
{
    std::string list;
    for (int i = 0; i < lbExtensions->count(); ++i) {
        if (!lbExtensions->item(i)->isSelected())
            continue;
        if (!list.empty())
            list += ',';
        list += lbExtensions->item(i)->text().toStdString();
    }
    return list;
}

// Resets only the widgets to factory values; nothing reaches the live settings until OK.
void TSettingsForm::Default() { FillFromSettings(*FFactoryDefaults); }

void TSettingsForm::SelectAllExtensions(bool selected)
{
    for (int i = 0; i < lbExtensions->count(); ++i)
        lbExtensions->item(i)->setSelected(selected);
}

// Acts at once on the live settings rather than on OK. The lower-cased selected extensions go in
// the first list and every unselected one in the second. Without live settings the click does
// nothing.
void TSettingsForm::RegisterNow()
{
    if (!FLiveSettings)
        return;
    std::string others;
    // The unselected list is built from the last item to the first, so its order is the reverse of
    // the selected list's.
    for (int i = lbExtensions->count() - 1; i >= 0; --i) {
        if (lbExtensions->item(i)->isSelected())
            continue;
        if (!others.empty())
            others += ',';
        others += lbExtensions->item(i)->text().toLower().toStdString();
    }
    FLiveSettings->UpdateExtensionRegistration(LowerCase(SelectedExtensions()), others);
    // The outcome is read back through LastAssociationError; a non-empty text is shown as a
    // warning, otherwise nothing is reported.
    std::string error = LastAssociationError();
    if (!error.empty())
        QMessageBox::warning(this, LanguageText(Text::Error), QString::fromStdString(error));
}

// Frequencies come from the live settings when set, otherwise from the factory defaults. The
// stored frequency is reselected when the new list has it, else the first item.
void TSettingsForm::FillFrequencies(const std::string& wanted)
{
    if (!FLiveSettings && !FFactoryDefaults)
        return;
    const TSettings& s = FLiveSettings ? *FLiveSettings : *FFactoryDefaults;
    FillCombo(cbScreenFreq, s.GetScreenFrequencies(wanted));
    SelectText(cbScreenFreq, s.ScreenModeFreqInFullScreen);
}

void TSettingsForm::ShowIcon(int index)
{
    // A missing or unreadable icon file gives a null pixmap, which leaves the label blank.
    QPixmap icon(QString::fromStdString(FileTypeIconFile(index)));
    imIcon->setPixmap(icon);
}

// After the handler runs, name and size are re-read from the live settings, so any change it made
// there shows in the fields. Without live settings the fields keep their text.
void TSettingsForm::FontChanged()
{
    if (OnFontChange)
        OnFontChange();
    if (FLiveSettings) {
        edFontName->setText(QString::fromStdString(FLiveSettings->SubtitleFontName));
        edFontSize->setText(QString::number(FLiveSettings->SubtitleTextFontSize));
    }
}

// With no live settings the dialog closes without saving anything.
void TSettingsForm::Accept()
{
    if (FLiveSettings)
        ApplyToSettings(*FLiveSettings);
    accept();
}
