/*
 * Runs the sync-to-speech command for the player's current film and caption list, then reapplies
 * or undoes it. Start records which caption list it fits and its removal count, launches a
 * TSpeechSyncRun on the current audio track, and polls it every 100 ms to show progress. When the
 * run finishes, Poll throws the result away if the list was replaced or had removals meanwhile.
 * Otherwise it moves the captions only when nothing refuses, and shows either the refusal or how
 * far they moved. MoveCaptions saves what Undo needs and builds up the correction in FFromFile,
 * which ApplyRemembered resets for each newly loaded subtitle file.
 */
#include "Player/SpeechSyncFlow.h"
#include "Settings/TextIds.h"

#include "Player/QorvaPlayerApp.h"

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

// How often Poll checks the background run and updates the progress strip.
constexpr int PollMilliseconds = 100;

// "Moved 2.4 s later, timed for 25 fps".
QString MovedText(double scale, double offset, double timedForFps)
{
    // The sign of the offset picks "earlier" or "later", and the size is shown to one decimal
    // place, so an offset of -2.44 reads as 2.4 seconds earlier.
    QString text = LanguageText(offset < 0 ? Text::MovedSSEarlier : Text::MovedSSLater)
                       .replace("%s", QString::number(std::fabs(offset), 'f', 1));
    // The frame-rate clause is added only when the timing was stretched and the scale matches a
    // known rate; a pure shift gets no clause.
    if (scale != 1 && timedForFps > 0)
        text += ", " + LanguageText(Text::TimedForSFps).replace("%s", QString::number(timedForFps, 'g', 5));
    return text;
}

// The frame rate a scale stands for, 0 when none of the known ones.
double TimedForFps(double scale)
{
    // The scale is compared with a tolerance because it is computed in doubles; the first entry
    // within 1e-6 wins.
    for (const auto& known : SyncScales)
        if (std::fabs(known.Ratio - scale) < 1e-6)
            return known.TimedForFps;
    return 0;
}

QString RefusalText(const TSpeechSyncRun& run)
{
    const TSpeechActivity& activity = run.Activity();
    // The checks run in this order so that sound problems are reported before any fit status is
    // read, since the fit is only computed when the sound was read.
    if (activity.Opened && !activity.HasAudio)
        return LanguageText(Text::TheFilmHasNoSoundTheSubtitles);
    if (!activity.Read)
        return LanguageText(Text::TheFilmSSoundCannotBeRead);
    switch (run.Fit().Status) {
    case TSpeechSyncStatus::TooFewCaptions: return LanguageText(Text::TooFewSubtitlesToSyncByThey);
    case TSpeechSyncStatus::NoSpeech: return LanguageText(Text::NoSpeechWasFoundInTheFilm);
    case TSpeechSyncStatus::Unsure: return LanguageText(Text::NoTimingFitsTheSpeechClearly);
    case TSpeechSyncStatus::AlreadyInSync: return LanguageText(Text::TheSubtitlesAlreadyFitThe);
    case TSpeechSyncStatus::Fitted: break;
    }
    // An empty text means the fit can be used, and Poll treats it as the signal to move the
    // captions.
    return {};
}

}  // namespace

TSpeechSyncFlow::TSpeechSyncFlow(TQorvaPlayer& player) : FPlayer(player) {}

TSpeechSyncFlow::~TSpeechSyncFlow() = default;

void TSpeechSyncFlow::Start()
{
    TDShowPlayerFrame* frame = FPlayer.Frame();
    // Does nothing while a run is already going, or without a frame, a film, or any captions.
    if (FRun || !frame || FPlayer.CurrentFileName.empty() || !FPlayer.CaptionList || FPlayer.CaptionList->Count() == 0)
        return;
    // The list's address and removal count are kept so that Poll can tell whether the captions
    // changed while the sound was being read.
    FRunList = FPlayer.CaptionList.get();
    FRunRemovals = FPlayer.CaptionList->RemovalCount();
    // A negative current audio stream is treated as track 0, and the run gets its own copy of the
    // caption times.
    FRun = std::make_unique<TSpeechSyncRun>(FPlayer.CurrentFileName, std::max(0, frame->CurrentAudioStream()),
                                            CaptionTimes(*FPlayer.CaptionList));
    FPlayer.ProgressStrip().ShowProgress(LanguageText(Text::ReadingTheFilmSSound), 0);
    // The timer is created once and reused by later runs; because this object owns it, the
    // captured this cannot outlive it.
    if (!FPollTimer) {
        FPollTimer = std::make_unique<QTimer>();
        QObject::connect(FPollTimer.get(), &QTimer::timeout, [this] { Poll(); });
    }
    FPollTimer->start(PollMilliseconds);
}

