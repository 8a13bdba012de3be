// The AC3 decoder's settings dialog.
#include "Player/Window/InterVideoAC3Form.h"
#include "Settings/TextIds.h"

#include "Settings/Window/LanguageText.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds both groups, selects mono and the first vocal option, and leaves OK enabled.
TInterVideoAC3Form::TInterVideoAC3Form(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LanguageText(Text::InterVideoAudioDecoderProperties));
    resize(385, 228);

    gbAudioChannels = new QGroupBox(LanguageText(Text::AudioChannels), this);
    tb2SpeakerMode = new QRadioButton(LanguageText(Text::Text2SpeakerMode), gbAudioChannels);
    rbMono = new QRadioButton(LanguageText(Text::Mono), gbAudioChannels);
    rbStereo = new QRadioButton(LanguageText(Text::Stereo), gbAudioChannels);
    rbDolbySurround = new QRadioButton(LanguageText(Text::DolbySurround), gbAudioChannels);
    rb3DAudio = new QRadioButton(LanguageText(Text::Text3DAudio), gbAudioChannels);
    rb4SpeakerMode = new QRadioButton(LanguageText(Text::Text4SpeakerMode), gbAudioChannels);
    rb6SpeakerMode = new QRadioButton(LanguageText(Text::Text6SpeakerMode51Channel), gbAudioChannels);
    rbEnabledSPDIFOutput = new QRadioButton(LanguageText(Text::EnableSPDIFOutput), gbAudioChannels);
    // Every button is driven from the mode value, so none is exclusive on its own.
    for (QRadioButton* button : {tb2SpeakerMode, rbMono, rbStereo, rbDolbySurround, rb3DAudio, rb4SpeakerMode,
                                 rb6SpeakerMode, rbEnabledSPDIFOutput})
        button->setAutoExclusive(false);
    // The group is not exclusive, so SetAudioChannels alone decides which button is checked.
    // Button ids are the mode numbers, and the two-speaker heading is not in the group.
    FModes = new QButtonGroup(this);
    FModes->setExclusive(false);
    // The index is the mode id: 0 mono, 1 stereo, 2 Dolby Surround, 3 3D, 4 four speakers, 5 six
    // speakers, 6 S/PDIF.
    QRadioButton* const order[] = {rbMono, rbStereo, rbDolbySurround, rb3DAudio,
                                         rb4SpeakerMode, rb6SpeakerMode, rbEnabledSPDIFOutput};
    for (int mode = 0; mode < 7; ++mode)
        FModes->addButton(order[mode], mode);
    auto* channels = new QGridLayout(gbAudioChannels);
    // The two-speaker heading spans both columns. Modes 0 to 3 sit in column 1 under it, indented
    // by the 16-pixel minimum of column 0.
    channels->addWidget(tb2SpeakerMode, 0, 0, 1, 2);
    channels->addWidget(rbMono, 1, 1);
    channels->addWidget(rbStereo, 2, 1);
    channels->addWidget(rbDolbySurround, 3, 1);
    channels->addWidget(rb3DAudio, 4, 1);
    channels->addWidget(rb4SpeakerMode, 5, 0, 1, 2);
    channels->addWidget(rb6SpeakerMode, 6, 0, 1, 2);
    channels->addWidget(rbEnabledSPDIFOutput, 7, 0, 1, 2);
    channels->setColumnMinimumWidth(0, 16);

    rgVocalOptions = new QGroupBox(LanguageText(Text::VocalOptions), this);
    // This group stays exclusive by default, so exactly one vocal option can be checked by the
    // user.
    FVocals = new QButtonGroup(this);
    auto* vocals = new QVBoxLayout(rgVocalOptions);
    for (int option = 0; option < 4; ++option) {
        // Caption ids Text::NoVocal + 0 to 3 must be consecutive, matching the option order.
        VocalButtons[option] = new QRadioButton(LanguageText(Text::NoVocal + option), rgVocalOptions);
        FVocals->addButton(VocalButtons[option], option);
        vocals->addWidget(VocalButtons[option]);
    }
    laInfo = new QLabel(LanguageText(Text::SelectingForEx3DAudioOrS), this);
    laInfo->setWordWrap(true);
    btOK = new QPushButton(LanguageText(Text::Accept2116), this);
    btCancel = new QPushButton(LanguageText(Text::Cancel2117), this);
    btOK->setDefault(true);

    auto* groups = new QHBoxLayout;
    groups->addWidget(gbAudioChannels);
    auto* right = new QVBoxLayout;
    right->addWidget(rgVocalOptions);
    right->addWidget(laInfo);
    right->addStretch();
    groups->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // Clicking the heading selects mono, the first of its four sub-modes.
    connect(tb2SpeakerMode, &QRadioButton::clicked, this, [this] { SetAudioChannels(0); });
    // In a non-exclusive group, clicking a checked button unchecks it. SetAudioChannels checks it
    // again, so a mode stays selected.
    connect(FModes, &QButtonGroup::idClicked, this, [this](int mode) { SetAudioChannels(mode); });
    connect(FVocals, &QButtonGroup::idClicked, this, [this] { UpdateOK(); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets FMode from its initial -1 to 0, which lets UpdateOK enable OK.
    SetAudioChannels(0);
    SetKaraoke(0);
}

// There is no range check. A mode outside 0 to 6 leaves all seven buttons unchecked and FMode out
// of range, so OK is disabled.
void TInterVideoAC3Form::SetAudioChannels(int mode)
{
    FMode = mode;
    for (int button = 0; button < 7; ++button)
        FModes->button(button)->setChecked(button == mode);
    // The heading is checked for the two-speaker modes 0 to 3: mode 2 checks Dolby Surround and
    // the heading, while mode 5 checks six speakers only. A negative mode also checks the heading.
    tb2SpeakerMode->setChecked(mode < 4);
    UpdateOK();
}

int TInterVideoAC3Form::AudioChannels() const
{
    // SetAudioChannels checks at most one button, so the first checked one is that mode. The loop
    // returns 0 when none is checked, for example after mode 9.
    for (int mode = 0; mode < 7; ++mode)
        if (FModes->button(mode)->isChecked())
            return mode;
    return 0;
}

void TInterVideoAC3Form::SetKaraoke(int option)
{
    // Out-of-range values fall back to option 0: 7 or -1 checks the first vocal button.
    VocalButtons[option >= 0 && option <= 3 ? option : 0]->setChecked(true);
    UpdateOK();
}

int TInterVideoAC3Form::Karaoke() const
{
    // checkedId is -1 when no button is checked, which maps to 0.
    return std::max(FVocals->checkedId(), 0);
}

void TInterVideoAC3Form::UpdateOK()
{
    // OK needs a mode in 0 to 6 and a checked vocal option.
    btOK->setEnabled(FMode >= 0 && FMode <= 6 && FVocals->checkedId() >= 0);
}

// Returns true whether the dialog is accepted or cancelled. On cancel, channels and karaoke keep
// their incoming values.
bool EditAC3Settings(int& channels, int& karaoke, QWidget* parent)
{
    TInterVideoAC3Form form(parent);
    // Out-of-range channels leave OK disabled, so such a dialog can only be cancelled.
    form.SetAudioChannels(channels);
    form.SetKaraoke(karaoke);
    if (form.exec() == QDialog::Accepted) {
        channels = form.AudioChannels();
        karaoke = form.Karaoke();
    }
    return true;
}
