// TTextOffsetForm: the small modal dialog that asks how far and which captions to shift —
// a sign, an amount as a time and a range.
#pragma once

#include "Subtitles/CaptionEditing.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TNumericDisplay;
class TTimeDisplay;

class TTextOffsetForm : public QDialog {
public:
    explicit TTextOffsetForm(QWidget* parent = nullptr);

    // Presets the fields from record (when it has a value).
    void Preset(const TOffsetRecord& record);
    // The fields as a record: offset = amount x sign; no range counts as 0.
    TOffsetRecord Result() const;

    TNumericDisplay* SignDisplay;
    TTimeDisplay* AmountDisplay;
    QRadioButton* Ranges[3];
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void UpdateOk();
    QButtonGroup* FRangeGroup;
    QGroupBox* FRangeBox;
};

// Runs the dialog modally on record; on OK stores the choice and returns true.
bool ShowOffsetDialog(TOffsetRecord& record, QWidget* parent = nullptr);
