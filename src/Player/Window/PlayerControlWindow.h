// TPlayerControl: the skinned control panel, a shaped tool window of the main window with the
// transport buttons, the position and volume sliders, four labels and two lamps. The
// controller attaches the events and keeps the controls current.
#pragma once

#include "Components/Widgets/RegionedControls.h"
#include "Components/Widgets/RegionedForm.h"
#include "Components/Widgets/SkinLabel.h"
#include "Components/SkinManager.h"
#include "Components/Widgets/SkinSliders.h"

#include <memory>

class TPlayerView;

class TPlayerControl : public TCustomRegionedForm {
public:
    // owner: the main window, which the panel stays with (never above other applications).
    // skinFolders: where skins are looked for (the usual folders when not given).
    explicit TPlayerControl(TPlayerView* owner, std::vector<std::string> skinFolders = DefaultSkinFolders());
    ~TPlayerControl() override;

    TSkinManager& SkinManager() { return *Skin_Manager; }

    void SetFileNameLabel(const std::string& text);
    void SetTimeLabel(const std::string& text);
    void SetVideoInfoLabel(const std::string& text);
    void SetStateLabel(const std::string& text);
    int VolumeSliderPosition() const { return slSoundVolume->Position(); }
    void SetVolumeSliderPosition(int position) { slSoundVolume->SetPositionNoMove(position); }
    std::string SkinName() const { return Skin_Manager->SkinName(); }
    std::string SkinFileName() const { return Skin_Manager->SkinFileName(); }
    void LoadSkin(const std::string& name) { Skin_Manager->SetSkinName(name); }
    // Captions and hints in the current language.
    void ApplyLanguage();
    // Stored place (or the first-start place), then kept inside the screen.
    void PlaceOnScreen(bool layoutUnset, int storedX, int storedY);
    // Moves the panel inside the screen (right and bottom edges first, then left and top).
    void KeepOnScreen();
    // Moves the panel beside the main window when it would lie over the window, to the first
    // side where it fits within area.
    void MoveBesideOwner(const QRect& area);

    // The buttons, sliders, labels and lamps, named as their skin sections.
    TSkinLabel *slFileName, *slTime, *slVideoInfo, *slState;
    TRegionedButton *rbPlay, *rbPause, *rbStop, *rbLoadFilm, *rbLoadText, *rbFullScreen, *rbSubtitleEditor,
        *rbZoomFull, *rbZoomOneToOne, *rbFixAviFile, *rbZoomOut, *rbZoomIn, *rbLoadSkin, *rbHide, *rbExit;
    TRegionedSubtitleLED *SubtitleLED, *AC3Status;
    TRegionedSliderBackground* SliderBackground;
    TRegionedSliderButton* SliderButton;
    TRegionedFlatSlider* slSoundVolume;

    // Fired when the panel goes away with the program still running.
    std::function<void()> OnDestroyed;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRegionedButton* NewButton(const char* name, int x, int y, int w, int h, int frames = 3);
    TSkinLabel* NewLabel(const char* name, int x, int y, int w, int h, const char* text);

    std::unique_ptr<TSkinManager> Skin_Manager;
    TPlayerView* FOwner;
    bool FDragging = false;
    QPoint FDragPoint;
};