void TSpeechSyncFlow::Poll()
{
    if (!FRun) {
        FPollTimer->stop();
        return;
    }
    if (!FRun->Finished()) {
        FPlayer.ProgressStrip().ShowProgress(LanguageText(Text::ReadingTheFilmSSound), FRun->Progress());
        return;
    }
    FPollTimer->stop();
    // Moving the run out makes Running() false from here on, and the run is destroyed when Poll
    // returns, which joins its finished thread.
    std::unique_ptr<TSpeechSyncRun> run = std::move(FRun);
    // other subtitles were loaded, or these edited, while the sound was read
    if (FPlayer.CaptionList.get() != FRunList || FPlayer.CaptionList->RemovalCount() != FRunRemovals) {
        // A stale result is dropped without any message, and the strip is hidden.
        FPlayer.HideProgressStrip();
        return;
    }
    const TSpeechSync& fit = run->Fit();
    TraceFormat("[TQorvaPlayer.SyncToSpeech] %s: status %d, offset %.3f, scale %.6f, confidence %.3f",
                run->Film().c_str(), int(fit.Status), fit.Offset, fit.Scale, fit.Confidence);
    QString refusal = RefusalText(*run);
    if (refusal.isEmpty())
        MoveCaptions(fit.Scale, fit.Offset, true);
    FPlayer.ProgressStrip().ShowMessage(refusal.isEmpty() ? MovedText(fit.Scale, fit.Offset, fit.TimedForFps) : refusal);
}

void TSpeechSyncFlow::MoveCaptions(double scale, double offset, bool remember)
{
    // The times are captured before RetimeCaptions so that Undo can put them back exactly.
    FUndo.Times = CaptionTimes(*FPlayer.CaptionList);
    FUndo.FromFile = FFromFile;
    RetimeCaptions(*FPlayer.CaptionList, scale, offset);
    // The undo is tied to this list and its removal count as they are after the move.
    FUndo.List = FPlayer.CaptionList.get();
    FUndo.Removals = FPlayer.CaptionList->RemovalCount();
    // the correction from the file's own times, which is what the settings keep
    FFromFile = {FFromFile.first * scale, FFromFile.second * scale + offset};
    if (remember)
        RememberSpeechSync(FPlayer.Settings->SettingsFileName(), FPlayer.CurrentFileName, FPlayer.CaptionList->FileName,
                           TRememberedSync{FFromFile.first, FFromFile.second});
    // The editor window is refreshed so it shows the new times.
    RefreshSubtitleEditor(FPlayer.CaptionList.get());
}

bool TSpeechSyncFlow::Undoable() const
{
    // Undo is allowed only on the same list, with no removals since the move and the same number
    // of captions, so each saved time still lines up with its caption by index.
    return FPlayer.CaptionList && FUndo.List == FPlayer.CaptionList.get() && FPlayer.CaptionList->RemovalCount() == FUndo.Removals &&
           int(FUndo.Times.size()) == FPlayer.CaptionList->Count();
}

void TSpeechSyncFlow::Undo()
{
    if (!Undoable())
        return;
    // The captions are edited under the list's lock, and Edited() is called before unlocking.
    FPlayer.CaptionList->Lock();
    for (int i = 0; i < FPlayer.CaptionList->Count(); ++i) {
        TFilmCaptionData* caption = FPlayer.CaptionList->Get(i);
        caption->SetStartTime(FUndo.Times[size_t(i)].Start);
        caption->SetDuration(FUndo.Times[size_t(i)].End - FUndo.Times[size_t(i)].Start);
    }
    FPlayer.CaptionList->Edited();
    FPlayer.CaptionList->Unlock();
    FFromFile = FUndo.FromFile;
    FUndo = {};
    // If the restored correction is the identity (1, 0), the stored entry is cleared instead of
    // saving a correction that does nothing.
    const bool unchanged = FFromFile.first == 1 && FFromFile.second == 0;
    RememberSpeechSync(FPlayer.Settings->SettingsFileName(), FPlayer.CurrentFileName, FPlayer.CaptionList->FileName,
                       unchanged ? std::nullopt : std::optional(TRememberedSync{FFromFile.first, FFromFile.second}));
    RefreshSubtitleEditor(FPlayer.CaptionList.get());
    FPlayer.ProgressStrip().ShowMessage(LanguageText(Text::SyncToSpeechUndone));
}

void TSpeechSyncFlow::ApplyRemembered()
{
    // Resets the correction for each newly loaded subtitle file, so that later moves build on the
    // file's own times, and drops any undo that belonged to the previous list.
    FFromFile = {1, 0};
    FUndo = {};
    if (FPlayer.CurrentFileName.empty() || !FPlayer.CaptionList || FPlayer.CaptionList->Count() == 0)
        return;
    auto remembered = RecallSpeechSync(FPlayer.Settings->SettingsFileName(), FPlayer.CurrentFileName, FPlayer.CaptionList->FileName);
    if (!remembered)
        return;
    // The correction is already stored, so it is not written again.
    MoveCaptions(remembered->Scale, remembered->Offset, false);
    // The stored correction has no frame rate, so it is looked up from the scale.
    FPlayer.ProgressStrip().ShowMessage(MovedText(remembered->Scale, remembered->Offset, TimedForFps(remembered->Scale)));
}

std::string TSpeechSyncFlow::Message() const
{
    // Reads the message currently shown on the player's progress strip.
    return FPlayer.ProgressStripMessage();
}
