// Skinned sliders: value geometry, dragging by track or thumb, and the state pictures.
#include "Components/Widgets/SkinSliders.h"

#include <QMouseEvent>

#include <cmath>

// Maps a pixel offset along the travel (the width minus the offset at both ends) to a value. Width
// 100, offset 8, range 0..100 and 42 pixels give 100 / 84 * 42 = 50. A travel of zero or less
// gives 0.
int SliderPositionFromPixels(int pixels, int width, int trackOffset, int minPos, int maxPos)
{
    if (2 * trackOffset >= width)
        return 0;
    double travel = width - 2 * trackOffset;
    return minPos + int(std::nearbyint(double(maxPos - minPos) / travel * pixels));
}

int SliderPixelsFromPosition(int value, int width, int trackOffset, int minPos, int maxPos)
{
    // An empty range would divide by zero, so it maps to pixel 0.
    if (minPos == maxPos)
        return 0;
    double travel = width - 2 * trackOffset;
    return int(std::nearbyint(travel / double(maxPos - minPos) * (value - minPos)));
}

int TrackFrameForState(TRegionedButtonState state, int count)
{
    // With four frames the order is normal, hover, pressed, disabled. With three, disabled falls
    // back to frame 0. With two, every state but normal shows frame 1. With one or none, the
    // result is 0.
    if (count > 2) {
        switch (state) {
        case rbsMouseOver:
            return 1;
        case rbsPressed:
            return 2;
        case rbsDisabled:
            return count == 4 ? 3 : 0;
        default:
            return 0;
        }
    }
    if (count == 2)
        return state == rbsNormal ? 0 : 1;
    return 0;
}

int FlatSliderFrame(int count, int position, int minPos, int maxPos)
{
    // A value at or below the minimum, an empty range or a single frame gives frame 0. The product
    // is 64-bit, so int factors cannot overflow it. Example: 5 frames, range 0..100 and position
    // 63 give 4 * 63 / 100 = 2.52, which is frame 3.
    if (count <= 1 || position - minPos <= 0 || maxPos == minPos)
        return 0;
    int64_t product = int64_t(count - 1) * (position - minPos);
    int64_t divisor = maxPos - minPos;
    return int(std::llround(double(product) / double(divisor)));
}

// ---------------------------------------------------------------------------------------

TRegionedSliderBackground::TRegionedSliderBackground(QWidget* parent, const QString& name)
    : TRegionedCustomControl(parent, name)
{
    if (!parent)
        resize(100, 9);
    setMouseTracking(true);
}

TRegionedSliderBackground::~TRegionedSliderBackground()
{
    // Track and thumb point at each other, and whichever is destroyed first clears the other's
    // pointer. The thumb's destructor calls ThumbGone, which also narrows the offset to the bare
    // margin.
    if (FThumb)
        FThumb->SetLinkSliderBackground(nullptr);
}

void TRegionedSliderBackground::RecomputeTrackOffset()
{
    // The travel is inset by the margin plus half the thumb, so the thumb's centre stays a margin
    // away from each end. A margin of 3 and a thumb 10 pixels wide give an offset of 8.
    FTrackOffset = FMargin + (FThumb ? FThumb->width() / 2 : 0);
}

void TRegionedSliderBackground::SetMargin(int margin)
{
    FMargin = margin;
    RecomputeTrackOffset();
}

void TRegionedSliderBackground::SetLinkSliderButton(TRegionedSliderButton* thumb)
{
    // Any earlier thumb is unlinked before the new one is linked. The offset and the thumb's place
    // are then recomputed for the new thumb's width.
    if (FThumb)
        FThumb->SetLinkSliderBackground(nullptr);
    FThumb = thumb;
    if (FThumb)
        FThumb->SetLinkSliderBackground(this);
    RecomputeTrackOffset();
    PlaceThumb();
}

