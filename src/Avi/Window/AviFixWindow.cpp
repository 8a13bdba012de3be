// The repair window.
#include "Avi/Window/AviFixWindow.h"
#include "Settings/TextIds.h"

#include "Avi/AviFix.h"
#include "Avi/Window/AviFixSetupWindow.h"
#include "Components/Widgets/MyProgressBar.h"
#include "Settings/Window/LanguageText.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

namespace {

// Runs one TAviFix repair on a worker thread while the window's own event loop keeps the display
// responsive. The engine calls its progress, message and question hooks from the worker thread,
// and OnMainThread carries each of them to the window's thread. Progress and log lines are queued,
// while questions block the worker until the user answers. Run starts the worker, spins FLoop
// until the worker queues a quit, then joins it. Afterwards it rethrows any exception from the
// engine, or else spins FLoop again until the window is closed. Closing the window during the
// repair only sets FStop, which the next progress callback passes back to the engine as abort.
QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Runs call on the window's (main) thread; from a worker thread it waits for the answer
// when wait, else it is queued behind what was queued before.
template <typename Call>
void OnMainThread(QObject* window, Call call, bool wait = false)
{
    // Called on the window's own thread, the call runs directly: a blocking queued invocation into
    // its own thread would deadlock.
    if (QThread::currentThread() == window->thread())
        call();
    else
        QMetaObject::invokeMethod(window, call, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// The engine's questions, asked by the window on the main thread while the worker waits.
class TWindowQuestions : public TAviFixQuestions {
public:
    // beforeAsking: brings the window up to date, so the question is asked where the repair is.
    TWindowQuestions(QWidget* window, std::function<void()> beforeAsking)
        : Window(window), BeforeAsking(std::move(beforeAsking))
    {
    }

    bool AskOptions(TRepairOptions& options, bool firstQuestion) override
    {
        bool accepted = false;
        // The lambda captures the locals by reference, which holds because the worker waits until
        // the call has run.
        OnMainThread(Window, [&] {
            BeforeAsking();
            accepted = AskRepairOptions(Window, options, firstQuestion);
        }, true);
        return accepted;
    }

    bool AskYesNo(const std::string& caption, const std::string& text, bool errorSymbol) override
    {
        bool yes = false;
        OnMainThread(Window, [&] {
            BeforeAsking();
            QMessageBox box(errorSymbol ? QMessageBox::Critical : QMessageBox::Question, FromUtf8(caption),
                            FromUtf8(text).replace('\r', "").trimmed(), QMessageBox::Yes | QMessageBox::No, Window);
            yes = box.exec() == QMessageBox::Yes;
        }, true);
        return yes;
    }

private:
    QWidget* Window;
    std::function<void()> BeforeAsking;
};

} // namespace

TAviFixForm::TAviFixForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LanguageText(Text::FixingAviFile));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    MyProgressBar = new TMyProgressBar(this);
    MyProgressBar->setFixedHeight(21);
    MyProgressBar->SetColorDone(QColor(0, 223, 0));
    MyProgressBar->SetColorToDo(QColor(0, 145, 0));
    MyProgressBar->SetColorFrame(Qt::green);
    QPalette palette = MyProgressBar->palette();
    palette.setColor(QPalette::WindowText, Qt::yellow);
    MyProgressBar->setPalette(palette);
    QFont bold = MyProgressBar->font();
    bold.setBold(true);
    MyProgressBar->setFont(bold);
    MyProgressBar->SetInfoText(LanguageText(Text::SearchingAviFile));
    MyProgressBar->SetTextHour(LanguageText(Text::At));
    MyProgressBar->SetTextEndTime(LanguageText(Text::EstimatedDateAndTime));
    laEstimation = new QLabel(this);
    laEstimation->setAlignment(Qt::AlignCenter);
    MyProgressBar->SetLinkInfoLabel(laEstimation);
    MyProgressBar->ResetEstimate();

    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMinimumHeight(111);

    btReport = new QPushButton(LanguageText(Text::SaveReport), this);
    btReport->setEnabled(false);
    btClose = new QPushButton(LanguageText(Text::Close), this);
    btClose->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btReport);
    buttons->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MyProgressBar);
    layout->addWidget(laEstimation);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
    resize(440, 280);

    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

