// TQorvaPlayer: loading subtitle files into the caption list and pacing them, in the subtitle
// window (transparent mode) or in the frame's label; font, position and timing commands.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Player/SpeechSyncFlow.h"

#include "Playlist/PlayListTools.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Platform/Screen.h"
#include "Settings/Languages.h"
#include "Subtitles/CaptionPlacement.h"
#include "Settings/TextIds.h"
#include "Settings/Window/LanguageText.h"
#include "Player/Window/SpeechSyncBar.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/SubtitleLoadRun.h"
#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "Subtitles/Window/TextEditorWindow.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <QFontDialog>
#include <QLabel>
#include <QTimer>

namespace {

// Seconds one time-correction command moves every caption.
constexpr double TimeCorrectionStep = 0.5;

// Files up to this size are read at once: a film's subtitles take about 100 KB and read in
// milliseconds; larger ones are read in the background with a progress bar.
constexpr uint64_t ForegroundLoadSize = 512 << 10;

// Interval of the timer that polls a background subtitle load.
constexpr int LoadPollMilliseconds = 100;

// Copies each field of the subtitle font into the caption list's font type.
TCaptionFont CaptionFontOf(const TSubtitleFont& font)
{
    TCaptionFont result;
    result.Name = font.FontName;
    result.Charset = font.Charset;
    result.Size = font.Size;
    result.Color = font.Color;
    result.Style = font.Style;
    result.Border = font.Border;
    return result;
}

} // namespace

bool TQorvaPlayer::TransparentFontMode() const
{
    // Transparent captions need their window and thread; until they exist the label shows them.
    return Settings->SubtitleTransparent && SubtitleWindow && SubtitleThread;
}

bool TQorvaPlayer::TransparentMode() const
{
    // Styled captions are drawn in the picture: the hidden label only paces the Lector then.
    return TransparentFontMode() && !StyledMode();
}

std::unique_ptr<TFilmCaptionList> TQorvaPlayer::NewCaptionList()
{
    // A new list starts with the font sized for the current caption area.
    TCaptionFont font = CaptionFontFor(CaptionArea());
    auto list = std::make_unique<TFilmCaptionList>(&font);
    InstallCaptionRendering(*list);
    // The region thread raises these; they run later on the main thread, on whatever list
    // is current then.
    list->OnTallerBitmap = [this](TFilmCaptionList&) {
        // The call is queued, so it runs on the main thread after the region thread's callback has
        // returned.
        QMetaObject::invokeMethod(this, [this] { AlignSubtitleWindow(); }, Qt::QueuedConnection);
    };
    list->OnRegionBusyChanged = [this](TFilmCaptionList&, bool busy) {
        QMetaObject::invokeMethod(this, [this, busy] {
            // The flag is set on the main thread before UpdateSubtitleLed reads it.
            FSubtitleRegionBusy = busy;
            UpdateSubtitleLed();
        }, Qt::QueuedConnection);
    };
    // The region thread starts once the captions are final (SetTransparent).
    list->Transparent = false;
    // Both rates start at the SubtitleFPS setting.
    list->FrameRate = Settings->SubtitleFPS;
    list->DefaultFrameRate = Settings->SubtitleFPS;
    return list;
}