void TRegionedSliderBackground::PlaceThumb()
{
    // Works in parent coordinates. A track at x 20, SliderPos 42, offset 8 and a 10-pixel thumb
    // put the thumb's left edge at 20 + 42 + 8 - 5 = 65.
    if (FThumb)
        FThumb->PlaceAt(x() + FSliderPos + FTrackOffset - FThumb->width() / 2);
}

void TRegionedSliderBackground::SetSliderPos(int pixels)
{
    int travel = Travel();
    if (pixels < 0)
        pixels = 0;
    else if (pixels > travel)
        pixels = std::max(travel, 0);
    if (pixels == FSliderPos)
        return;
    FSliderPos = pixels;
    int value = SliderPositionFromPixels(pixels, width(), FTrackOffset, FMinPos, FMaxPos);
    if (value != FPosition) {
        FPosition = value;
        update();
        if (OnMove)
            OnMove();
    } else {
        update();
    }
    // The thumb follows only during a drag, which is why MouseDown sets FDragging before its first
    // SetSliderPos.
    if (FDragging)
        PlaceThumb();
}

void TRegionedSliderBackground::SetMinPos(int value)
{
    // The minimum is kept below the maximum so the pixel mapping never divides by zero. The pixel
    // place is then recomputed for the unchanged value.
    if (value >= FMaxPos)
        value = FMaxPos - 1;
    if (value == FMinPos)
        return;
    FMinPos = value;
    FSliderPos = std::max(SliderPixelsFromPosition(FPosition, width(), FTrackOffset, FMinPos, FMaxPos), 0);
    update();
}

void TRegionedSliderBackground::SetMaxPos(int value)
{
    if (value <= FMinPos)
        value = FMinPos + 1;
    if (value == FMaxPos)
        return;
    FMaxPos = value;
    FSliderPos = std::max(SliderPixelsFromPosition(FPosition, width(), FTrackOffset, FMinPos, FMaxPos), 0);
    PlaceThumb();
    update();
}

void TRegionedSliderBackground::SetPosition(int value)
{
    value = std::clamp(value, FMinPos, FMaxPos);
    if (value == FPosition)
        return;
    SetPositionNoMove(value);
    if (OnMove)
        OnMove();
}

void TRegionedSliderBackground::SetPositionNoMove(int value)
{
    value = std::clamp(value, FMinPos, FMaxPos);
    if (value == FPosition)
        return;
    FPosition = value;
    FSliderPos = SliderPixelsFromPosition(value, width(), FTrackOffset, FMinPos, FMaxPos);
    PlaceThumb();
    update();
}

void TRegionedSliderBackground::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    if (FThumb)
        FThumb->setEnabled(enabled);
}

void TRegionedSliderBackground::ApplyDefinition(const TButtonProperty& definition)
{
    if (FThumb && FPosition > 0)
        FThumb->KeepPlace();
    // OnAfterLoadButtons is held out of the base load and put back afterwards. DoAfterLoadButtons
    // then runs at the end, after the offset and thumb place have been recomputed for the new
    // size. The thumb is raised so it draws above the track.
    auto after = std::move(OnAfterLoadButtons);
    TRegionedCustomControl::ApplyDefinition(definition);
    OnAfterLoadButtons = std::move(after);
    RecomputeTrackOffset();
    FSliderPos = std::max(SliderPixelsFromPosition(FPosition, width(), FTrackOffset, FMinPos, FMaxPos), 0);
    PlaceThumb();
    if (FThumb)
        FThumb->raise();
    DoAfterLoadButtons();
}

void TRegionedSliderBackground::DoBeforeLoadButtons(int& index)
{
    // A new strip opens on the frame for the current mouse state.
    index = TrackFrameForState(FState, ButtonCount());
    TRegionedCustomControl::DoBeforeLoadButtons(index);
}

void TRegionedSliderBackground::UpdateStatePicture()
{
    TRegionedButtonState state = MouseState(LeftButtonDown, MouseInside);
    if (state == FState)
        return;
    FState = state;
    SetButtonIndex(TrackFrameForState(state, ButtonCount()));
}

