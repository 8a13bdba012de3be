// The strip model on a widget.
#include "Components/Widgets/RegionedWidget.h"

#include "qlib/Trace.h"

#include <QPainter>
#include <QRegion>

// Converts edge rectangles to QRects, taking width as Right - Left: {Left 2, Top 3, Right 10,
// Bottom 7} becomes an 8x4 rect at (2,3). The region is then built from all the rectangles in one
// setRects call.
QRegion RegionFromRects(const std::vector<TRect>& rectangles)
{
    std::vector<QRect> rects;
    rects.reserve(rectangles.size());
    for (const TRect& r : rectangles)
        rects.emplace_back(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

// paintEvent draws the face or the Color fill itself, so Qt is told not to erase the background
// before painting. The strip's frame size starts out as the widget's own size.
TRegionedWidget::TRegionedWidget(QWidget* parent, const QString& name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FStrip.ButtonWidth = width();
    FStrip.ButtonHeight = height();
}

void TRegionedWidget::SetButtons(const QImage& strip)
{
    CopyBitmap(strip, FStrip.Buttons);
    Relayout();
}

void TRegionedWidget::SetButtonCount(int count)
{
    // Each strip setter returns early on an unchanged value, which spares a Relayout.
    if (count == FStrip.ButtonCount)
        return;
    FStrip.ButtonCount = count;
    Relayout();
}

void TRegionedWidget::SetButtonIndex(int index)
{
    // A change of frame keeps the frame size, so only the face is repainted and the shape recut,
    // with no Relayout.
    if (index < 0 || index > LastButtonIndex() || index == FStrip.ButtonIndex)
        return;
    FStrip.ButtonIndex = index;
    RenderFace();
    ApplyRegion();
    update();
}

void TRegionedWidget::SetButtonSize(int width, int height)
{
    if (width == FStrip.ButtonWidth && height == FStrip.ButtonHeight)
        return;
    FStrip.ButtonWidth = width;
    FStrip.ButtonHeight = height;
    Relayout();
}

void TRegionedWidget::SetMargins(int left, int top, int right, int bottom)
{
    TNineSlice& s = FStrip.Slice;
    if (s.LeftMargin == left && s.TopMargin == top && s.RightMargin == right && s.BottomMargin == bottom)
        return;
    s.LeftMargin = left;
    s.TopMargin = top;
    s.RightMargin = right;
    s.BottomMargin = bottom;
    Relayout();
}

void TRegionedWidget::SetSplitMode(TSplitMode mode)
{
    if (mode == FStrip.SplitMode)
        return;
    FStrip.SplitMode = mode;
    Relayout();
}

void TRegionedWidget::SetInteriorArea(TInteriorArea area)
{
    if (area == FStrip.Slice.InteriorArea)
        return;
    FStrip.Slice.InteriorArea = area;
    Relayout();
}

void TRegionedWidget::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    // Leaving transparency drops the mask and the shape and lets mouse events reach the widget
    // again. Entering it recuts the shape at once through ApplyRegion.
    if (!transparent) {
        clearMask();
        FShape.clear();
        FShapeEmpty = false;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    ApplyRegion();
    update();
}

void TRegionedWidget::SetColor(QRgb color)
{
    FStrip.Color = color;
    RenderFace();
    update();
}

void TRegionedWidget::RenderFace()
{
    try {
        FStrip.RenderFace();
    } catch (const ESkinPaintError& error) {
        TraceLine(error.what());
    }
}

void TRegionedWidget::ApplyRegion()
{
    // If the widget is not transparent, has no chosen frame, has no frames or has no strip
    // picture, the existing mask is left as it is.
    if (!FTransparent || FStrip.ButtonIndex == -1 || FStrip.ButtonCount == 0 || FStrip.Buttons.isNull())
        return;
    FShape = GetNewRegion(FStrip.Face);
    FShapeEmpty = FShape.empty();
    setAttribute(Qt::WA_TransparentForMouseEvents, FShapeEmpty);
    // A one-pixel mask at the origin is used in place of an empty one. paintEvent draws nothing
    // while the shape is empty, so that pixel stays unpainted too.
    setMask(FShapeEmpty ? QRegion(0, 0, 1, 1) : RegionFromRects(FShape));
}

void TRegionedWidget::paintEvent(QPaintEvent*)
{
    if (FShapeEmpty)
        return;
    QPainter painter(this);
    // A null face is shown as a plain fill of Color.
    if (FStrip.Face.isNull())
        painter.fillRect(rect(), QColor::fromRgb(FStrip.Color));
    else
        painter.drawImage(0, 0, FStrip.Face);
}

void TRegionedWidget::resizeEvent(QResizeEvent*)
{
    if (FTransparent)
        ApplyRegion();
}
