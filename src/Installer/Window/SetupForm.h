// The setup wizard's window: steps through the project's page sequence, runs the install
// engine on a worker thread on the progress page and rolls a failed or cancelled run back.
#pragma once

#include "Installer/RunInstall.h"
#include "Installer/SetupConfig.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

class QVBoxLayout;
class TMyProgressBar;
class TURLPanel;

// One page's controls; the form asks it whether Next is enabled and whether it may be left.
class TBaseFrame : public QWidget {
public:
    TBaseFrame(TWizardPage page, QWidget* parent) : QWidget(parent), Page(page) {}
    const TWizardPage Page;
    std::function<bool()> NextEnabled = [] { return true; };
    std::function<bool()> CanLeave = [] { return true; };
};

class TSetupForm : public QWidget {
public:
    // config is loaded and its system variables set; install has its SetupFile and SourceFolder.
    TSetupForm(TSetupConfig& config, TRunInstall& install, QWidget* parent = nullptr);
    ~TSetupForm() override;

    // The first page: the offer to undo an interrupted run when its journal exists, else the
    // sequence's first page.
    void Start();
    void ShowPage(TWizardPage page);
    void Next();
    void Back();
    // Asks question 1; on yes the run stops (before the next file while installing).
    void Cancel();
    void OK();

    TWizardPage CurrentPage() const { return FPage ? FPage->Page : wpNotFinish; }
    TBaseFrame* Page() const { return FPage; }
    bool Installing() const { return FWorker.joinable(); }
    // The page's Next rule may change with its controls.
    void UpdateButtons();

    QLabel* ImageBanner;
    QLabel* laDialogTitile;
    QLabel* laDialogSubTitle;
    QPushButton* btPrev;
    QPushButton* btNext;
    QPushButton* btCancel;
    QPushButton* btOK;
    TURLPanel* URLPanel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString Text(int number) const;
    // Message textNumber ("%s" filled with value); with question, yes or no.
    int Ask(int textNumber, bool question, const QString& value = {});
    QImage Picture(const std::string& name);
    void ShowBanner(TWizardPage page);
    TBaseFrame* BuildPage(TWizardPage page);
    // One builder per page: its texts and controls into layout.
    void BuildLanguagePage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildWelcomePage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildDocumentPage(TBaseFrame* frame, QVBoxLayout* layout, TWizardPage page);
    void BuildFolderPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildInstallTypePage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildFeaturesPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildGroupPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildStartPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildProgressPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildRebootPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildFinishPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildNotFinishedPage(TBaseFrame* frame, QVBoxLayout* layout);
    void BuildUndoInterruptedPage(TBaseFrame* frame, QVBoxLayout* layout);
    void StartInstall();
    void InstallFinished(bool ok);
    void ShowProgress();
    bool OverwriteQuestion(const std::string& path, bool& applyToAll);

    TSetupConfig& Config;
    TRunInstall& Install;
    QPointer<TBaseFrame> FPage;
    bool FCancelled = false;
    bool FRebootChosen = false;
    bool FInstallStarted = false;
    std::map<std::string, QImage> FPictures;
    QImage FBackground;

    // What the worker reports, taken over by the window's timer.
    std::thread FWorker;
    std::mutex FProgressLock;
    struct {
        int64_t FileMin = 0, FileMax = 1, FilePosition = 0, TotalMin = 0, TotalMax = 1, TotalPosition = 0;
        std::string Path;
        bool Changed = false;
    } FProgress;
    QTimer FProgressTimer;
    QPointer<TMyProgressBar> FFileBar, FTotalBar;
    QPointer<QLabel> FStatus;
};

// Text of the project ("\r" line breaks) as the window shows it.
QString WizardText(const std::string& text);
