// TQorvaPlayer: the control panel's side of the controller — creating and wiring the panel,
// its enabled buttons, lamps, labels and sliders, hiding it and the skins dialog.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Settings/TextIds.h"

#include "Player/Window/PlayerControlWindow.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "Settings/QorvaSettings.h"
#include "Player/Window/SkinWindow.h"
#include "Settings/Languages.h"
#include "Platform/Shell.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace {

// The skins page of the maker's web site.
const char* const SkinsWebPage = "https://www.qorvaplayer.example/skins";

// Clicks the menu item when it is enabled.
void ClickWhenEnabled(TPlayerView* view, int id)
{
    if (view)
        view->ClickMenuItem(id);
}

// Zooms the frame by the given pixels only when the view, the menu item with that id and the frame
// all exist and the item is enabled; the panel's zoom buttons pass 20 and -20.
void ZoomWhenEnabled(TPlayerView* view, int id, int pixels)
{
    if (!view)
        return;
    QAction* item = view->MenuItem(id);
    if (item && item->isEnabled() && view->Frame())
        view->Frame()->ZoomBy(pixels);
}

// "Status: playing"; a file that could not be opened says why instead of only "empty".
std::string StateLabelText(const TDShowPlayerFrame& frame)
{
    // The text ids of the states follow one another from Text::StateEmpty, and the state is
    // clamped to 0..4 first, so a state value of 7 would read as StateEmpty + 4.
    std::string state = GetText(Text::StateEmpty + std::clamp(int(frame.State()), 0, 4));
    // The reason is added only while no file is loaded and the reason text is not empty, giving
    // for example "Status: empty (reason)".
    if (std::string reason = RenderProblemText(frame.RenderProblem()); !frame.IsLoaded() && !reason.empty())
        state += " (" + reason + ")";
    return GetText(Text::Status) + ": " + state;
}

}  // namespace

void TQorvaPlayer::CreatePanel(std::vector<std::string> skinFolders)
{
    // With no skin folders the panel is built by the constructor that takes no folder list.
    Panel = skinFolders.empty() ? new TPlayerControl(FView) : new TPlayerControl(FView, std::move(skinFolders));
    // Panel is cleared before ExitPlayer, so the many "if (!Panel)" guards see no panel while the
    // exit runs.
    Panel->OnDestroyed = [this] {
        Panel = nullptr;
        ExitPlayer();
    };
    WirePanel();
    Panel->SkinManager().OnSkinRefused = [this](const std::string& name, const std::string& reason) {
        MessageBox(FormatText("The skin \"%s\" cannot be used: %s\nThe base skin is shown instead.", name.c_str(),
                              reason.c_str()),
                   GetText(Text::Error), mbError);
    };
    Panel->SetFileNameLabel(FView->windowTitle().toStdString());
    Panel->SliderBackground->SetPosition(0);
    // The volume slider starts at the player's current volume, converted by VolumeToSlider.
    Panel->SetVolumeSliderPosition(VolumeToSlider(GetVolume()));
    int x = 0, y = 0;
    Settings->GetPlayerControlPosition(x, y);
    // The stored position is passed with WindowLayoutUnset, so PlaceOnScreen can tell whether the
    // layout was never set.
    Panel->PlaceOnScreen(Settings->WindowLayoutUnset, x, y);
}