bool TQorvaPlayer::LoadSubtitleFile(const std::string& fileName)
{
    TDShowPlayerFrame* frame = Frame();
    FSubtitleLoadRun.reset();  // a file still being read is no longer wanted

    TSubtitleLoadRequest request;
    request.Path = fileName;
    // A duration setting of zero or less falls back to 4 seconds.
    request.DefaultDuration = Settings->DefaultTextDuration > 0 ? Settings->DefaultTextDuration : 4.0;
    // The rate is 0 when no film is loaded.
    request.FrameRate = frame && frame->IsLoaded() ? frame->FrameRate() : 0;
    if (Settings->UseSubtitleIntelligence)
        request.Intellect = TSubtitleIntellectOptions(*Settings);
    // A file whose size cannot be read counts as 0 bytes and is read at once. Above 512 KB the
    // file is read in the background.
    const bool inBackground = FileSize(fileName).value_or(0) > ForegroundLoadSize;
    FSubtitleLoadRun = std::make_unique<TSubtitleLoadRun>(std::move(request), NewCaptionList(), FLoadedSubtitles, inBackground);
    // In the foreground, the list is installed now and the return value says whether the file held
    // captions.
    if (!inBackground)
        return FinishSubtitleLoad();

    // The captions of the file before are gone while these are read.
    InstallCaptionList(NewCaptionList());
    ProgressStrip().ShowProgress(LanguageText(Text::LoadingSubtitles), 0);
    if (!FSubtitleLoadTimer) {
        FSubtitleLoadTimer = new QTimer(this);
        connect(FSubtitleLoadTimer, &QTimer::timeout, this, [this] { PollSubtitleLoad(); });
    }
    FSubtitleLoadTimer->start(LoadPollMilliseconds);
    // A background load returns false here; its list is installed later by PollSubtitleLoad.
    return false;
}

void TQorvaPlayer::PollSubtitleLoad()
{
    // A tick after CancelSubtitleLoad or a finished load only stops the timer.
    if (!FSubtitleLoadRun) {
        FSubtitleLoadTimer->stop();
        return;
    }
    if (!FSubtitleLoadRun->Finished()) {
        ProgressStrip().ShowProgress(LanguageText(Text::LoadingSubtitles), FSubtitleLoadRun->Progress());
        return;
    }
    FSubtitleLoadTimer->stop();
    // The progress strip is hidden before the list is installed.
    HideProgressStrip();
    FinishSubtitleLoad();
}

bool TQorvaPlayer::FinishSubtitleLoad()
{
    // Moving the run out empties FSubtitleLoadRun again. The list is installed even when it holds
    // no captions, so it replaces the previous captions either way.
    std::unique_ptr<TSubtitleLoadRun> run = std::move(FSubtitleLoadRun);
    const bool loaded = run->Loaded();
    if (!loaded)
        TraceFormat("[TQorvaPlayer.LoadSubtitleFile] no captions in \"%s\"", run->Path().c_str());
    InstallCaptionList(run->TakeList());
    return loaded;
}

void TQorvaPlayer::CancelSubtitleLoad()
{
    if (!FSubtitleLoadRun)
        return;
    FSubtitleLoadRun.reset();
    FSubtitleLoadTimer->stop();
    HideProgressStrip();
}

void TQorvaPlayer::InstallCaptionList(std::unique_ptr<TFilmCaptionList> list)
{
    // Pacing stops, and the thread unlinks, before the old list is replaced and freed.
    SetSubtitleTimerActive(false);
    // The thread lets go of the old list before it is freed.
    if (SubtitleThread)
        SubtitleThread->Link(nullptr, {}, false);
    list->UpdateMaxLineCount();
    // Styled subtitles start before SetTransparent, because TransparentMode() checks StyledMode().
    StartStyledSubtitles(*list);
    list->SetTransparent(TransparentMode());
    CaptionList = std::move(list);
    // A remembered speech correction is applied only once the new list is CaptionList.
    FSpeechSync->ApplyRemembered();
    RefreshSubtitleEditor(CaptionList.get());

    StartSubtitleDisplay();
    AlignSubtitleWindow();
    UpdateSubtitleLed();
}

void TQorvaPlayer::StartSubtitleDisplay()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // The label is cleared and the last text forgotten, so UpdateText reports the first caption to
    // the Lector again.
    frame->SetText(std::string());
    FLastLabelText.clear();
    // In transparent mode the label is hidden and has no lines, and the thread paces the list
    // against the frame's position source.
    if (TransparentMode()) {
        frame->SetTextVisible(false);
        frame->SetTextLinesCount(0);
        SubtitleWindow->SetLineCount(CaptionList->MaxLineCount);
        SubtitleThread->Link(CaptionList.get(), frame->PositionSource(), true);
        return;
    }
    if (SubtitleThread)
        SubtitleThread->Link(nullptr, {}, false);
    // Otherwise the thread is unlinked. The label shows the captions unless they are styled, in
    // which case the picture carries them, and it keeps at least one line.
    frame->SetTextVisible(CaptionList->Count() > 0 && !StyledMode());
    frame->SetTextLinesCount(std::max(CaptionList->MaxLineCount, 1));
    frame->SetTextWordWrap(Settings->SubtitleWordWrap);
}

