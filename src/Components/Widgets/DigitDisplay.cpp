/*
 * Implements a seven-segment-style digit display and a plain colour panel. TBaseDisplay keeps
 * colour, frame and style settings. Setters that affect glyphs go through PrepareGlyphs, which
 * derives the auto colours and rebuilds the recoloured glyph strip; style, outer and offset
 * setters also call Relayout, which fixes the widget size. Painting fills the background, draws
 * the bevelled frame, then copies each layout cell's slice of the strip. A left or right press
 * steps the digit under the pointer, and a timer repeats the step until release, leaving the
 * widget, or a failed step.
 */
#include "Components/Widgets/DigitDisplay.h"

#include "Components/DigitGlyphs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Adds amount to red, green and blue, each clamped to 0..255; alpha is not kept. For example,
// (200, 50, 10) shifted by -100 gives (100, 0, 0).
QColor Shifted(const QColor& colour, int amount)
{
    auto channel = [amount](int c) { return std::clamp(c + amount, 0, 255); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

}  // namespace

// The timer is a child of the widget, so Qt deletes it along with the display. The glyph strip is
// built here so painting works before any setter runs.
TBaseDisplay::TBaseDisplay(QWidget* parent) : QWidget(parent), FRepeat(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(FRepeat, &QTimer::timeout, this, &TBaseDisplay::RepeatStep);
    PrepareGlyphs();
}

void TBaseDisplay::SetDigitLightColor(const QColor& colour) { ChangeGlyphs(FDigitLight, colour); }

void TBaseDisplay::SetDigitDarkColor(const QColor& colour) { ChangeGlyphs(FDigitDark, colour); }

void TBaseDisplay::SetDigitAutoColor(bool on) { ChangeGlyphs(FDigitAuto, on); }

// Frame colours do not affect the strip, so a repaint is enough. While frame auto colour is on,
// the next PrepareGlyphs overwrites them.
void TBaseDisplay::SetFrameLightColor(const QColor& colour)
{
    FFrameLight = colour;
    update();
}

void TBaseDisplay::SetFrameDarkColor(const QColor& colour)
{
    FFrameDark = colour;
    update();
}

void TBaseDisplay::SetFrameAutoColor(bool on) { ChangeGlyphs(FFrameAuto, on); }

void TBaseDisplay::SetBackgroundColor(const QColor& colour) { ChangeGlyphs(FBackground, colour); }

void TBaseDisplay::SetDisplayOuter(TDisplayOuter outer)
{
    FOuter = outer;
    Relayout();
}

void TBaseDisplay::SetDigitOffset(int pixels)
{
    FDigitOffset = std::clamp(pixels, 0, 255);
    Relayout();
}

void TBaseDisplay::SetAllowDisplay(bool on)
{
    FAllowDisplay = on;
    SetModelAllowDisplay(on);
    update();
}

void TBaseDisplay::SetDisplayStyle(TDisplayStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    PrepareGlyphs();
    Relayout();
}

// An equal value changes nothing; any other value rebuilds the strip and requests a repaint.
template <class T>
void TBaseDisplay::ChangeGlyphs(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    PrepareGlyphs();
}

// For example, a background of (30, 30, 30) gives a frame dark of (10, 10, 10) and a frame light
// of (50, 50, 50). An invalid digit light colour leaves the digit dark colour as it is.
void TBaseDisplay::UpdateAutoColors()
{
    if (FDigitAuto && FDigitLight.isValid())
        FDigitDark = Shifted(FDigitLight, -100);
    if (FFrameAuto) {
        QColor ground = FBackground.isValid() ? FBackground : GlyphStripBackground(FStyle);
        FFrameDark = Shifted(ground, -20);
        FFrameLight = Shifted(ground, 20);
    }
}

void TBaseDisplay::PrepareGlyphs()
{
    UpdateAutoColors();
    FGlyphs = RecolouredGlyphStrip(FStyle, FDigitLight, FDigitDark, FBackground);
    update();
}

// Origin is the inset of the cells from each edge: the frame width plus the offset.
int TBaseDisplay::Origin() const { return OuterWidth(FOuter) + FDigitOffset; }

std::vector<TDisplayCell> TBaseDisplay::Cells() const { return LayoutCells(GlyphStyleOf(FStyle), Origin()); }

// For example, an origin of 3, a last cell ending at 60 and a cell height of 20 give a fixed size
// of 63 x 26.
void TBaseDisplay::Relayout()
{
    const TGlyphStyle& style = GlyphStyleOf(FStyle);
    std::vector<TDisplayCell> cells = Cells();
    int right = cells.empty() ? Origin() : cells.back().X + cells.back().Width;
    setFixedSize(right + Origin(), 2 * Origin() + style.CellHeight);
    update();
}

void TBaseDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TGlyphStyle& style = GlyphStyleOf(FStyle);
    const QColor ground = FBackground.isValid() ? FBackground : GlyphStripBackground(FStyle);
    painter.fillRect(rect(), ground);

    const int frame = OuterWidth(FOuter);
    const bool raised = FOuter == doRaised || FOuter == doDoubleRaised;
    // Draws one pixel ring per frame width, moving inward. A raised outer has light top-left and
    // dark bottom-right; any other outer has the reverse.
    for (int i = 0; i < frame; ++i) {
        QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
        painter.setPen(raised ? FFrameLight : FFrameDark);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(raised ? FFrameDark : FFrameLight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    if (FGlyphs.isNull())
        return;

    const int top = Origin();
    // Glyphs in the strip are one pixel apart, so glyph n starts at n * (CellWidth + 1).
    const int pitch = style.CellWidth + 1;
    for (const TDisplayCell& cell : Cells()) {
        const int glyphLeft = cell.Glyph * pitch;
        if (cell.Kind == ckPoint) {
            // A point cell takes its PointWidth-wide slice of the marks glyph, chosen by Place.
            painter.drawImage(QPoint(cell.X, top),
                              FGlyphs.copy(gMarks * pitch + style.PointWidth * cell.Place, 0, style.PointWidth,
                                           style.CellHeight));
        } else if (cell.Kind == ckSeparator && cell.Place == 1) {
            // A point in the middle of the cell in place of the colon.
            painter.drawImage(QPoint(cell.X + (cell.Width - style.PointWidth) / 2, top),
                              FGlyphs.copy(gMarks * pitch + 2 * style.PointWidth, 0, style.PointWidth,
                                           style.CellHeight));
        } else if (cell.Kind == ckSeparator) {
            // The colon: the marks' glyph above its point row.
            const int rows = style.CellHeight - style.PointWidth - 1;
            painter.drawImage(QPoint(cell.X, top), FGlyphs.copy(glyphLeft, 0, style.CellWidth, rows));
        } else {
            painter.drawImage(QPoint(cell.X, top), FGlyphs.copy(glyphLeft, 0, style.CellWidth, style.CellHeight));
        }
    }
}

// Only the horizontal span of each cell is tested, so the pointer's height does not matter.
// ValueChanged is called only when StepCell accepts the step.
bool TBaseDisplay::StepDigitAt(const QPoint& point, bool raise)
{
    if (!isEnabled() || Overflow())
        return false;
    for (const TDisplayCell& cell : Cells())
        if (point.x() >= cell.X && point.x() < cell.X + cell.Width) {
            if (!StepCell(cell, raise))
                return false;
            ValueChanged(true);
            return true;
        }
    return false;
}

// Only left (raise) and right (lower) presses act. Their callbacks fire even on a disabled or
// overflowing display.
void TBaseDisplay::mousePressEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (!left && event->button() != Qt::RightButton)
        return;
    if (left && OnLButtonDown)
        OnLButtonDown();
    if (!left && OnRButtonDown)
        OnRButtonDown();
    if (!isEnabled() || Overflow())
        return;
    setFocus(Qt::MouseFocusReason);
    FPressedAt = event->position().toPoint();
    FPressedRaise = left;
    // The first step happens at once. RepeatStep then switches the timer from RepeatDelay to
    // RepeatInterval.
    if (StepDigitAt(FPressedAt, left))
        FRepeat->start(RepeatDelay);
}

// Stops when the pointer has left the widget or a step fails.
void TBaseDisplay::RepeatStep()
{
    if (!rect().contains(FPressedAt) || !underMouse()) {
        FRepeat->stop();
        return;
    }
    FRepeat->setInterval(RepeatInterval);
    if (!StepDigitAt(FPressedAt, FPressedRaise))
        FRepeat->stop();
}

void TBaseDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    FRepeat->stop();
    if (event->button() == Qt::LeftButton && OnLButtonUp)
        OnLButtonUp();
    if (event->button() == Qt::RightButton && OnRButtonUp)
        OnRButtonUp();
}

void TBaseDisplay::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter)
        OnMouseEnter();
}

// Leaving the widget also ends repeating, even while a button is still held.
void TBaseDisplay::leaveEvent(QEvent*)
{
    FRepeat->stop();
    if (OnMouseLeave)
        OnMouseLeave();
}

// ---------------------------------------------------------------------------------------

TCustomColorPanel::TCustomColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TCustomColorPanel::SetColor(const QColor& colour)
{
    if (colour == FColor)
        return;
    FColor = colour;
    update();
}

void TCustomColorPanel::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QFrame::paintEvent opens its own to draw the sunken
        // border over the filled contents.
        QPainter painter(this);
        painter.fillRect(contentsRect(), FColor);
    }
    QFrame::paintEvent(event);
}

void TColorPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}
