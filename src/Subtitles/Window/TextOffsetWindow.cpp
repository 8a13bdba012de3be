/*
 * Builds the modal offset dialog: a one-digit sign display, a time amount, three range radio
 * buttons, and OK and Cancel. ShowOffsetDialog creates the form, presets it from the caller's
 * record, runs it modally and copies Result back only on accept. UpdateOk runs after construction,
 * after Preset, on each amount change and on each range click, so OK stays disabled until a range
 * is checked and the amount is nonzero.
 */
#include "Subtitles/Window/TextOffsetWindow.h"
#include "Settings/TextIds.h"

#include "Components/Widgets/DigitDisplay.h"
#include "Settings/Window/LanguageText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

TTextOffsetForm::TTextOffsetForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LanguageText(Text::OffsetSubtitles));
    SignDisplay = new TNumericDisplay(this);
    // One integer digit and no decimals, because the value is only ever the sign; it starts at +1.
    SignDisplay->SetDigitsInt(1);
    SignDisplay->SetDigitsRest(0);
    SignDisplay->SetShowZero(true);
    SignDisplay->SetValue(1);
    AmountDisplay = new TTimeDisplay(this);
    AmountDisplay->SetShowSeconds(true);

    FRangeBox = new QGroupBox(LanguageText(Text::MakeChanges), this);
    FRangeGroup = new QButtonGroup(this);
    auto* ranges = new QVBoxLayout(FRangeBox);
    // Button ids 0..2 match the Ranges indices and the record's Range, which Preset and Result
    // rely on. No button starts checked, so checkedId is -1 until one is chosen or preset.
    for (int i = 0; i < 3; ++i) {
        Ranges[i] = new QRadioButton(LanguageText(Text::ForAllSubtitles + i), FRangeBox);
        FRangeGroup->addButton(Ranges[i], i);
        ranges->addWidget(Ranges[i]);
    }
    OkButton = new QPushButton(LanguageText(Text::OK205), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(LanguageText(Text::Cancel206), this);

    auto* amount = new QHBoxLayout;
    amount->addWidget(SignDisplay);
    amount->addWidget(AmountDisplay);
    amount->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(amount);
    layout->addWidget(FRangeBox);
    layout->addLayout(buttons);

    // The sign display holds only +1 or -1: a click on its digit is taken back.
    SignDisplay->OnChangeValue = [this] {
        double v = SignDisplay->Value();
        // For example, 2 becomes 1 and -3 becomes -1. Zero is not negative, so it becomes +1.
        if (std::abs(v) != 1)
            SignDisplay->SetValue(v < 0 ? -1 : 1);
    };
    AmountDisplay->OnChangeValue = [this] { UpdateOk(); };
    connect(FRangeGroup, &QButtonGroup::idClicked, this, [this] { UpdateOk(); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

void TTextOffsetForm::Preset(const TOffsetRecord& record)
{
    if (record.HasValue) {
        // A zero offset takes the + sign, and the amount display only ever holds the magnitude.
        SignDisplay->SetValue(record.Offset >= 0 ? 1 : -1);
        AmountDisplay->SetValue(std::abs(record.Offset));
        // A stored range outside 0..2 falls back to the first button, so a preset record always
        // checks one.
        int range = record.Range >= 0 && record.Range <= 2 ? record.Range : 0;
        Ranges[range]->setChecked(true);
    }
    UpdateOk();
}

TOffsetRecord TTextOffsetForm::Result() const
{
    TOffsetRecord record;
    record.HasValue = true;
    // An amount of 0.5 with sign -1 gives an offset of -0.5.
    record.Offset = AmountDisplay->Value() * (SignDisplay->Value() < 0 ? -1 : 1);
    // With nothing checked, checkedId is -1 and max makes it range 0, though OK is disabled in
    // that state.
    record.Range = std::max(FRangeGroup->checkedId(), 0);
    return record;
}

void TTextOffsetForm::UpdateOk()
{
    OkButton->setEnabled(FRangeGroup->checkedId() >= 0 && AmountDisplay->Value() != 0);
}

bool ShowOffsetDialog(TOffsetRecord& record, QWidget* parent)
{
    TTextOffsetForm form(parent);
    form.Preset(record);
    // Cancel or closing the window leaves record untouched.
    if (form.exec() != QDialog::Accepted)
        return false;
    record = form.Result();
    return true;
}
