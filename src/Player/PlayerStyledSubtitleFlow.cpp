// TQorvaPlayer: styled ASS/SSA subtitles — the loaded script handed to libass and laid over the
// picture by the media graph, edits of the captions handed on, the on/off command.
#include "Player/QorvaPlayerApp.h"

#include "Platform/Media/MediaGraph.h"
#include "Player/Frame/PlayerFrame.h"
#include "Settings/QorvaSettings.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/StyledScript.h"
#include "Subtitles/StyledSubtitleRenderer.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/Trace.h"

void TQorvaPlayer::StartStyledSubtitles(const TFilmCaptionList& list)
{
    StopStyledSubtitles();
    TDShowPlayerFrame* frame = Frame();
    TMediaGraph* graph = frame ? frame->Graph() : nullptr;
    if (!Settings->StyledSubtitles || list.Format != sfSubStationAlpha || list.Count() == 0 || !graph ||
        !graph->HasVideo())
        return;
    std::string script;
    TTextEncoding encoding;
    if (!LoadSubtitleBytes(list.FileName, script, encoding))
        return;
    auto renderer = std::make_shared<TStyledSubtitleRenderer>();
    for (const TFontAttachment& font : graph->FontAttachments())
        renderer->AddFont(font.FileName, font.Data);
    if (!renderer->LoadScript(script)) {
        TraceFormat("[TQorvaPlayer.StartStyledSubtitles] libass reads no event in \"%s\"", list.FileName.c_str());
        return;
    }
    StyledRenderer = renderer;
    FStyledScript = std::move(script);
    FStyledVersion = list.Version();
    graph->SetPictureOverlay([renderer](double seconds, int width, int height) {
        return renderer->Render(seconds, width, height);
    });
    RedrawPausedFrame();
}

void TQorvaPlayer::StopStyledSubtitles()
{
    if (!StyledRenderer)
        return;
    StyledRenderer.reset();
    FStyledScript.clear();
    if (TDShowPlayerFrame* frame = Frame(); frame && frame->Graph()) {
        frame->Graph()->SetPictureOverlay({});
        RedrawPausedFrame();
    }
}

void TQorvaPlayer::RefreshStyledScript()
{
    if (!StyledRenderer || !CaptionList || CaptionList->Version() == FStyledVersion)
        return;
    FStyledVersion = CaptionList->Version();
    StyledRenderer->LoadScript(EditedStyledScript(FStyledScript, *CaptionList));
    RedrawPausedFrame();
}

void TQorvaPlayer::RedrawPausedFrame()
{
    // A paused picture already has its subtitles drawn in; it is drawn again from the film.
    // (the frame's own seek skips a seek to where it is).
    TDShowPlayerFrame* frame = Frame();
    if (frame && frame->Graph() && !frame->IsPlaying())
        frame->Graph()->SetPosition(frame->FilePosition(), false);
}

void TQorvaPlayer::ToggleStyledSubtitles()
{
    Settings->StyledSubtitles = !Settings->StyledSubtitles;
    FollowStyledSetting();
}

void TQorvaPlayer::FollowStyledSetting()
{
    if (!CaptionList || CaptionList->Count() == 0 || Settings->StyledSubtitles == StyledMode())
        return;
    SetSubtitleTimerActive(false);
    if (SubtitleThread)
        SubtitleThread->Link(nullptr, {}, false);
    if (Settings->StyledSubtitles) {
        StartStyledSubtitles(*CaptionList);
        // the captions may have been edited since they were read: the script follows them
        FStyledVersion = ~uint64_t(0);
    } else {
        StopStyledSubtitles();
    }
    CaptionList->SetTransparent(TransparentMode());
    StartSubtitleDisplay();
    AlignSubtitleWindow();
}