void TRegionedSliderBackground::MouseDown(int x, bool leftDown)
{
    // The offset is recomputed first because the thumb's width may have changed. Pressing at track
    // x 50 with offset 8 sets SliderPos to 42, which puts the thumb's centre under the pointer.
    RecomputeTrackOffset();
    MouseInside = true;
    LeftButtonDown = leftDown;
    UpdateStatePicture();
    FDragging = true;
    SetSliderPos(x - FTrackOffset);
    if (FThumb)
        FThumb->SetFlags(LeftButtonDown, MouseInside);
    if (OnMoveStart)
        OnMoveStart();
}

void TRegionedSliderBackground::MouseMove(const QPoint& point, bool leftDown)
{
    // A call that arrives while one is already under way, for instance from an OnMove handler,
    // returns at once.
    if (FInMouseMove)
        return;
    FInMouseMove = true;
    LeftButtonDown = leftDown;
    // A drag ends once the left button is no longer held, even if no release event arrived.
    FDragging = FDragging && LeftButtonDown;
    if (FDragging) {
        try {
            SetSliderPos(point.x() - FTrackOffset);
        } catch (const std::exception&) {
            // A failing seek while dragging must not end the drag.
        }
    }
    MouseInside = rect().contains(point) || (FThumb && FThumb->MouseInsideNow());
    if (!MouseInside && FThumb)
        FThumb->SetFlags(LeftButtonDown, false);
    UpdateStatePicture();
    FInMouseMove = false;
}

void TRegionedSliderBackground::MouseUp(bool insideNow)
{
    LeftButtonDown = false;
    FDragging = false;
    MouseInside = insideNow;
    UpdateStatePicture();
    if (FThumb)
        FThumb->SetFlags(LeftButtonDown, MouseInside);
    if (OnMoveEnd)
        OnMoveEnd();
}

void TRegionedSliderBackground::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    MouseDown(event->position().toPoint().x(), true);
}

void TRegionedSliderBackground::mouseMoveEvent(QMouseEvent* event)
{
    MouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void TRegionedSliderBackground::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    MouseUp(rect().contains(event->position().toPoint()));
}

void TRegionedSliderBackground::enterEvent(QEnterEvent*)
{
    SetMouseInside(true);
}

void TRegionedSliderBackground::leaveEvent(QEvent*)
{
    MouseInside = false;
    // During a drag the thumb keeps its flags, so it stays pressed while the pointer strays off
    // the track.
    if (!FDragging && FThumb)
        FThumb->SetFlags(LeftButtonDown, false);
    UpdateStatePicture();
}

void TRegionedSliderBackground::SetMouseInside(bool inside)
{
    MouseInside = inside;
    if (inside && FThumb)
        FThumb->SetFlags(LeftButtonDown, true);
    UpdateStatePicture();
}

void TRegionedSliderBackground::ThumbMouseDown(int x, bool leftDown) { MouseDown(x, leftDown); }

void TRegionedSliderBackground::ThumbMouseMove(const QPoint& trackPoint, bool leftDown)
{
    MouseMove(trackPoint, leftDown);
}

void TRegionedSliderBackground::ThumbMouseUp()
{
    // The release went to the thumb, so the cursor's current global position decides whether the
    // pointer is over the track.
    MouseUp(rect().contains(mapFromGlobal(QCursor::pos())));
}

// ---------------------------------------------------------------------------------------

TRegionedSliderButton::TRegionedSliderButton(QWidget* parent, const QString& name)
    : TRegionedCustomControl(parent, name)
{
    setMouseTracking(true);
}

TRegionedSliderButton::~TRegionedSliderButton()
{
    if (FTrack)
        FTrack->ThumbGone();
}

void TRegionedSliderButton::PlaceAt(int left)
{
    SavedLeft = left;
    SavedTop = y();
    move(left, y());
}

void TRegionedSliderButton::SetFlags(bool leftButtonDown, bool mouseInside)
{
    LeftButtonDown = leftButtonDown;
    MouseInside = mouseInside;
    UpdateState();
}

