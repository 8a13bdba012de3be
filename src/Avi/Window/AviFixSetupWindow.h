// The repair options dialog: asked before the scan and again at damaged frames, it sets what
// the repair drops after damage and whether it looks for frozen video frames.
#pragma once

#include "Avi/AviFix.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TAviFixSetupForm : public QDialog {
public:
    explicit TAviFixSetupForm(QWidget* parent = nullptr);

    // The boxes from options 0, 1, 2, 3 and 5; the anti-freeze box can be changed only at the first question.
    void ShowOptions(const TRepairOptions& options, bool firstQuestion);
    // The boxes back into options 0, 1, 2, 3 and 5.
    void TakeOptions(TRepairOptions& options) const;

    QGroupBox* GroupBox;
    QCheckBox* cbVideoAntyFreeze;
    QCheckBox* cbSkipCorruptedFrames;
    QCheckBox* cbSearchForVideoKeyFrame;
    QLabel* laCB2;
    QCheckBox* cbSearchForVideoKeyFrameIfCorruptedVideoFrame;
    QLabel* laCB3;
    QCheckBox* cbConfirmForAllFrames;
    QLabel* laConfirmForAllFrames;
    QPushButton* btOk;
    QPushButton* btCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The two key-frame searches exclude each other: the one not clicked gives way.
    void KeepKeyFrameSearchesExclusive(QCheckBox* clicked);
};

// Asks the options dialog on behalf of the engine (on the main thread).
bool AskRepairOptions(QWidget* parent, TRepairOptions& options, bool firstQuestion);