void TQorvaPlayer::LoadNextSubtitles()
{
    // An empty name means the loader has no next file.
    std::string next = SubtitleLoader->Next();
    if (!next.empty())
        LoadSubtitleFile(next);
}

void TQorvaPlayer::ChooseSubtitles()
{
    TDShowPlayerFrame* frame = Frame();
    if (IsDvdMode() || !frame)
        return;
    // Playback pauses while the dialog is open and resumes only if it was playing before.
    bool wasPlaying = frame->IsPlaying();
    if (wasPlaying)
        frame->Pause();
    std::string filter = GetSubtitleFileFilter([](int id) { return GetText(id); });
    std::vector<std::string> files = OpenFilesDialog(Settings->GetSubtitlePath(), filter, false);
    // Only the first chosen file is used, and only if it exists. The playlist links it to the
    // current film, and its folder becomes the dialog's next start.
    if (!files.empty() && FileExists(files.front())) {
        const std::string& chosen = files.front();
        FPlayList->SetSubtitle(CurrentFileName, chosen);
        LoadSubtitleFile(chosen);
        Settings->SetSubtitlePath(ExtractFilePath(chosen));
    }
    if (wasPlaying)
        frame->Play();
}

void TQorvaPlayer::ClearSubtitles()
{
    // A background load is cancelled first, so it cannot install captions after the clearing.
    CancelSubtitleLoad();
    SetSubtitleTimerActive(false);
    StopStyledSubtitles();
    // The list is emptied in place rather than replaced, so the thread and the editor keep the
    // same object.
    if (CaptionList)
        CaptionList->Clear();
    RefreshSubtitleEditor(CaptionList.get());
    FLastLabelText.clear();
    if (TDShowPlayerFrame* frame = Frame()) {
        frame->SetText(std::string());
        frame->SetTextVisible(false);
    }
    UpdateSubtitleLed();
    UpdateControls();
}

// ---------------------------------------------------------------------------------------
// Pacing

void TQorvaPlayer::SetSubtitleTimerActive(bool on)
{
    // SubtitleTimerWanted records the request whichever pacer serves it.
    SubtitleTimerWanted = on;
    // In transparent mode the thread paces and the timer stays stopped. Otherwise the timer paces
    // and is started only if it is not already running.
    if (TransparentMode()) {
        SubtitleTimer->stop();
        SubtitleThread->SetActive(on);
        return;
    }
    if (on && !SubtitleTimer->isActive())
        SubtitleTimer->start();
    else if (!on)
        SubtitleTimer->stop();
}

void TQorvaPlayer::SubtitleTimerEvent()
{
    // A tick that arrives in transparent mode hands pacing back to the thread and stops the timer.
    if (TransparentMode()) {
        SubtitleThread->SetActive(true);
        SubtitleTimer->stop();
        TraceLine("[TQorvaPlayer.SubtitleTimerEvent] Timer disabled!");
        return;
    }
    UpdateText();
}

void TQorvaPlayer::UpdateText()
{
    if (TransparentMode()) {
        TraceLine("[TQorvaPlayer.UpdateText] ERROR: Timer should be Disabled!");
        return;
    }
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !frame->IsLoaded() || !CaptionList)
        return;
    // The caption at the frame's position is looked up even in styled mode, where the label stays
    // empty but the Lector still follows the text.
    std::string text = CaptionList->GetTextAt(frame->FilePosition());
    if (!StyledMode())
        frame->SetText(text);
    // Each new non-empty caption reaches the Lector once. An empty gap resets FLastLabelText, so
    // the same text after a gap is reported again.
    if (!text.empty() && text != FLastLabelText)
        FLector->CaptionShown(text);
    FLastLabelText = text;
}