void TRegionedSliderButton::UpdateState()
{
    TRegionedButtonState state = MouseState(LeftButtonDown, MouseInside);
    if (state == FState)
        return;
    FState = state;
    SetButtonIndex(ButtonFrameForState(state, ButtonCount()));
}

void TRegionedSliderButton::DoBeforeLoadButtons(int& index)
{
    index = ButtonFrameForState(FState, ButtonCount());
    TRegionedCustomControl::DoBeforeLoadButtons(index);
}

void TRegionedSliderButton::DoAfterLoadButtons()
{
    if (FTrack)
        FTrack->PlaceThumb();
    TRegionedCustomControl::DoAfterLoadButtons();
}

void TRegionedSliderButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetFlags(true, true);
    // The thumb's centre is passed in track coordinates, and MouseDown turns it back into the
    // current SliderPos, so a press on the thumb starts a drag without a jump. This x arithmetic
    // assumes thumb and track are children of one parent.
    if (FTrack)
        FTrack->ThumbMouseDown(x() + width() / 2 - FTrack->x(), true);
}

void TRegionedSliderButton::mouseMoveEvent(QMouseEvent* event)
{
    QPoint p = event->position().toPoint();
    bool down = event->buttons() & Qt::LeftButton;
    bool inside = rect().contains(p);
    // After the press the thumb keeps receiving mouse moves. Its points are mapped through the
    // parent into track coordinates and passed on to the track.
    if (FTrack && FTrack->Dragging()) {
        FTrack->ThumbMouseMove(FTrack->mapFrom(parentWidget(), mapToParent(p)), down);
        SetFlags(down, inside);
        return;
    }
    // Outside a drag, the thumb stays pressed only if it was pressed and the button is still held.
    SetFlags(LeftButtonDown && down, inside);
    if (!inside && FTrack)
        FTrack->SetMouseInside(false);
}

void TRegionedSliderButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    LeftButtonDown = false;
    UpdateState();
    if (FTrack && FTrack->Dragging())
        FTrack->ThumbMouseUp();
}

void TRegionedSliderButton::enterEvent(QEnterEvent*)
{
    SetFlags(LeftButtonDown, true);
    if (FTrack)
        FTrack->SetMouseInside(true);
}

void TRegionedSliderButton::leaveEvent(QEvent*)
{
    SetFlags(LeftButtonDown, false);
    // A drag keeps the track's hover state when the pointer leaves the thumb.
    if (FTrack && !FTrack->Dragging())
        FTrack->SetMouseInside(false);
}

// ---------------------------------------------------------------------------------------

void TRegionedFlatSlider::SetSliderPos(int pixels)
{
    int travel = Travel();
    // Clamps the same way as the track, but there is no thumb to place. The value picks the frame
    // instead, and SetButtonIndex ignores an unchanged frame.
    pixels = std::clamp(pixels, 0, std::max(travel, 0));
    if (pixels == FSliderPos)
        return;
    FSliderPos = pixels;
    int value = SliderPositionFromPixels(pixels, width(), FTrackOffset, FMinPos, FMaxPos);
    if (value != FPosition) {
        FPosition = value;
        if (OnMove)
            OnMove();
    }
    SetButtonIndex(ValueFrame());
}

void TRegionedFlatSlider::SetPosition(int value)
{
    value = std::clamp(value, FMinPos, FMaxPos);
    if (value == FPosition)
        return;
    FPosition = value;
    FSliderPos = SliderPixelsFromPosition(value, width(), FTrackOffset, FMinPos, FMaxPos);
    if (OnMove)
        OnMove();
    SetButtonIndex(ValueFrame());
}

void TRegionedFlatSlider::SetPositionNoMove(int value)
{
    // There is no early return here: the pixel place and the frame are recomputed even for an
    // unchanged value.
    value = std::clamp(value, FMinPos, FMaxPos);
    FPosition = value;
    FSliderPos = SliderPixelsFromPosition(value, width(), FTrackOffset, FMinPos, FMaxPos);
    SetButtonIndex(ValueFrame());
}
