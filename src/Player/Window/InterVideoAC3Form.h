// TInterVideoAC3Form: the AC3 decoder's settings dialog: speaker mode and vocal option.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TInterVideoAC3Form : public QDialog {
public:
    explicit TInterVideoAC3Form(QWidget* parent = nullptr);

    // Speaker mode 0-6 (0 mono ... 6 S/PDIF); setting it refreshes every radio button.
    void SetAudioChannels(int mode);
    // The first checked of mono, stereo, Dolby Surround, 3D, four, six, S/PDIF (0 when none).
    int AudioChannels() const;
    // Vocal option 0-3; other values select 0.
    void SetKaraoke(int option);
    int Karaoke() const;  // the group's index, 0 when none

    QGroupBox* gbAudioChannels;
    QRadioButton *tb2SpeakerMode, *rbMono, *rbStereo, *rbDolbySurround, *rb3DAudio;
    QRadioButton *rb4SpeakerMode, *rb6SpeakerMode, *rbEnabledSPDIFOutput;
    QGroupBox* rgVocalOptions;
    QRadioButton* VocalButtons[4];
    QLabel* laInfo;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    QButtonGroup* FModes;   // the two-speaker choices
    QButtonGroup* FVocals;
    int FMode = -1;
    void UpdateOK();
};

// Runs the dialog modally with the two values; on OK both take the dialog's values.
bool EditAC3Settings(int& channels, int& karaoke, QWidget* parent = nullptr);
