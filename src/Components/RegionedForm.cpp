// The region-shaped window.
#include "Components/RegionedForm.h"

#include "Components/RegionedControls.h"
#include "qlib/Trace.h"

#include <QPainter>
#include <QRegion>

// Frame size starts at the widget's current size, so a strip set before SetButtonSize is cut into
// window-sized frames.
TCustomRegionedForm::TCustomRegionedForm(QWidget* parent, const QString& name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name);
    // paintEvent paints the window itself, so Qt does not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FStrip.ButtonWidth = width();
    FStrip.ButtonHeight = height();
}

void TCustomRegionedForm::SetButtons(const QImage& strip)
{
    CopyBitmap(strip, FStrip.Buttons);
    Relayout();
}

void TCustomRegionedForm::SetButtonCount(int count)
{
    if (count == FStrip.ButtonCount)
        return;
    FStrip.ButtonCount = count;
    Relayout();
}

// Index ButtonCount is accepted as well as 0..ButtonCount-1. The face is rendered before the
// region because ApplyRegion builds the shape from Face.
void TCustomRegionedForm::SetButtonIndex(int index)
{
    if (index < 0 || index > FStrip.ButtonCount || index == FStrip.ButtonIndex)
        return;
    FStrip.ButtonIndex = index;
    RenderFace();
    ApplyRegion();
    update();
}

void TCustomRegionedForm::SetButtonSize(int width, int height)
{
    if (width == FStrip.ButtonWidth && height == FStrip.ButtonHeight)
        return;
    FStrip.ButtonWidth = width;
    FStrip.ButtonHeight = height;
    Relayout();
}

void TCustomRegionedForm::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    // Turning transparency off drops the mask and the stored shape, and ApplyRegion then returns
    // at once. Turning it on rebuilds the mask from the current face.
    if (!transparent) {
        clearMask();
        FShape.clear();
    }
    ApplyRegion();
    update();
}

void TCustomRegionedForm::SetColor(QRgb color)
{
    FStrip.Color = color;
    RenderFace();
    update();
}

void TCustomRegionedForm::SetTransparentColor(QRgb color)
{
    FTransparentColor = color;
    ApplyRegion();
}

void TCustomRegionedForm::SetSkinManager(TSkinManager* manager)
{
    FSkinManager = manager;
    // A null manager is stored without registering, and face and shape are still refreshed.
    if (manager)
        manager->RegisterControl(this);
    RenderFace();
    ApplyRegion();
}

std::string TCustomRegionedForm::ControlName() const
{
    return objectName().toStdString();
}

void TCustomRegionedForm::RenderFace()
{
    // Paint errors are traced, not passed on, so SetColor and SetButtonIndex still finish their
    // region and repaint steps.
    try {
        FStrip.RenderFace();
    } catch (const ESkinPaintError& error) {
        TraceLine(error.what());
    }
}

void TCustomRegionedForm::ApplyRegion()
{
    // No shape is made while opaque, with no frame selected, with no frames or with no strip; the
    // window keeps whatever mask it has.
    if (!FTransparent || FStrip.ButtonIndex == -1 || FStrip.ButtonCount == 0 || FStrip.Buttons.isNull())
        return;
    std::vector<TRect> shape = GetNewRegion(FStrip.Face);
    // An empty shape keeps the previous mask and FShape; only a trace line is written.
    if (shape.empty()) {
        TraceLine("[TCustomRegionedForm.Resize] Error: GetNewRegion returned 0. Button cannot be transparent");
        return;
    }
    FShape = std::move(shape);
    setMask(RegionFromRects(FShape));
}

void TCustomRegionedForm::Relayout()
{
    if (FStrip.Buttons.isNull() || FStrip.ButtonWidth == 0 || FStrip.ButtonHeight == 0)
        return;
    // The face is rendered before the resize, so the region made afterwards, here and in
    // resizeEvent, follows the new frame.
    RenderFace();
    if (size() != QSize(FStrip.ButtonWidth, FStrip.ButtonHeight))
        resize(FStrip.ButtonWidth, FStrip.ButtonHeight);
    ApplyRegion();
    update();
}

void TCustomRegionedForm::ApplyDefinition(const TButtonProperty& definition)
{
    CopyBitmap(definition.Bitmap, FStrip.Buttons);
    FStrip.ButtonCount = definition.ButtonCount;
    FStrip.Slice = definition.Slice();
    FStrip.ButtonHeight = definition.Height;
    FStrip.ButtonWidth = definition.Width;
    FStrip.SplitMode = definition.SplitMode;
    // An index outside 0..ButtonCount is reset to 0.
    if (FStrip.ButtonIndex < 0 || FStrip.ButtonIndex > FStrip.ButtonCount)
        FStrip.ButtonIndex = 0;
    // FStrip.RenderFace is called directly here, so an ESkinPaintError reaches the caller of
    // ApplyDefinition instead of being traced.
    FStrip.RenderFace();
    if (size() != QSize(definition.Width, definition.Height))
        resize(definition.Width, definition.Height);
    ApplyRegion();
    update();
}

void TCustomRegionedForm::SetShown(bool shown)
{
    // Hiding only disables updates; the window stays on screen, frozen, until it is shown and
    // repainted.
    setUpdatesEnabled(shown);
    if (shown) {
        show();
        update();
    }
}

void TCustomRegionedForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FStrip.Face.isNull())
        painter.fillRect(rect(), QColor::fromRgb(FStrip.Color));
    else
        painter.drawImage(0, 0, FStrip.Face);
}

void TCustomRegionedForm::resizeEvent(QResizeEvent*)
{
    if (FTransparent)
        ApplyRegion();
}