void TQorvaPlayer::WirePanel()
{
    using namespace PlayerMenu;
    TPlayerControl& p = *Panel;
    p.rbPlay->OnLeftButtonClick = [this] {
        TDShowPlayerFrame* frame = Frame();
        if (!frame)
            return;
        // Whether a file was loaded is read before Play, because Play may load it; only in that
        // case is the media info refreshed, slider range included.
        bool wasLoaded = frame->IsLoaded();
        frame->Play();
        if (!wasLoaded)
            UpdateMediaInfo(true);
        UpdateViewVisibility();
    };
    p.rbPause->OnLeftButtonClick = [this] {
        if (TDShowPlayerFrame* frame = Frame())
            frame->Pause();
    };
    p.rbStop->OnLeftButtonClick = [this] {
        if (TDShowPlayerFrame* frame = Frame())
            frame->Stop(false);
    };
    p.rbLoadFilm->OnLeftButtonClick = [this] { LoadFilms(); };
    // Subtitles are not chosen in DVD mode.
    p.rbLoadText->OnLeftButtonClick = [this] {
        if (!IsDvdMode())
            ChooseSubtitles();
    };
    p.rbFullScreen->OnLeftButtonClick = [this] { ToggleFullScreenAndPlay(); };
    p.rbSubtitleEditor->OnLeftButtonClick = [this] { ClickWhenEnabled(FView, MenuEdytujtekst); };
    p.rbZoomFull->OnLeftButtonClick = [this] { ClickWhenEnabled(FView, MenuZoomFullZoom); };
    p.rbZoomOneToOne->OnLeftButtonClick = [this] { ClickWhenEnabled(FView, MenuZoom1To1); };
    p.rbFixAviFile->OnLeftButtonClick = [this] { ClickWhenEnabled(FView, MenuFixAviFile); };
    p.rbZoomIn->OnLeftButtonClick = [this] { ZoomWhenEnabled(FView, MenuZoomZoomIn, 20); };
    p.rbZoomOut->OnLeftButtonClick = [this] { ZoomWhenEnabled(FView, MenuZoomZoomOut, -20); };
    p.rbLoadSkin->OnLeftButtonClick = [this] { ShowSkins(); };
    p.rbHide->OnLeftButtonClick = [this] { HidePanelClicked(); };
    p.rbExit->OnLeftButtonClick = [this] { ExitPlayer(); };
    // The slider counts hundredths of the file position, so slider 12345 seeks to 123.45. Moves
    // are ignored while InUpdate is set or when no file is loaded.
    p.SliderBackground->OnMove = [this] {
        TDShowPlayerFrame* frame = Frame();
        if (InUpdate || !Panel || !frame || !frame->IsLoaded())
            return;
        frame->SetFilePositionFast(Panel->SliderBackground->Position() / 100.0);
    };
    // After a drag the reader is stopped and the wait cursor is shown while the frame's graph
    // settles, with 10000 passed as the limit. The set and restore calls are paired.
    p.SliderBackground->OnMoveEnd = [this] {
        FLector->Stop();
        TDShowPlayerFrame* frame = Frame();
        if (!frame || !frame->IsLoaded())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TGraphState state;
        frame->WaitForState(10000, state);
        QApplication::restoreOverrideCursor();
    };
    // Drag and drag-end share this handler, which does nothing while Busy is set.
    auto volume = [this] {
        if (!Busy && Panel)
            SetVolume(SliderToVolume(Panel->VolumeSliderPosition()));
    };
    p.slSoundVolume->OnMove = volume;
    p.slSoundVolume->OnMoveEnd = volume;
    // The skins command exists only outside DVD mode.
    if (!IsDvdMode())
        SetCommand(MenuOptionsSkins, [this] { ShowSkins(); });
}

void TQorvaPlayer::LoadPanelSkin()
{
    if (!Panel)
        return;
    Panel->LoadSkin(Settings->SkinName());
    Panel->KeepOnScreen();
    // The panel starts hidden only when auto-play is on and one of the two hide options is set.
    bool hide = (Settings->HidePanelIfAutoPlay || Settings->HidePanelNow) && Settings->AutoPlay;
    Panel->setVisible(!hide);
    Panel->SliderBackground->SetPositionNoMove(1);
    Panel->SliderBackground->SetPositionNoMove(0);
}

void TQorvaPlayer::UpdatePanelControls()
{
    TDShowPlayerFrame* frame = Frame();
    if (!Panel || !frame)
        return;
    TPlayerControl& p = *Panel;
    const TState state = frame->State();
    const bool loaded = frame->IsLoaded();
    const bool fullScreen = IsFullScreen();
    // Play, pause and stop come from the state, the graph mode, whether a file name is set and
    // full screen.
    const TTransportState transport = TransportEnabled(state, frame->GraphMode(), !CurrentFileName.empty(), fullScreen);
    p.rbPlay->SetEnabled(transport.Play);
    p.rbPause->SetEnabled(transport.Pause);
    p.rbStop->SetEnabled(transport.Stop);
    // Seeking is allowed only on a loaded file that is not stopped.
    p.SliderBackground->SetEnabled(loaded && state != stStopped);
    for (TRegionedButton* button : {p.rbLoadFilm, p.rbHide, p.rbLoadSkin})
        button->SetEnabled(true);
    for (TRegionedButton* button : {p.rbLoadText, p.rbZoomFull, p.rbZoomOneToOne, p.rbZoomIn, p.rbZoomOut})
        button->SetEnabled(loaded);
    // In full screen the button stays enabled even without a loaded file, so full screen can still
    // be left.
    p.rbFullScreen->SetEnabled(loaded || fullScreen);
    p.rbSubtitleEditor->SetEnabled(!fullScreen);
    // Enabled when nothing is loaded, or when the file is stopped or paused, so never while it
    // plays.
    p.rbFixAviFile->SetEnabled(!loaded || state == stStopped || state == stPaused);

    // The lamp index is 3 when the audio is rerouted (this case wins), 2 with volume control and
    // no decoder filter, otherwise 1.
    int audio = 1;
    if (frame->IsRerouted())
        audio = 3;
    else if (frame->HasVolumeControl() && !frame->HasDecoderFilter())
        audio = 2;
    p.AC3Status->SetButtonIndex(audio);
    // A state change moves no position: the state label follows it here.
    p.SetStateLabel(StateLabelText(*frame));
}

void TQorvaPlayer::UpdatePanelPosition(double position)
{
    TDShowPlayerFrame* frame = Frame();
    TPlayerControl& p = *Panel;
    // The position is scaled by 100 and rounded to match the slider's range, so 61.237 becomes
    // 6124.
    p.SliderBackground->SetPositionNoMove(int(std::lround(frame->FilePosition() * 100)));
    p.SetStateLabel(StateLabelText(*frame));
    double duration = frame->IsLoaded() ? frame->FileDuration() : 0;
    // The time label is cleared when the duration is zero or no file is loaded.
    p.SetTimeLabel(duration != 0 ? FormatPlayTime(position) + " / " + FormatPlayTime(duration) : std::string());
}

