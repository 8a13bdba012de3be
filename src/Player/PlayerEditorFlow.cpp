// TQorvaPlayer: the subtitle editor's side of the controller — opening it on the caption
// list, playing from a caption, letting go of the list.
#include "Player/QorvaPlayerApp.h"

#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/TextEditorWindow.h"

void TQorvaPlayer::OpenSubtitleEditor()
{
    if (IsDvdMode())
        return;
    ::OpenSubtitleEditor(
        CaptionList.get(), [this](TTextEditorForm*) { ChooseSubtitles(); },
        [this](TTextEditorForm*, double seconds) { PlayFromCaption(seconds); }, FView);
}

void TQorvaPlayer::PlayFromCaption(double seconds)
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    if (frame->IsLoaded()) {
        frame->SetFilePosition(seconds);
        if (!frame->IsPlaying())
            frame->Play();
    } else {
        PlaySelected(false);
        if (frame->IsLoaded())
            frame->SetFilePosition(seconds);
        UpdateViewVisibility();
    }
    RefreshPosition();
    UpdateControls();
}

void TQorvaPlayer::CloseSubtitleEditor()
{
    RefreshSubtitleEditor(nullptr);
    FreeSubtitleEditor();
}
