// The region-shaped window.
#include "Components/Widgets/RegionedForm.h"

TCustomRegionedForm::TCustomRegionedForm(QWidget* parent, const QString& name, Qt::WindowFlags flags)
    : TRegionedWidget(parent, name, flags)
{
}

void TCustomRegionedForm::SetTransparentColor(QRgb color)
{
    // A new key colour reshapes the window at once.
    FTransparentColor = color;
    ApplyRegion();
}

void TCustomRegionedForm::SetSkinManager(TSkinManager* manager)
{
    // Unlike a control, a null manager leaves the loaded strip in place.
    FSkinManager = manager;
    if (manager)
        manager->RegisterControl(this);
    RenderFace();
    ApplyRegion();
}

void TCustomRegionedForm::Relayout()
{
    // Nothing is done until a strip with a nonzero frame size is loaded.
    if (FStrip.Buttons.isNull() || FStrip.ButtonWidth == 0 || FStrip.ButtonHeight == 0)
        return;
    RenderFace();
    // A form keeps its position and only takes the frame size.
    if (size() != QSize(FStrip.ButtonWidth, FStrip.ButtonHeight))
        resize(FStrip.ButtonWidth, FStrip.ButtonHeight);
    ApplyRegion();
    update();
}

void TCustomRegionedForm::ApplyDefinition(const TButtonProperty& definition)
{
    // The definition's coordinates and visibility are not used for a form; only its bitmap and
    // frame layout are.
    CopyBitmap(definition.Bitmap, FStrip.Buttons);
    FStrip.ButtonCount = definition.ButtonCount;
    FStrip.Slice = definition.Slice();
    FStrip.ButtonHeight = definition.Height;
    FStrip.ButtonWidth = definition.Width;
    FStrip.SplitMode = definition.SplitMode;
    if (FStrip.ButtonIndex < 0 || FStrip.ButtonIndex > FStrip.ButtonCount)
        FStrip.ButtonIndex = 0;
    FStrip.RenderFace();
    if (size() != QSize(definition.Width, definition.Height))
        resize(definition.Width, definition.Height);
    ApplyRegion();
    update();
}

void TCustomRegionedForm::SetShown(bool shown)
{
    // Painting is held while not shown; showing enables it again, then shows and repaints.
    setUpdatesEnabled(shown);
    if (shown) {
        show();
        update();
    }
}
