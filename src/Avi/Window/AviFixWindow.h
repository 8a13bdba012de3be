// The repair window: runs one repair on a worker thread while it shows the progress with the
// estimated end, the engine's log and its questions, and offers the report when it is done.
#pragma once

#include <QDialog>
#include <QEventLoop>

#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAviFix;
class TMyProgressBar;

class TAviFixForm : public QDialog {
public:
    explicit TAviFixForm(QWidget* parent = nullptr);

    // Repairs fileName and returns whether it is now indexed, once the repair has ended and the
    // window has been closed. Closing it while the repair runs stops the repair (a failure that
    // leaves the file as it was). Throws std::system_error when the file cannot be opened for
    // writing, and passes on a read error of the repair the same way.
    bool Run(const std::string& fileName);
    // Why the last Run did not fix the file, in plain words (empty when it did).
    const std::string& FailureReason() const { return FFailureReason; }

    TMyProgressBar* MyProgressBar;
    QLabel* laEstimation;
    QPlainTextEdit* Memo;
    QPushButton* btReport;
    QPushButton* btClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    void ConnectEngine(TAviFix& fix);
    void WriteReport(TAviFix& fix);
    // The engine's progress range start..start + length on the bar's 32-bit scale.
    void StartPhase(const QString& text, int64_t start, int64_t length);
    void ShowLatestPosition();

    std::atomic<bool> FStop = false;
    std::atomic<int64_t> FLatestPosition = 0;  // the engine's last progress, from its thread
    bool FRepairing = false;
    int FScaleShift = 0;  // positions are shifted right by this much to fit the bar
    QEventLoop FLoop;
    std::string FFailureReason;
};
