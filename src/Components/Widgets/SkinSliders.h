// Skinned sliders: the track TRegionedSliderBackground with its separate thumb
// TRegionedSliderButton, and the thumbless TRegionedFlatSlider whose frame shows the value.
#pragma once

#include "Components/Widgets/RegionedControls.h"

#include <QPointer>

class TRegionedSliderButton;

// Travel geometry of a track: pixels <-> values, rounding halves to even.
int SliderPositionFromPixels(int pixels, int width, int trackOffset, int minPos, int maxPos);
int SliderPixelsFromPosition(int value, int width, int trackOffset, int minPos, int maxPos);
// A track strip is normal, hover, pressed, disabled.
int TrackFrameForState(TRegionedButtonState state, int count);
// The frame of a flat slider: MulDiv(count - 1, position - min, max - min), halves away from 0.
int FlatSliderFrame(int count, int position, int minPos, int maxPos);

class TRegionedSliderBackground : public TRegionedCustomControl {
public:
    TRegionedSliderBackground(QWidget* parent, const QString& name);
    ~TRegionedSliderBackground() override;

    TRegionedButtonState State() const { return FState; }
    int Margin() const { return FMargin; }
    void SetMargin(int margin);
    TRegionedSliderButton* LinkSliderButton() const { return FThumb; }
    void SetLinkSliderButton(TRegionedSliderButton* thumb);
    int SliderPos() const { return FSliderPos; }
    // User movement: clamped to the travel; fires OnMove when the value changes.
    virtual void SetSliderPos(int pixels);
    int MinPos() const { return FMinPos; }
    int MaxPos() const { return FMaxPos; }
    void SetMinPos(int value);
    void SetMaxPos(int value);
    int Position() const { return FPosition; }
    virtual void SetPosition(int value);
    virtual void SetPositionNoMove(int value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled);
    int TrackOffset() const { return FTrackOffset; }
    bool Dragging() const { return FDragging; }

    void ApplyDefinition(const TButtonProperty& definition) override;

    std::function<void()> OnMoveStart, OnMove, OnMoveEnd;

    // The thumb hands its mouse over to the track (x in track coordinates).
    void ThumbMouseDown(int x, bool leftDown);
    void ThumbMouseMove(const QPoint& trackPoint, bool leftDown);
    void ThumbMouseUp();
    void SetMouseInside(bool inside);
    void ThumbGone() { FThumb = nullptr; RecomputeTrackOffset(); }
    // Puts the thumb's centre on the track point SliderPos + TrackOffset.
    void PlaceThumb();

protected:
    void DoBeforeLoadButtons(int& index) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    int Travel() const { return width() - 2 * FTrackOffset; }
    void RecomputeTrackOffset();
    virtual void UpdateStatePicture();
    void MouseDown(int x, bool leftDown);
    void MouseMove(const QPoint& point, bool leftDown);
    void MouseUp(bool insideNow);

    TRegionedButtonState FState = rbsNormal;
    int FMargin = 3;
    int FTrackOffset = 3;
    int FSliderPos = 0;
    int FMinPos = 0, FMaxPos = 100;
    int FPosition = 0;
    bool FDragging = false;
    bool LeftButtonDown = false;
    bool MouseInside = false;
    bool FInMouseMove = false;
    TRegionedSliderButton* FThumb = nullptr;
};

class TRegionedSliderButton : public TRegionedCustomControl {
public:
    TRegionedSliderButton(QWidget* parent, const QString& name);
    ~TRegionedSliderButton() override;

    TRegionedSliderBackground* LinkSliderBackground() const { return FTrack; }
    void SetLinkSliderBackground(TRegionedSliderBackground* track) { FTrack = track; }
    void SetFlags(bool leftButtonDown, bool mouseInside);
    bool MouseInsideNow() const { return MouseInside; }
    // Before a new skin: keep the thumb where it is when the value is above 0.
    void KeepPlace() { SavedLeft = x(); }
    void PlaceAt(int left);

protected:
    void DoBeforeLoadButtons(int& index) override;
    // A new skin places the thumb where the track's value says, not at the skin's XCoord.
    void DoAfterLoadButtons() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void UpdateState();
    TRegionedSliderBackground* FTrack = nullptr;
    TRegionedButtonState FState = rbsNormal;
    bool LeftButtonDown = false;
    bool MouseInside = false;
};

class TRegionedFlatSlider : public TRegionedSliderBackground {
public:
    using TRegionedSliderBackground::TRegionedSliderBackground;
    void SetSliderPos(int pixels) override;
    void SetPosition(int value) override;
    void SetPositionNoMove(int value) override;
    int ValueFrame() const { return FlatSliderFrame(ButtonCount(), FPosition, FMinPos, FMaxPos); }

protected:
    void DoBeforeLoadButtons(int& index) override { index = ValueFrame(); }
    void UpdateStatePicture() override {}
};
