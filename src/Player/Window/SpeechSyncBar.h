// The strip a sync to speech shows over the top of the player: a progress bar while the
// film's sound is read, then for a few seconds the message saying what was done. A large
// subtitle file shows its reading in it too.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

class TSpeechSyncBar : public QWidget {
public:
    // Lies over the top of over (the player's window), without taking the focus.
    explicit TSpeechSyncBar(QWidget* over);

    void ShowProgress(const QString& text, double fraction);  // fraction 0..1
    void ShowMessage(const QString& text);                     // hides itself after a while
    QString Message() const;                                    // the text shown

private:
    void Place();

    QWidget* FOver;
    QLabel* FText;
    QProgressBar* FProgress;
    QTimer* FHideTimer;
};