void TQorvaPlayer::ClockTick()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // With no panel the countdown always runs (in full screen the panel counts as hidden).
    RefreshStyledScript();
    // The countdown falls only while it is positive. The tick that takes it from 1 to 0 hides the
    // cursor without arming it again.
    if (CursorCountdown > 0 && --CursorCountdown == 0 && Settings->TurnOffCursorInFullScreenMode)
        SetCursorHidden(true, false);
    double position = 0;
    // A position event is raised only when the frame reports a change since the last tick.
    if (frame->IsLoaded() && frame->PositionChangedSinceLast(position))
        PlayerViewChangedPositionEvent(position);
}

TCaptionArea TQorvaPlayer::CaptionArea() const
{
    // Without a view the area is empty. In full screen it is the whole screen with the flag set;
    // otherwise it is the view's size.
    if (!FView)
        return {};
    if (IsFullScreen()) {
        TScreenSize screen = ScreenSize();
        return {screen.Width, screen.Height, true};
    }
    return {FView->width(), FView->height(), false};
}

TCaptionFont TQorvaPlayer::CaptionFontFor(const TCaptionArea& area) const
{
    TCaptionFont font = CaptionFontOf(SubtitleFont);
    // The stored size is adjusted to the area's height according to SubtitleSizeFollowsPicture.
    font.Size = CaptionFontSize(font.Size, area.Height, Settings->SubtitleSizeFollowsPicture);
    return font;
}

void TQorvaPlayer::FitCaptionsTo(const TCaptionArea& area, int pictureWidth)
{
    // The height is at least 1. The old bound is compared before the new one is stored.
    QSize bound(CaptionWrapWidth(area, pictureWidth), std::max(area.Height, 1));
    bool boundChanged = CaptionScreenSize() != bound;
    SetCaptionScreenSize(bound.width(), bound.height());
    if (!CaptionList)
        return;
    TCaptionFont font = CaptionFontFor(area);
    // The pacing thread reads the rebuild flag under the list lock.
    CaptionList->Lock();
    // A rebuild is asked for only when the bound or the font actually changed.
    if (boundChanged || !(CaptionList->GetFont() == font)) {
        CaptionList->SetFont(font);
        CaptionList->RebuildRequested = true;
    }
    CaptionList->Unlock();
}

void TQorvaPlayer::AlignSubtitleWindow()
{
    TDShowPlayerFrame* frame = Frame();
    if (SubtitleWindow && FView) {
        TCaptionArea area = CaptionArea();
        // The picture width is 0 when no film is loaded.
        FitCaptionsTo(area, frame && frame->IsLoaded() ? frame->VideoRect().Width : 0);
        // Without a list, the font-size setting stands in for the tallest bitmap.
        int tallest = CaptionList ? CaptionList->GetMaxBitmapHeight() : Settings->SubtitleTextFontSize;
        SubtitleWindow->SetCaptionBottom(CaptionBottom(area, tallest, Settings->SubtitleYPosition()));
        // The offset is the X percentage of the area width minus half the screen width. An area
        // and screen of 1920 at X 50 give 960 - 960 = 0.
        SubtitleWindow->SetHorizontalOffset(area.Width * Settings->SubtitleXPosition() / 100 - ScreenSize().Width / 2);
    }
    // Pacing is on exactly when a film is loaded, so every alignment also starts or stops it.
    SetSubtitleTimerActive(frame && frame->IsLoaded());
}

// ---------------------------------------------------------------------------------------
// Font, position and timing commands

void TQorvaPlayer::SubtitleFontBigger()
{
    if (TransparentMode()) {
        // Transparent captions grow up to 64, and the size is stored in the settings before the
        // list is rebuilt. The label's own height grows up to 40.
        SubtitleFont.Size = std::min(SubtitleFont.Size + 1, 64);
        Settings->SubtitleTextFontSize = SubtitleFont.Size;
        ApplyCaptionFont();
    } else if (TDShowPlayerFrame* frame = Frame()) {
        frame->SetTextFontHeight(std::min(frame->TextFontHeight() + 1, 40));
    }
}