void TAviFixForm::StartPhase(const QString& text, int64_t start, int64_t length)
{
    FScaleShift = 0;
    // Picks the smallest shift that brings the range end to half of INT32_MAX or below. For
    // example, an end of 3e9 gives 1.5e9 at shift 1, still above 1073741823, and 7.5e8 at shift 2,
    // so FScaleShift becomes 2.
    while (((start + length) >> FScaleShift) > INT32_MAX / 2)
        ++FScaleShift;
    MyProgressBar->SetInfoText(text);
    // The maximum is raised to INT32_MAX before the new minimum is set, so the minimum is never
    // set above a maximum left from an earlier phase.
    MyProgressBar->SetMax(INT32_MAX);
    MyProgressBar->SetMin(int32_t(start >> FScaleShift));
    MyProgressBar->SetMax(int32_t((start + length) >> FScaleShift));
    MyProgressBar->SetPosition(MyProgressBar->Min());
    MyProgressBar->ResetEstimate();
}

void TAviFixForm::ShowLatestPosition()
{
    MyProgressBar->SetPosition(int32_t(FLatestPosition >> FScaleShift));
}

void TAviFixForm::ConnectEngine(TAviFix& fix)
{
    fix.OnScanStart = [this](const std::string& text, int64_t start, int64_t length) {
        OnMainThread(this, [this, text = FromUtf8(text), start, length] { StartPhase(text, start, length); });
    };
    // Progress reaches the window about 25 times a second, however fast the engine runs; the
    // window always shows the latest position.
    fix.OnScanProgress = [this, last = std::chrono::steady_clock::time_point()](int64_t position, bool& abort) mutable {
        // abort and the latest position are updated on every call, even when the display update
        // below is skipped, so a stop request is seen at the next report.
        abort = FStop;
        FLatestPosition = position;
        auto now = std::chrono::steady_clock::now();
        // Calls on the window's own thread are never throttled.
        if (now - last < std::chrono::milliseconds(40) && QThread::currentThread() != thread())
            return;
        last = now;
        // Queued without waiting, so the worker never stalls on drawing.
        OnMainThread(this, [this] { ShowLatestPosition(); });
    };
    fix.OnScanMessage = [this](const std::string& text) {
        OnMainThread(this, [this, line = FromUtf8(text)] { Memo->appendPlainText(line); });
    };
}

bool TAviFixForm::Run(const std::string& fileName)
{
    setWindowTitle(windowTitle() + " - [" + FromUtf8(fileName) + "]");
    // The engine's constructor throws before the window is shown when the file cannot be opened.
    TAviFix fix(fileName);
    TWindowQuestions questions(this, [this] { ShowLatestPosition(); });
    fix.Questions = &questions;
    ConnectEngine(fix);
    show();

    bool repaired = false;
    std::exception_ptr failure;
    // Set before the worker starts, so a close attempt from this point on is turned into a stop
    // request.
    FRepairing = true;
    std::thread worker([&] {
        try {
            repaired = fix.Repair();
        } catch (...) {
            failure = std::current_exception();
        }
        // The quit is queued, so it waits for FLoop to process it even when the repair ends before
        // FLoop.exec has started.
        QMetaObject::invokeMethod(&FLoop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    FLoop.exec();
    // The worker captures fix, repaired and failure by reference, so it must be joined before Run
    // can leave this scope.
    worker.join();
    FRepairing = false;
    FFailureReason = repaired ? std::string() : fix.RefusalReason();
    if (failure) {
        // FRepairing is already false, so this close is accepted before the exception is passed
        // on.
        close();
        std::rethrow_exception(failure);
    }
    // Holding Ctrl as the repair ends asks for the report at once.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
        WriteReport(fix);

    // After a user stop, the window hides at once without offering a report.
    if (!FStop) {
        MyProgressBar->SetPosition(MyProgressBar->Max());
        laEstimation->hide();
        btReport->setEnabled(true);
        btClose->setEnabled(true);
        btClose->setDefault(true);
        btClose->setFocus();
        // The connection captures the local fix by reference, so it is removed before Run returns.
        auto report = connect(btReport, &QPushButton::clicked, this, [this, &fix] { WriteReport(fix); });
        // This loop ends when closeEvent quits it, through the Close button, Escape via reject, or
        // the window's close box.
        FLoop.exec();
        disconnect(report);
    }
    hide();
    return repaired;
}

void TAviFixForm::WriteReport(TAviFix& fix)
{
    bool written = fix.WriteReport();
    MyProgressBar->SetPosition(MyProgressBar->Max());
    if (written)
        Memo->appendPlainText(LanguageText(Text::TheReportWasWrittenTo) + " " + FromUtf8(fix.ReportFileName()));
    else
        Memo->appendPlainText(LanguageText(Text::Error) + ": " + FromUtf8(fix.ReportFileName()));
}

void TAviFixForm::closeEvent(QCloseEvent* event)
{
    if (FRepairing) {
        // The engine stops at its next progress report; Run closes the window then.
        FStop = true;
        // The event is ignored so the window stays open; Run finishes the shutdown after the
        // worker returns.
        event->ignore();
        return;
    }
    FLoop.quit();
    QDialog::closeEvent(event);
}
