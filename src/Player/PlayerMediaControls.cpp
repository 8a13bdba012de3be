// The controller's side of the desktop's media controls: each call runs the path the panel
// buttons and the menu take.
#include "Actions/ActionTable.h"
#include "Playlist/PlayListTools.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Platform/DBus/MprisService.h"
#include "qlib/Trace.h"

#include <cmath>

void TQorvaPlayer::CreateMediaControls()
{
    TMprisHooks hooks;
    // "Stopped" is reported whenever there is no frame or no current file, whatever state the
    // frame is in.
    hooks.PlaybackStatus = [this]() -> std::string {
        TDShowPlayerFrame* frame = Frame();
        if (!frame || CurrentFileName.empty())
            return "Stopped";
        return frame->State() == stPlaying ? "Playing" : frame->State() == stPaused ? "Paused" : "Stopped";
    };
    hooks.Track = [this] {
        TDShowPlayerFrame* frame = Frame();
        if (!frame || CurrentFileName.empty())
            return TMprisTrack{};
        // The length is sent in rounded microseconds; 90.5 s becomes 90500000.
        return TMprisTrack{CurrentFileName, int64_t(std::llround(frame->FileDuration() * 1e6))};
    };
    hooks.PositionUs = [this] {
        TDShowPlayerFrame* frame = Frame();
        // Without a current file the position is 0.
        return frame && !CurrentFileName.empty() ? int64_t(std::llround(frame->FilePosition() * 1e6)) : 0;
    };
    hooks.SetPositionUs = [this](int64_t positionUs) {
        if (TDShowPlayerFrame* frame = Frame(); frame && !CurrentFileName.empty()) {
            // Microseconds are turned back into seconds. RefreshPosition then updates the panel
            // and also stops the Lector's speech, as any seek does.
            frame->SetFilePosition(double(positionUs) / 1e6);
            RefreshPosition();
        }
    };
    // The bus gives linear amplitude; the panel's volume counts decibels above silence.
    hooks.Volume = [this] { return TMediaGraph::VolumeToLinear(TDShowPlayerFrame::PanelVolumeToLevel(Volume)); };
    // The inverse of the Volume hook: amplitude is turned into the graph's level, then into the
    // panel's decibel steps, and applied through SetVolume.
    hooks.SetVolume = [this](double amplitude) { SetVolume(TDShowPlayerFrame::LevelToPanelVolume(TMediaGraph::LinearToVolume(amplitude))); };
    hooks.CanGoNext = [this] {
        const TListViewPlayList& list = *FPlayList;
        // Next is possible with shuffle or repeat, or when the current file is not the last. With
        // 3 entries and the current one at index 2, 2 + 1 < 3 fails, so Next is off.
        return list.Count() > 0 && (list.Shuffle || list.RepeatList || list.IndexOfFile(CurrentFileName) + 1 < list.Count());
    };
    hooks.CanGoPrevious = [this] {
        const TListViewPlayList& list = *FPlayList;
        // Previous is possible likewise only when the current file is not the first.
        return list.Count() > 0 && (list.Shuffle || list.RepeatList || list.IndexOfFile(CurrentFileName) > 0);
    };
    // Play, pause and stop go through the same dispatch as the panel buttons and menu items.
    hooks.PlayPause = [this] { DispatchRemoteAction(PlayPauseActionId); };
    hooks.Play = [this] { DispatchRemoteAction(PlayerMenu::MenuPlay); };
    hooks.Pause = [this] { DispatchRemoteAction(PlayerMenu::MenuPause); };
    hooks.Stop = [this] { DispatchRemoteAction(PlayerMenu::MenuStop); };
    // Next and Previous skip the dispatch and go through PlayAdjacent, which does nothing in DVD
    // mode.
    hooks.Next = [this] { PlayAdjacent(true); };
    hooks.Previous = [this] { PlayAdjacent(false); };
    // The window may be hidden in the tray, so it is restored before being raised and focused.
    hooks.Raise = [this] {
        if (!FView)
            return;
        RestoreFromMinimized();
        FView->show();
        FView->raise();
        FView->activateWindow();
    };
    hooks.Quit = [this] { ExitPlayer(); };
    MediaControls = std::make_unique<TMprisService>(std::move(hooks));
    // Without a session bus the service stays unregistered and the player runs on; this is only
    // traced.
    if (!MediaControls->Register())
        TraceLine("[TQorvaPlayer.CreateMediaControls] no session bus: the desktop's media controls are off");
}

void TQorvaPlayer::PlayAdjacent(bool forward)
{
    // There are no adjacent files in DVD mode or before the frame exists.
    if (IsDvdMode() || !Frame())
        return;
    std::string file = forward ? FPlayList->NextFile(CurrentFileName) : FPlayList->PreviousFile(CurrentFileName);
    // An empty name means the playlist has no neighbour in that direction, and nothing changes.
    if (!file.empty())
        PlayFile(file);
}