void TQorvaPlayer::SubtitleFontSmaller()
{
    if (TransparentMode()) {
        // Transparent captions shrink to no less than 16, the label to no less than 8.
        SubtitleFont.Size = std::max(SubtitleFont.Size - 1, 16);
        Settings->SubtitleTextFontSize = SubtitleFont.Size;
        ApplyCaptionFont();
    } else if (TDShowPlayerFrame* frame = Frame()) {
        frame->SetTextFontHeight(std::max(frame->TextFontHeight() - 1, 8));
    }
}

// Each command moves the position by 3 in the settings' units, and MoveSubtitle realigns the
// window.
void TQorvaPlayer::SubtitleUp() { MoveSubtitle(0, -3); }
void TQorvaPlayer::SubtitleDown() { MoveSubtitle(0, 3); }
void TQorvaPlayer::SubtitleLeft() { MoveSubtitle(-3, 0); }
void TQorvaPlayer::SubtitleRight() { MoveSubtitle(3, 0); }

void TQorvaPlayer::MoveSubtitle(int dx, int dy)
{
    // Both coordinates are written even when one delta is 0; the window is then realigned.
    Settings->SetSubtitleXPosition(Settings->SubtitleXPosition() + dx);
    Settings->SetSubtitleYPosition(Settings->SubtitleYPosition() + dy);
    AlignSubtitleWindow();
}

void TQorvaPlayer::TimeCorrection(bool forward)
{
    // Expects CaptionList to exist, and moves every caption by 0.5 s.
    CaptionList->Shift(forward ? TimeCorrectionStep : -TimeCorrectionStep);
    RefreshSubtitleEditor(CaptionList.get());
}

void TQorvaPlayer::SubtitleFontDialog()
{
    QFont initial(QString::fromStdString(SubtitleFont.FontName), SubtitleFont.Size);
    // Style bit 1 is bold and bit 2 is italic, the same bits written back below.
    initial.setBold(SubtitleFont.Style & 1);
    initial.setItalic(SubtitleFont.Style & 2);
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, initial, FView);
    if (!ok)
        return;
    SubtitleFont.FontName = chosen.family().toStdString();
    // QFont::pointSize is -1 for a pixel-sized font, and then the previous size is kept.
    SubtitleFont.Size = chosen.pointSize() > 0 ? chosen.pointSize() : SubtitleFont.Size;
    SubtitleFont.Style = uint8_t((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0));
    if (TransparentMode()) {
        // A size chosen in the dialog is capped at 40 for transparent captions.
        SubtitleFont.Size = std::min(SubtitleFont.Size, 40);
        Settings->SubtitleTextFontSize = SubtitleFont.Size;
        ApplyCaptionFont();
    } else {
        ApplySubtitleFontToLabel();
    }
}

void TQorvaPlayer::ApplyCaptionFont()
{
    // The pacing thread reads the rebuild flag under the list lock.
    CaptionList->Lock();
    CaptionList->SetFont(CaptionFontFor(CaptionArea()));
    CaptionList->RebuildRequested = true;
    CaptionList->Unlock();
    // Realigning places the window for the new bitmap heights and switches pacing to match the
    // film state.
    AlignSubtitleWindow();
}

void TQorvaPlayer::ApplySubtitleFontToLabel()
{
    if (TDShowPlayerFrame* frame = Frame()) {
        // All five font fields go to the label, unlike ApplyLabelFont, which sets only the
        // charset, the style and word wrap.
        frame->SetTextFontName(SubtitleFont.FontName);
        frame->SetTextFontCharset(SubtitleFont.Charset);
        frame->SetTextFontColor(SubtitleFont.Color);
        frame->SetTextFontStyle(SubtitleFont.Style);
        frame->SetTextFontHeight(SubtitleFont.Size);
    }
}

void TQorvaPlayer::ApplyLabelFont()
{
    // The window gives the label the font's name, size and colour; charset and style come from
    // here, so that the label's font stored at exit is the one the settings hold.
    if (TDShowPlayerFrame* frame = Frame()) {
        frame->SetTextFontCharset(Settings->SubtitleFontCharset);
        frame->SetTextFontStyle(Settings->SubtitleFontStyle);
        frame->SetTextWordWrap(Settings->SubtitleWordWrap);
    }
}
