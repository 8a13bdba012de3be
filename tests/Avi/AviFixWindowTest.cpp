// The repair options dialog and the repair window on real damaged AVI files made by ffmpeg,
// with the questions answered by clicking the dialogs the way a user does.
#include "Avi/Window/AviFixSetupWindow.h"
#include "Avi/Window/AviFixWindow.h"
#include "Components/Widgets/MyProgressBar.h"

#include "AviBytes.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls answer for every modal dialog that comes up while the test waits.
class DialogAnswerer {
public:
    // Polls every 20 ms for the active modal widget and passes each new visible one to Answer.
    // Polling works only while an event loop runs, such as the one inside form.Run or a dialog's
    // own loop.
    explicit DialogAnswerer(std::function<void(QWidget*)> answer) : Answer(std::move(answer))
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != Last && modal->isVisible()) {
                Last = modal;
                Answer(modal);
            }
        });
        Timer.start(20);
    }

private:
    std::function<void(QWidget*)> Answer;
    QTimer Timer;
    // The dialog most recently answered, so a dialog still open at the next tick is not clicked
    // again.
    QWidget* Last = nullptr;
};

// Builds a left-button press and release at the widget's centre and delivers both synchronously
// with sendEvent. Labels have no click(), so this drives their own mouse handling instead.
void Click(QWidget* widget)
{
    QPoint centre = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

class AviFixWindow : public testing::Test {
protected:
    // TestApp comes first so that a QApplication exists before any widget is made. The clip is
    // generated once per suite and kept in memory; each test writes its own damaged copy from it.
    static void SetUpTestSuite()
    {
        TestApp();
        Clip = new std::string(ReadAll(MakeClip()));
    }
    static void TearDownTestSuite() { delete Clip; }

    static std::string MakeClip()
    {
        // Static, so the folder is created on the first call and lasts as long as the program.
        static TempFolder folder;
        std::string path = folder / "clip.avi";
        // Four seconds of 160x120 test pattern at 25 fps, MPEG-4 tagged XVID with a key frame
        // every 25 frames, plus MP3 sine audio. This needs ffmpeg on the PATH.
        std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:d=4 -f lavfi -i "
                     "sine=d=4 -c:v mpeg4 -vtag XVID -g 25 -c:a libmp3lame " + ShellQuote(path)).c_str());
        return path;
    }

    // The clip without its index, cut between two chunks: the repair asks question (A).
    static std::string CutClip()
    {
        // Takes the chunk at two thirds of the list. With 300 chunks, index 200's header position
        // becomes the file's end, so the file stops exactly between two chunks. The movi and RIFF
        // size fields still count the removed data.
        std::string bytes = WithoutIdx1(*Clip);
        auto chunks = MoviChunks(bytes);
        return bytes.substr(0, chunks[chunks.size() * 2 / 3].Position);
    }

    static std::string* Clip;
    TempFolder Folder;
};

std::string* AviFixWindow::Clip = nullptr;

