// TQorvaPlayer: volume, full screen, the panel's visibility and the mouse cursor.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"

#include "Player/Window/PlayerControlWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"

#include <QApplication>
#include <QCursor>

#include <cmath>

void TQorvaPlayer::SetVolume(int volume)
{
    // Whatever the caller passes, Volume is kept in 0..100. The frame is handed
    // FLector->FilmVolume(), not this value, so the Lector flow decides what the film actually
    // plays at.
    Volume = std::clamp(volume, 0, 100);
    if (TDShowPlayerFrame* frame = Frame())
        frame->SetAudioVolume(FLector->FilmVolume());
}

int TQorvaPlayer::GetVolume()
{
    int volume = 0;
    // The frame's own reading wins only when volume control is available, a film is loaded and the
    // read succeeds; otherwise the stored Volume is returned.
    if (TDShowPlayerFrame* frame = Frame(); VolumeControlAvailable && frame && frame->IsLoaded() &&
                                            frame->GetAudioVolume(volume))
        return volume;
    return Volume;
}

void TQorvaPlayer::VolumeUp()
{
    int volume = GetVolume();
    // The step shrinks as the volume grows: at 35, VolumeStep gives 10 - 3 = 7 and the new volume
    // is 42. SetVolume clamps the top at 100.
    SetVolume(volume + VolumeStep(volume));
}

void TQorvaPlayer::VolumeDown()
{
    int volume = GetVolume();
    // At 100, VolumeStep gives 10 - 10 = 0; the max with 1 keeps the volume able to go down from
    // there.
    SetVolume(volume - std::max(VolumeStep(volume), 1));
}

void TQorvaPlayer::SetFullScreen(bool on)
{
    if (!FView)
        return;
    // A minimised window is restored even when the requested state is already the current one.
    if (FView->isMinimized())
        RestoreFromMinimized();
    if (on == IsFullScreen())
        return;
    TDShowPlayerFrame* frame = Frame();
    // Full screen is entered only while a video renderer is active; leaving it needs no frame.
    if (on && !(frame && frame->VideoRendererActive()))
        return;
    FView->SwitchFullScreen(on);
}

void TQorvaPlayer::ToggleFullScreenAndPlay()
{
    SetFullScreen(!IsFullScreen());
    TDShowPlayerFrame* frame = Frame();
    // Playback is started after either switch, unless a loaded film is already playing.
    if (frame && !(frame->IsLoaded() && frame->IsPlaying()))
        frame->Play();
}

void TQorvaPlayer::ToggleFullScreen()
{
    // The panel's full-screen button is enabled while a video shows; that is the rule here too.
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !frame->VideoRendererActive())
        return;
    if (!IsFullScreen())
        ToggleFullScreenAndPlay();
    else
        SetFullScreen(false);
}

void TQorvaPlayer::TogglePanel()
{
    if (!IsFullScreen())
        return;
    if (Panel)
        Panel->setVisible(!Panel->isVisible());
    // The cursor is shown again. The hide countdown is armed only when the panel is now hidden or
    // absent.
    SetCursorHidden(false, !Panel || !Panel->isVisible());
}

void TQorvaPlayer::SetCursorHidden(bool hide, bool arm)
{
    // The view blanks the cursor only when the setting allows it, while the frame blanks it
    // whenever hiding is asked for.
    bool blank = hide && Settings->TurnOffCursorInFullScreenMode;
    if (FView) {
        if (blank)
            FView->setCursor(Qt::BlankCursor);
        else
            FView->unsetCursor();
    }
    if (TDShowPlayerFrame* frame = Frame()) {
        if (hide)
            frame->setCursor(Qt::BlankCursor);
        else
            frame->unsetCursor();
    }
    if (arm) {
        double ticksPerSecond = 1000.0 / ClockIntervalMs;
        // The countdown is counted in clock ticks. A 3 s setting with a 250 ms interval gives 4
        // ticks per second and 12 ticks; the max with 1 keeps at least one tick so the countdown
        // always starts.
        CursorCountdown = std::max(int(std::lround(Settings->TurnOffCursorTime * ticksPerSecond)), 1);
    }
}
