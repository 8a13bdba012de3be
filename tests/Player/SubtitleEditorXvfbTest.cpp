// The subtitle editor and the Lector with the player on a real X server: a caption's text and
// time changed while the film plays show on screen at once, at the new time; an offset saved
// is there after reopening; captions are read over the lowered film sound until a seek.
#include "Components/Widgets/DigitDisplay.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "Subtitles/Window/TextEditorWindow.h"
#include "Subtitles/Window/TextOffsetWindow.h"
#include "Subtitles/TTSUnit.h"
#include "support/CaptionedFilm.h"
#include "support/MediaClips.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/ScreenLook.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const Captions = "1\r\n00:00:01,000 --> 00:00:02,000\r\nJeden\r\n\r\n"
                             "2\r\n00:00:03,000 --> 00:00:04,000\r\nDwa\r\n\r\n"
                             "3\r\n00:00:05,000 --> 00:00:06,000\r\nTrzy\r\n\r\n";

class SubtitleEditorXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartQtOnXvfbDesktop("subtitle_editor_xvfb_tests", false)) << "Xvfb did not start";
    }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ASSERT_TRUE(MakeCaptionedFilm(Folder, Captions, 200, Film, SettingsFile));
    }

    TQorvaPlayer& Start()
    {
        TQorvaPlayer& player = Session.Start(SettingsFile, {Film});
        View = Session.View.get();
        return player;
    }

    // Caption-green pixels over the player's window at position (paused there).
    int CaptionPixelsAt(TDShowPlayerFrame& frame, double position, const std::string& name)
    {
        frame.SetFilePosition(position);
        ProcessFor(500);
        QImage shot = GrabScreen(QString::fromStdString("editor-" + name));
        QRect area(View->mapToGlobal(QPoint(0, 0)), View->size());
        return CountPixels(shot, area, [](int r, int g, int b) { return g > 200 && r < 80 && b < 80; });
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
    TPlayerView* View = nullptr;
};

}  // namespace

TEST_F(SubtitleEditorXvfb, EditWhilePlayingThenOffsetSaveAndReopen)
{
    TQorvaPlayer& player = Start();
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_EQ(player.CaptionList->Count(), 3);

    // The panel's editor button opens the one editor window on the list the player shows.
    ASSERT_TRUE(player.Panel);
    ASSERT_TRUE(player.Panel->rbSubtitleEditor->Enabled());
    ASSERT_TRUE(View->ClickMenuItem(PlayerMenu::MenuEdytujtekst));
    TTextEditorForm* editor = SubtitleEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(ProcessUntil([&] { return editor->isVisible(); }));
    EXPECT_EQ(editor->List(), player.CaptionList.get());
    editor->move(600, 300);

    // While the film plays: the second caption gets a long text and moves from 3 s to 6.5 s.
    editor->Select(1);
    editor->TextEdit->selectAll();
    QTest::keyClicks(editor->TextEdit, "A much longer caption now");
    editor->TimeDisplay->SetValue(6.5 / 86400);
    EXPECT_EQ(editor->Selected(), 2);
    ProcessFor(300);

    frame.Pause();
    const int first = CaptionPixelsAt(frame, 1.5, "first");
    EXPECT_GT(first, 100);
    EXPECT_EQ(CaptionPixelsAt(frame, 3.5, "old-time"), 0);
    const int moved = CaptionPixelsAt(frame, 6.8, "new-time");
    EXPECT_GT(moved, 2 * first) << "the new, longer text shows at the new time";

    // Shift every caption by -2 s in the offset dialog, save, reopen: the change is in the file.
    bool answered = false;
    QTimer::singleShot(300, [&] {
        auto* dialog = dynamic_cast<TTextOffsetForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->OkButton->isEnabled());  // the first use offers no amount
        dialog->SignDisplay->SetValue(-1);
        dialog->AmountDisplay->SetValue(2 / 86400.0);
        dialog->Ranges[orAll]->click();
        ProcessFor(200);
        GrabScreen("editor-offset-dialog");
        dialog->OkButton->click();
        answered = true;
    });
    editor->OffsetAction->trigger();
    ASSERT_TRUE(answered);
    EXPECT_GT(CaptionPixelsAt(frame, 4.8, "shifted"), 2 * first);
    ASSERT_TRUE(editor->Save());

    ASSERT_TRUE(player.LoadSubtitleFile(player.CaptionList->FileName));
    EXPECT_EQ(editor->List(), player.CaptionList.get()) << "the editor follows the new list";
    ASSERT_EQ(player.CaptionList->Count(), 3);
    EXPECT_DOUBLE_EQ(player.CaptionList->Get(0)->StartTime(), 0);  // 1 s - 2 s stops at 0
    EXPECT_DOUBLE_EQ(player.CaptionList->Get(1)->StartTime(), 3);
    EXPECT_EQ(player.CaptionList->Get(2)->GetText(), "A much longer caption now");
    EXPECT_NEAR(player.CaptionList->Get(2)->StartTime(), 4, 1);  // the format keeps whole seconds
    EXPECT_EQ(editor->TextEdit->text(), "Jeden");
}

TEST_F(SubtitleEditorXvfb, LectorSpeaksOverLoweredSoundAndStopsOnSeek)
{
    // The same captions over a film with a sound track, so that its volume can be lowered.
    ASSERT_TRUE(MakeClip("videotestsrc pattern=solid-color foreground-color=0xff0000c0 num-buffers=200 ! "
                         "video/x-raw,width=320,height=240,framerate=25/1 ! avenc_mpeg4 ! avimux name=mux ! "
                         "filesink location=" + ShellQuote(Film) +
                         " audiotestsrc num-buffers=400 samplesperbuffer=1000 ! "
                         "audio/x-raw,format=S16LE,rate=48000,channels=1 ! mux."));
    TQorvaPlayer& player = Start();
    ASSERT_TRUE(player.Settings->TTSEnabled);
    TDShowPlayerFrame& frame = *View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_TRUE(player.Lector().Voice());
    ASSERT_GT(player.Lector().Voice()->VoiceCount, 0);

    // "Jeden" at 1 s is read while the film's sound is 12 dB lower.
    ASSERT_TRUE(ProcessUntil([&] { return player.Lector().Voice()->Speaking() && player.Lector().FilmSoundDucked(); }, 5000));
    int volume = 0;
    ASSERT_TRUE(frame.GetAudioVolume(volume));
    EXPECT_EQ(volume, player.Volume - player.Settings->TTSDuckingDb);
    EXPECT_GT(player.Lector().CaptionSpeechTime(1.2), 1.5);  // until "Dwa" at 3 s

    // A seek stops the voice at once and the sound comes back.
    frame.SetFilePosition(6.5);
    player.RefreshPosition();
    ASSERT_TRUE(ProcessUntil([&] { return !player.Lector().Voice()->Speaking() && !player.Lector().FilmSoundDucked(); }, 500));
    ASSERT_TRUE(frame.GetAudioVolume(volume));
    EXPECT_EQ(volume, player.Volume);

    // "Say it" speaks at once.
    player.Lector().TestVoice("Qorva is the best player");
    EXPECT_TRUE(ProcessUntil([&] { return player.Lector().Voice()->Speaking(); }, 3000));
    EXPECT_FALSE(player.Lector().Voices().empty());
}
