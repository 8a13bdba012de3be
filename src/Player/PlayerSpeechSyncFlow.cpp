// TQorvaPlayer: Subtitles > Sync to speech. The film's sound is read in the background while
// it plays, the captions move at once to where the speech is, a message says how far, one
// command undoes it, and the settings keep the correction for this film and subtitle file.
#include "Player/QorvaPlayerApp.h"
#include "Settings/TextIds.h"

#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/SpeechSyncBar.h"
#include "Player/SpeechSyncRun.h"
#include "Settings/Window/LanguageText.h"
#include "Settings/SpeechSyncMemory.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/TextEditorWindow.h"
#include "qlib/Trace.h"

#include <QTimer>

#include <cmath>

namespace {

// Ids of the texts that LanguageText looks up for the sync bar's messages.
enum : int {
    txReadingSound = 3402,
    txMovedLater = 3403,
    txMovedEarlier = 3404,
    txTimedFor = 3405,
    txAlreadyInSync = 3406,
    txNoSound = 3407,
    txNoSpeech = 3408,
    txTooFewCaptions = 3409,
    txUnsure = 3410,
    txSoundUnreadable = 3411,
    txSyncUndone = 3412,
};

// Interval of the main-thread timer that polls the background run.
constexpr int PollMilliseconds = 100;

// "Moved 2.4 s later, timed for 25 fps".
QString MovedText(double scale, double offset, double timedForFps)
{
    QString text = LanguageText(offset < Text::PlayPause ? txMovedEarlier : txMovedLater)
                       .replace("%s", QString::number(std::fabs(offset), 'f', 1));
    // The frame-rate part is added only when the fit also rescaled the times and the scale matched
    // a known frame rate.
    if (scale != 1 && timedForFps > 0)
        text += ", " + LanguageText(txTimedFor).replace("%s", QString::number(timedForFps, 'g', 5));
    return text;
}

// The frame rate a scale stands for, 0 when none of the known ones.
double TimedForFps(double scale)
{
    // Matches within 1e-6. A scale that is none of the known ones gives 0, which MovedText takes
    // as no frame rate to name.
    for (const auto& known : SyncScales)
        if (std::fabs(known.Ratio - scale) < 1e-6)
            return known.TimedForFps;
    return 0;
}

QString RefusalText(const TSpeechSyncRun& run)
{
    const TSpeechActivity& activity = run.Activity();
    // Sound problems come before the fit's status: first a film opened without audio, then sound
    // that could not be read. An empty result means the fit is to be applied.
    if (activity.Opened && !activity.HasAudio)
        return LanguageText(txNoSound);
    if (!activity.Read)
        return LanguageText(txSoundUnreadable);
    switch (run.Fit().Status) {
    case TSpeechSyncStatus::TooFewCaptions: return LanguageText(txTooFewCaptions);
    case TSpeechSyncStatus::NoSpeech: return LanguageText(txNoSpeech);
    case TSpeechSyncStatus::Unsure: return LanguageText(txUnsure);
    case TSpeechSyncStatus::AlreadyInSync: return LanguageText(txAlreadyInSync);
    case TSpeechSyncStatus::Fitted: break;
    }
    return {};
}

}  // namespace

TSpeechSyncBar& TQorvaPlayer::SpeechSyncBar()
{
    // Created on first use, with the view as its parent.
    if (!FSpeechSyncBar)
        FSpeechSyncBar = new TSpeechSyncBar(View());
    return *FSpeechSyncBar;
}

void TQorvaPlayer::SyncToSpeech()
{
    TDShowPlayerFrame* frame = Frame();
    // Only one run at a time, and none without a frame, a film name or captions.
    if (FSpeechSyncRun || !frame || CurrentFileName.empty() || !CaptionList || CaptionList->Count() == 0)
        return;
    // The list pointer and its removal count are kept so PollSpeechSync can tell whether the
    // captions were replaced or edited during the read.
    FSpeechSyncList = CaptionList.get();
    FSpeechSyncRemovals = CaptionList->RemovalCount();
    // A negative audio stream index from the frame is taken as stream 0. The run is given the
    // caption times as they are now.
    FSpeechSyncRun = std::make_unique<TSpeechSyncRun>(CurrentFileName, std::max(0, frame->CurrentAudioStream()),
                                                      CaptionTimes(*CaptionList));
    SpeechSyncBar().ShowProgress(LanguageText(txReadingSound), 0);
    if (!FSpeechSyncTimer) {
        FSpeechSyncTimer = new QTimer(this);
        connect(FSpeechSyncTimer, &QTimer::timeout, this, [this] { PollSpeechSync(); });
    }
    // The timer is created once and reused, and each start begins polling again.
    FSpeechSyncTimer->start(PollMilliseconds);
}