void TQorvaPlayer::UpdatePanelMediaInfo(bool withRange)
{
    TDShowPlayerFrame* frame = Frame();
    if (!Panel || !frame)
        return;
    Panel->SliderBackground->SetMinPos(0);
    // Without withRange the slider keeps its earlier maximum; with it the maximum is the duration
    // in hundredths.
    if (withRange)
        Panel->SliderBackground->SetMaxPos(int(std::lround(frame->FileDuration() * 100)));
    if (frame->IsLoaded())
        Panel->SetVideoInfoLabel(VideoInfoText(frame->FrameWidth(), frame->FrameHeight(), frame->FrameRate(), GetText(Text::FramesSec)));
    else
        Panel->SetVideoInfoLabel("");
}

void TQorvaPlayer::HidePanelClicked()
{
    if (!Panel)
        return;
    // In full screen only the panel goes; the focus goes back to the view if it can take it.
    if (IsFullScreen()) {
        Panel->hide();
        if (FView && FView->isEnabled() && FView->isVisible())
            FView->activateWindow();
        SetCursorHidden(false, true);
    } else if (FView) {
        // The windows that belong to the main window go first: a window manager that iconifies
        // the main window while they are still on screen may not bring it back.
        if (Panel->isVisible()) {
            Panel->hide();
            // PanelHiddenWithView is set only when this call hid a visible panel.
            PanelHiddenWithView = true;
        }
        if (SubtitleWindow)
            SubtitleWindow->hide();
        FView->showMinimized();
    }
}

void TQorvaPlayer::ShowSkins()
{
    if (IsDvdMode() || !Panel)
        return;
    // With no skins, the user is asked whether to open the skins web page, and no dialog is shown.
    if (Panel->SkinManager().SkinCount() == 0) {
        if (MessageBox(GetText(Text::SkinsDirectoryIsEmptyOrDoesn), GetText(Text::Question), mbQuestion))
            ShellOpen(SkinsWebPage);
        return;
    }
    if (Busy)
        return;
    // Busy blocks a second dialog and the volume handler while this one is open.
    Busy = true;
    // The ShowSkinsDialog hook, when set, replaces the built-in skin dialog.
    if (ShowSkinsDialog)
        ShowSkinsDialog();
    else
        TSkinForm::Show(FView, &Panel->SkinManager(), Settings.get());
    // Panel is checked again because its OnDestroyed handler may clear it while the dialog is
    // open.
    if (Panel) {
        Settings->SetSkinName(Panel->SkinName());
        Settings->SetSkinFileName(Panel->SkinFileName());
    }
    Busy = false;
}

void TQorvaPlayer::UpdateSubtitleLed()
{
    if (!Panel)
        return;
    TDShowPlayerFrame* frame = Frame();
    TRegionedSubtitleLEDState state = rslsNonActive;
    // In DVD mode the lamp follows the shown subpicture; otherwise it is ready or busy only when
    // captions are loaded.
    if (frame && frame->GraphMode() == gmDVD)
        state = frame->SubpictureShown() ? rslsReady : rslsNonActive;
    else if (CaptionList && CaptionList->Count() > 0)
        state = FSubtitleRegionBusy ? rslsBusy : rslsReady;
    Panel->SubtitleLED->SetState(state);
}

void TQorvaPlayer::PanelFollowsFullScreen(bool fullScreen)
{
    if (!Panel)
        return;
    // Entering full screen applies the stored choice; leaving it first stores whether the panel
    // was visible, so the user's choice in full screen holds next time.
    if (fullScreen) {
        Panel->setVisible(Settings->ShowPanelOnFullScreen);
    } else {
        Settings->ShowPanelOnFullScreen = Panel->isVisible();
        Panel->show();
    }
    if (Panel->isVisible())
        Panel->raise();
}

void TQorvaPlayer::PanelFollowsAutoPlay()
{
    TDShowPlayerFrame* frame = Frame();
    // Nothing happens unless one of the hide options is set; unlike LoadPanelSkin, AutoPlay is not
    // checked.
    if (!Panel || !frame || !(Settings->HidePanelIfAutoPlay || Settings->HidePanelNow))
        return;
    bool playing = frame->IsLoaded() && frame->IsPlaying();
    // The panel is hidden while a loaded file plays and shown again when it stops playing;
    // otherwise it is left as it is.
    if (Panel->isVisible() && playing)
        Panel->hide();
    else if (!Panel->isVisible() && !playing)
        Panel->show();
}

void TQorvaPlayer::StorePanelSettings()
{
    if (!Panel)
        return;
    // Position and skin are copied into the settings so they can be written at exit.
    Settings->PlayerControlPositionX = Panel->x();
    Settings->PlayerControlPositionY = Panel->y();
    Settings->SetSkinName(Panel->SkinName());
    Settings->SetSkinFileName(Panel->SkinFileName());
}
