// Regioned controls: the strip model on a widget, its shape and the button's mouse states.
#include "Components/Widgets/RegionedControls.h"

#include "qlib/Trace.h"

#include <QMouseEvent>

// Held and inside is pressed; exactly one of the two is mouse over, so dragging off a held button
// shows the hover frame; neither is normal.
TRegionedButtonState MouseState(bool leftButtonDown, bool mouseInside)
{
    if (leftButtonDown && mouseInside)
        return rbsPressed;
    if (leftButtonDown != mouseInside)
        return rbsMouseOver;
    return rbsNormal;
}

// With three or more frames: pressed 0, hover 2, disabled 3 only with exactly four frames,
// everything else 1. With two frames: hover or pressed 0, otherwise 1. With fewer: always 1.
int ButtonFrameForState(TRegionedButtonState state, int count)
{
    if (count > 2) {
        switch (state) {
        case rbsMouseOver:
            return 2;
        case rbsPressed:
            return 0;
        case rbsDisabled:
            return count == 4 ? 3 : 1;
        default:
            return 1;
        }
    }
    if (count == 2)
        return state == rbsMouseOver || state == rbsPressed ? 0 : 1;
    return 1;
}

// ---------------------------------------------------------------------------------------

TRegionedCustomControl::TRegionedCustomControl(QWidget* parent, const QString& name) : TRegionedWidget(parent, name)
{
}

// Without a manager the strip is emptied and its index set to -1; both cases then render the face
// and reshape.
void TRegionedCustomControl::SetSkinManager(TSkinManager* manager)
{
    FSkinManager = manager;
    if (manager) {
        manager->RegisterControl(this);
    } else {
        FStrip.ButtonIndex = -1;
        FStrip.ButtonCount = 0;
        FStrip.Buttons = QImage();
    }
    RenderFace();
    ApplyRegion();
}

void TRegionedCustomControl::SetSafeVisible(bool visible)
{
    // The request is kept for RestoreRequestedVisibility and applied now only while the skin shows
    // the control.
    FSafeVisible = visible;
    if (FSkinVisible)
        setVisible(visible);
}

std::string TRegionedCustomControl::ControlName() const
{
    std::string own = objectName().toStdString();
    // An unnamed control yields an empty name even inside a named parent; a named one becomes
    // parent.own, for example Form.Play.
    if (own.empty())
        return {};
    QWidget* parent = parentWidget();
    return parent ? parent->objectName().toStdString() + "." + own : own;
}

void TRegionedCustomControl::DoBeforeLoadButtons(int& index)
{
    if (OnBeforeLoadButtons)
        OnBeforeLoadButtons(index);
}

void TRegionedCustomControl::DoAfterLoadButtons()
{
    if (OnAfterLoadButtons)
        OnAfterLoadButtons();
}

void TRegionedCustomControl::Relayout()
{
    // Without a strip or with a zero frame size there is nothing to place, so the control is left
    // as it is.
    if (FStrip.Buttons.isNull() || FStrip.ButtonWidth == 0 || FStrip.ButtonHeight == 0)
        return;
    RenderFace();
    // The control goes back to the skin's saved corner at the frame size; setGeometry runs only
    // when either differs.
    if (pos() != QPoint(SavedLeft, SavedTop) || size() != QSize(FStrip.ButtonWidth, FStrip.ButtonHeight))
        setGeometry(SavedLeft, SavedTop, FStrip.ButtonWidth, FStrip.ButtonHeight);
    ApplyRegion();
    update();
}