TEST_F(AviFixWindow, OptionsDialogKeepsTheKeyFrameSearchesExclusive)
{
    TAviFixSetupForm form;
    TRepairOptions options = {true, false, true, false, true, true};
    form.ShowOptions(options, false);
    EXPECT_FALSE(form.cbVideoAntyFreeze->isEnabled());
    EXPECT_TRUE(form.cbSearchForVideoKeyFrameIfCorruptedVideoFrame->isChecked());

    // Checking one key-frame search clears the other, so at most one of the two is on.
    form.cbSearchForVideoKeyFrame->click();
    EXPECT_TRUE(form.cbSearchForVideoKeyFrame->isChecked());
    EXPECT_FALSE(form.cbSearchForVideoKeyFrameIfCorruptedVideoFrame->isChecked());
    Click(form.laCB3);  // the label toggles its box, which then wins
    EXPECT_TRUE(form.cbSearchForVideoKeyFrameIfCorruptedVideoFrame->isChecked());
    EXPECT_FALSE(form.cbSearchForVideoKeyFrame->isChecked());
    Click(form.laCB2);
    Click(form.laConfirmForAllFrames);
    form.cbSkipCorruptedFrames->click();

    // TakeOptions overwrites the copy with what the boxes now show, so the expected value reflects
    // only the clicks above.
    TRepairOptions taken = options;
    form.TakeOptions(taken);
    EXPECT_EQ(taken, (TRepairOptions{false, true, false, true, true, true}));

    form.ShowOptions(options, true);
    EXPECT_TRUE(form.cbVideoAntyFreeze->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Make choice");
}

TEST_F(AviFixWindow, RepairAsksShowsTheLogAndWritesTheReport)
{
    std::string path = Folder.Write("cut.avi", CutClip());
    TAviFixForm form;
    std::vector<std::string> asked;
    // Records each dialog in the order it appears. The options dialog is accepted; each message
    // box is answered Yes.
    DialogAnswerer answerer([&](QWidget* dialog) {
        if (auto* options = dynamic_cast<TAviFixSetupForm*>(dialog)) {
            asked.push_back("options");
            options->btOk->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            asked.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
            box->button(QMessageBox::Yes)->click();
        }
    });
    // Once the repair is over: the report, then the window is closed.
    QTimer finish;
    // An enabled Close button marks the end of the repair. Only then are the report and the close
    // clicked, once, because the timer stops itself.
    QObject::connect(&finish, &QTimer::timeout, [&] {
        if (form.btClose->isEnabled()) {
            finish.stop();
            form.btReport->click();
            form.btClose->click();
        }
    });
    finish.start(20);

    ASSERT_TRUE(form.Run(path));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "options");
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(asked[1].rfind("Question: (A) Error encountered while reading frame number ", 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find("Data is uncomplete.\nContinue?"), std::string::npos) << asked[1];
    EXPECT_EQ(form.windowTitle().toStdString(), "Fixing avi file - [" + path + "]");
    QString log = form.Memo->toPlainText();
    EXPECT_TRUE(log.startsWith("Begining of fixing avi file\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(" - no freezed frames\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("The report was written to " + QString::fromStdString(Folder / "AviFixInfo.Txt")))
        << log.toStdString();
    EXPECT_EQ(ReadAll(Folder / "AviFixInfo.Txt").rfind("------- Avi file info generated by Qorva -------\r\n", 0), 0u);
    EXPECT_EQ(form.MyProgressBar->Percent(), 100);
    EXPECT_FALSE(form.isVisible());
    // The index is in place behind the movi list.
    EXPECT_FALSE(Idx1Entries(ReadAll(path)).empty());
}

TEST_F(AviFixWindow, ClosingTheWindowStopsTheRepairAndLeavesTheFile)
{
    // Only the index is missing, so the scan has a whole movi list to work through when the close
    // arrives.
    std::string damaged = WithoutIdx1(*Clip);
    std::string path = Folder.Write("film.avi", damaged);
    TAviFixForm form;
    // The window is closed right after the options are accepted, while the scan runs.
    DialogAnswerer answerer([&](QWidget* dialog) {
        if (auto* options = dynamic_cast<TAviFixSetupForm*>(dialog)) {
            options->btOk->click();
            // Queued with a zero delay, so the close runs after the options dialog has returned
            // and the repair has begun.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        }
    });
    EXPECT_FALSE(form.Run(path));
    EXPECT_EQ(form.FailureReason(), "stopped by the user");
    // A stopped repair must leave every byte of the file as it was.
    EXPECT_EQ(ReadAll(path), damaged);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AviFixWindow, FilesThatCannotBeRepairedSayWhy)
{
    TAviFixForm form;
    EXPECT_THROW(form.Run(Folder / "gone.avi"), std::system_error);
    std::string readOnly = Folder.Write("locked.avi", WithoutIdx1(*Clip));
    chmod(readOnly.c_str(), 0444);
    // Permission bits do not stop root, so this check runs only for other users.
    if (geteuid() != 0) {  // root writes anyway
        EXPECT_THROW(TAviFixForm().Run(readOnly), std::system_error);
    }
    std::string text = Folder.Write("text.avi", std::string(200, 'x'));
    TAviFixForm textForm;
    // A refused file leaves the window open with Close enabled, and Run returns only after it is
    // clicked.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (textForm.btClose->isEnabled())
            textForm.btClose->click();
    });
    closer.start(20);
    EXPECT_FALSE(textForm.Run(text));
    EXPECT_EQ(textForm.FailureReason(), "not a RIFF file");
    EXPECT_EQ(ReadAll(text), std::string(200, 'x'));
}

} // namespace