void TQorvaPlayer::PollSpeechSync()
{
    // A tick that arrives after the run was dropped only stops the polling.
    if (!FSpeechSyncRun) {
        FSpeechSyncTimer->stop();
        return;
    }
    if (!FSpeechSyncRun->Finished()) {
        SpeechSyncBar().ShowProgress(LanguageText(txReadingSound), FSpeechSyncRun->Progress());
        return;
    }
    FSpeechSyncTimer->stop();
    // Moving the run out empties FSpeechSyncRun, so SyncToSpeech can start a new run and later
    // ticks stop the timer.
    std::unique_ptr<TSpeechSyncRun> run = std::move(FSpeechSyncRun);
    // other subtitles were loaded, or these edited, while the sound was read
    if (CaptionList.get() != FSpeechSyncList || CaptionList->RemovalCount() != FSpeechSyncRemovals) {
        // The result no longer belongs to the captions on show, so it is dropped without a
        // message.
        if (FSpeechSyncBar)
            FSpeechSyncBar->hide();
        return;
    }
    const TSpeechSync& fit = run->Fit();
    TraceFormat("[TQorvaPlayer.SyncToSpeech] %s: status %d, offset %.3f, scale %.6f, confidence %.3f",
                run->Film().c_str(), int(fit.Status), fit.Offset, fit.Scale, fit.Confidence);
    QString refusal = RefusalText(*run);
    if (refusal.isEmpty())
        MoveCaptionsBySync(fit.Scale, fit.Offset, true);
    SpeechSyncBar().ShowMessage(refusal.isEmpty() ? MovedText(fit.Scale, fit.Offset, fit.TimedForFps) : refusal);
}

void TQorvaPlayer::MoveCaptionsBySync(double scale, double offset, bool remember)
{
    // The times before the move and the correction as it stood are saved together, so
    // UndoSpeechSync can restore both.
    FSyncUndo.Times = CaptionTimes(*CaptionList);
    FSyncUndo.FromFile = FSyncFromFile;
    RetimeCaptions(*CaptionList, scale, offset);
    FSyncUndo.List = CaptionList.get();
    FSyncUndo.Removals = CaptionList->RemovalCount();
    // the correction from the file's own times, which is what the settings keep
    FSyncFromFile = {FSyncFromFile.first * scale, FSyncFromFile.second * scale + offset};
    if (remember)
        RememberSpeechSync(Settings->SettingsFileName(), CurrentFileName, CaptionList->FileName,
                           TRememberedSync{FSyncFromFile.first, FSyncFromFile.second});
    RefreshSubtitleEditor(CaptionList.get());
}

bool TQorvaPlayer::SpeechSyncUndoable() const
{
    // Undo is offered only for the same list object, with no removals since the move and the same
    // caption count as the saved times.
    return CaptionList && FSyncUndo.List == CaptionList.get() && CaptionList->RemovalCount() == FSyncUndo.Removals &&
           int(FSyncUndo.Times.size()) == CaptionList->Count();
}

void TQorvaPlayer::UndoSpeechSync()
{
    if (!SpeechSyncUndoable())
        return;
    // The saved times are written back under the list lock, and each caption's duration is taken
    // from its saved end minus its saved start.
    CaptionList->Lock();
    for (int i = 0; i < CaptionList->Count(); ++i) {
        TFilmCaptionData* caption = CaptionList->Get(i);
        caption->SetStartTime(FSyncUndo.Times[size_t(i)].Start);
        caption->SetDuration(FSyncUndo.Times[size_t(i)].End - FSyncUndo.Times[size_t(i)].Start);
    }
    CaptionList->Edited();
    CaptionList->Unlock();
    FSyncFromFile = FSyncUndo.FromFile;
    // Only one undo is possible; clearing FSyncUndo makes SpeechSyncUndoable false.
    FSyncUndo = {};
    // When the file is back at scale 1 and offset 0, nullopt is passed instead of an identity
    // correction.
    const bool unchanged = FSyncFromFile.first == 1 && FSyncFromFile.second == 0;
    RememberSpeechSync(Settings->SettingsFileName(), CurrentFileName, CaptionList->FileName,
                       unchanged ? std::nullopt : std::optional(TRememberedSync{FSyncFromFile.first, FSyncFromFile.second}));
    RefreshSubtitleEditor(CaptionList.get());
    SpeechSyncBar().ShowMessage(LanguageText(txSyncUndone));
}

void TQorvaPlayer::ApplyRememberedSync()
{
    // Every list starts from its file's own times with nothing to undo, even when no correction is
    // remembered.
    FSyncFromFile = {1, 0};
    FSyncUndo = {};
    if (CurrentFileName.empty() || !CaptionList || CaptionList->Count() == 0)
        return;
    auto remembered = RecallSpeechSync(Settings->SettingsFileName(), CurrentFileName, CaptionList->FileName);
    if (!remembered)
        return;
    // remember is false because the correction came from the settings already.
    MoveCaptionsBySync(remembered->Scale, remembered->Offset, false);
    SpeechSyncBar().ShowMessage(MovedText(remembered->Scale, remembered->Offset, TimedForFps(remembered->Scale)));
}

std::string TQorvaPlayer::SpeechSyncMessage() const
{
    // Empty when the bar was never created.
    return FSpeechSyncBar ? FSpeechSyncBar->Message().toStdString() : std::string();
}