void TRegionedCustomControl::ApplyDefinition(const TButtonProperty& definition)
{
    CopyBitmap(definition.Bitmap, FStrip.Buttons);
    FStrip.ButtonCount = definition.ButtonCount;
    FStrip.Slice = definition.Slice();
    SavedLeft = definition.XCoord;
    SavedTop = definition.YCoord;
    FStrip.ButtonHeight = definition.Height;
    FStrip.ButtonWidth = definition.Width;
    FStrip.SplitMode = definition.SplitMode;
    FSkinVisible = definition.Visible;
    // An index below 0 or above ButtonCount is reset to 0 before the hook sees it.
    if (FStrip.ButtonIndex < 0 || FStrip.ButtonIndex > FStrip.ButtonCount)
        FStrip.ButtonIndex = 0;
    int index = FStrip.ButtonIndex;
    DoBeforeLoadButtons(index);
    // The hook's answer is taken only inside [0, ButtonCount): with four frames, 4 or -1 leaves
    // the previous index.
    if (index >= 0 && index < FStrip.ButtonCount)
        FStrip.ButtonIndex = index;
    // A frame that cannot be painted reaches the skin manager, which reports it.
    FStrip.RenderFace();
    if (geometry() != QRect(definition.XCoord, definition.YCoord, definition.Width, definition.Height))
        setGeometry(definition.XCoord, definition.YCoord, definition.Width, definition.Height);
    // The skin file's Transparent key decides the shape, so a skin can keep a control square.
    SetTransparent(definition.Transparent);
    DoAfterLoadButtons();
}

// ---------------------------------------------------------------------------------------

TRegionedButton::TRegionedButton(QWidget* parent, const QString& name) : TRegionedCustomControl(parent, name)
{
    if (!parent)
        resize(20, 20);
    setMouseTracking(true);
}

void TRegionedButton::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    // Re-enabling clears both mouse flags, so a button disabled while held comes back normal
    // rather than pressed.
    if (enabled)
        LeftButtonDown = MouseInside = false;
    setEnabled(enabled);
    UpdateState();
    update();
}

void TRegionedButton::SetChecked(bool checked)
{
    FChecked = checked;
    UpdateState();
}

void TRegionedButton::UpdateState()
{
    TRegionedButtonState state;
    // Disabled wins over checked, and checked shows pressed whatever the mouse does.
    if (!FEnabled)
        state = rbsDisabled;
    else if (FChecked)
        state = rbsPressed;
    else
        state = MouseState(LeftButtonDown, MouseInside);
    if (state == FState)
        return;
    FState = state;
    SetButtonIndex(FrameIndexForState());
}

void TRegionedButton::DoBeforeLoadButtons(int& index)
{
    // The state's frame is offered first; an OnBeforeLoadButtons handler may still replace it.
    index = FrameIndexForState();
    TRegionedCustomControl::DoBeforeLoadButtons(index);
}

void TRegionedButton::enterEvent(QEnterEvent*)
{
    MouseInside = true;
    UpdateState();
}

void TRegionedButton::leaveEvent(QEvent*)
{
    MouseInside = false;
    UpdateState();
}

void TRegionedButton::mousePressEvent(QMouseEvent* event)
{
    MouseInside = true;
    LeftButtonDown = event->buttons() & Qt::LeftButton;
    UpdateState();
}

void TRegionedButton::mouseMoveEvent(QMouseEvent* event)
{
    // A move can clear the held flag but never set it; only a press sets it.
    LeftButtonDown = LeftButtonDown && (event->buttons() & Qt::LeftButton);
    QPoint p = event->position().toPoint();
    // Inside means within the widget's rectangle, not its shaped region.
    MouseInside = p.x() >= 0 && p.y() >= 0 && p.x() < width() && p.y() < height();
    UpdateState();
}

void TRegionedButton::mouseReleaseEvent(QMouseEvent* event)
{
    LeftButtonDown = false;
    UpdateState();
    // A click needs the left button released inside an enabled button.
    if (MouseInside && event->button() == Qt::LeftButton && OnLeftButtonClick && FEnabled)
        OnLeftButtonClick();
}

// ---------------------------------------------------------------------------------------

void TRegionedSubtitleLED::SetState(TRegionedSubtitleLEDState state)
{
    if (state == FState)
        return;
    FState = state;
    // The lamp state is the frame index: non-active 0, ready 1, busy 2.
    SetButtonIndex(int(state));
}
