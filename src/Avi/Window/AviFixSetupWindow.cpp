// The repair options dialog.
#include "Avi/Window/AviFixSetupWindow.h"
#include "Settings/TextIds.h"

#include "Settings/Window/LanguageText.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the repair options dialog, fills its boxes from a TRepairOptions and copies them back.
// The anti-freeze and skip-corrupted boxes span both grid columns. The other three are bare boxes,
// each beside a word-wrapped label that eventFilter turns into a click target. AskRepairOptions
// fixes the call order: construct, ShowOptions, exec, and TakeOptions only on acceptance, so a
// cancelled dialog leaves the options untouched. The two key-frame searches are kept exclusive
// only when the user clicks them. roFirstQuestion is never read or written here; it arrives only
// as the firstQuestion argument.
TAviFixSetupForm::TAviFixSetupForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LanguageText(Text::MakeChoice));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    GroupBox = new QGroupBox(LanguageText(Text::TakeSpecificActionImmediately), this);
    cbVideoAntyFreeze = new QCheckBox(LanguageText(Text::FixingFreezedVideoFrames), GroupBox);
    cbVideoAntyFreeze->setToolTip(LanguageText(Text::DecompressAllVideoFrames));
    cbSkipCorruptedFrames = new QCheckBox(LanguageText(Text::SkipCorruptedFrame), GroupBox);
    cbSkipCorruptedFrames->setToolTip(LanguageText(Text::SkipOnlyCorruptedFrameIt));
    // The long captions sit in word-wrapped labels beside bare boxes; a click on one toggles its box.
    auto labelledBox = [this](int caption, int hint, QCheckBox*& box, QLabel*& label) {
        box = new QCheckBox(GroupBox);
        // A hint id of 0 means no tooltip; only the third box is made without one.
        box->setToolTip(hint ? LanguageText(hint) : QString());
        label = new QLabel(LanguageText(caption), GroupBox);
        label->setWordWrap(true);
        // The label copies the box's tooltip, so hovering over either one shows the same hint.
        label->setToolTip(box->toolTip());
        // The dialog itself filters the label's events, which is how eventFilter receives the
        // clicks on the captions.
        label->installEventFilter(this);
    };
    labelledBox(602, 601, cbSearchForVideoKeyFrame, laCB2);
    labelledBox(604, 603, cbSearchForVideoKeyFrameIfCorruptedVideoFrame, laCB3);
    labelledBox(610, 0, cbConfirmForAllFrames, laConfirmForAllFrames);
    // Only the third caption has every '&' removed from its text; the other two are shown as
    // LanguageText returns them.
    laConfirmForAllFrames->setText(laConfirmForAllFrames->text().remove('&'));

    auto* options = new QGridLayout(GroupBox);
    options->addWidget(cbVideoAntyFreeze, 0, 0, 1, 2);
    options->addWidget(cbSkipCorruptedFrames, 1, 0, 1, 2);
    int row = 2;
    for (auto [box, label] : {std::pair{cbSearchForVideoKeyFrame, laCB2},
                              std::pair{cbSearchForVideoKeyFrameIfCorruptedVideoFrame, laCB3},
                              std::pair{cbConfirmForAllFrames, laConfirmForAllFrames}}) {
        // AlignTop keeps the box level with the first line of a label that wraps onto several
        // lines.
        options->addWidget(box, row, 0, Qt::AlignTop);
        options->addWidget(label, row++, 1);
    }
    // Only the label column stretches, so widening the dialog gives the captions more room and
    // fewer wrapped lines.
    options->setColumnStretch(1, 1);

    btOk = new QPushButton(LanguageText(Text::Accept), this);
    btOk->setDefault(true);
    btCancel = new QPushButton(LanguageText(Text::Cancel), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    layout->addLayout(buttons);
    setMinimumWidth(450);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only clicks: filling the boxes from the options must not change them.
    connect(cbSearchForVideoKeyFrame, &QCheckBox::clicked, this,
            [this] { KeepKeyFrameSearchesExclusive(cbSearchForVideoKeyFrame); });
    connect(cbSearchForVideoKeyFrameIfCorruptedVideoFrame, &QCheckBox::clicked, this,
            [this] { KeepKeyFrameSearchesExclusive(cbSearchForVideoKeyFrameIfCorruptedVideoFrame); });
}

void TAviFixSetupForm::ShowOptions(const TRepairOptions& options, bool firstQuestion)
{
    // setChecked emits no clicked signal, so options with both key-frame searches on show both
    // boxes checked.
    cbSkipCorruptedFrames->setChecked(options[roSkipCorruptedFrame]);
    cbSearchForVideoKeyFrame->setChecked(options[roSkipToVideoKeyFrame]);
    cbSearchForVideoKeyFrameIfCorruptedVideoFrame->setChecked(options[roSkipToVideoKeyFrameIfVideo]);
    cbConfirmForAllFrames->setChecked(options[roApplyToAll]);
    cbVideoAntyFreeze->setChecked(options[roVideoAntiFreeze]);
    // A disabled box still reports its checked state, so TakeOptions hands back the anti-freeze
    // value unchanged after a later question.
    cbVideoAntyFreeze->setEnabled(firstQuestion);
}

void TAviFixSetupForm::TakeOptions(TRepairOptions& options) const
{
    // Writes the five shown options; roFirstQuestion keeps whatever value it had.
    options[roSkipCorruptedFrame] = cbSkipCorruptedFrames->isChecked();
    options[roSkipToVideoKeyFrame] = cbSearchForVideoKeyFrame->isChecked();
    options[roSkipToVideoKeyFrameIfVideo] = cbSearchForVideoKeyFrameIfCorruptedVideoFrame->isChecked();
    options[roApplyToAll] = cbConfirmForAllFrames->isChecked();
    options[roVideoAntiFreeze] = cbVideoAntyFreeze->isChecked();
}

bool TAviFixSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the left-button release counts; presses and other buttons go on to the default
    // handling.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (auto [label, box] : {std::pair{laCB2, cbSearchForVideoKeyFrame},
                                  std::pair{laCB3, cbSearchForVideoKeyFrameIfCorruptedVideoFrame},
                                  std::pair{laConfirmForAllFrames, cbConfirmForAllFrames}})
            if (watched == label && box->isEnabled()) {
                // click() toggles the box and emits clicked, so the exclusivity lambda runs just
                // as it does for a click on the box itself. Returning true consumes the release; a
                // disabled box falls through unchanged.
                box->click();
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void TAviFixSetupForm::KeepKeyFrameSearchesExclusive(QCheckBox* clicked)
{
    // Runs after the click has toggled the box. For example, with the first search checked,
    // clicking the second makes both checked, so the first is unchecked. Unchecking a box never
    // affects the other one.
    if (cbSearchForVideoKeyFrame->isChecked() && cbSearchForVideoKeyFrameIfCorruptedVideoFrame->isChecked())
        (clicked == cbSearchForVideoKeyFrame ? cbSearchForVideoKeyFrameIfCorruptedVideoFrame : cbSearchForVideoKeyFrame)
            ->setChecked(false);
}

bool AskRepairOptions(QWidget* parent, TRepairOptions& options, bool firstQuestion)
{
    TAviFixSetupForm form(parent);
    form.ShowOptions(options, firstQuestion);
    // Cancel, Escape or closing the window all return false without writing to options.
    if (form.exec() != QDialog::Accepted)
        return false;
    form.TakeOptions(options);
    return true;
}
