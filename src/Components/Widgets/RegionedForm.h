// TCustomRegionedForm: a top-level window drawn from a skin strip and shaped like its picture
// (magenta cut out), skinned by the skin manager like the controls on it.
#pragma once

#include "Components/Widgets/RegionedWidget.h"

class TCustomRegionedForm : public TRegionedWidget {
public:
    TCustomRegionedForm(QWidget* parent, const QString& name, Qt::WindowFlags flags);

    // Kept for skins that name it; the shape always keys on magenta.
    void SetTransparentColor(QRgb color);
    void SetSkinManager(TSkinManager* manager);
    TSkinManager* SkinManager() const { return FSkinManager; }

    TSkinKind SkinKind() const override { return skForm; }
    std::string ControlName() const override { return objectName().toStdString(); }
    // Takes the strip and the size; the window keeps its place.
    void ApplyDefinition(const TButtonProperty& definition) override;
    void SetSkinVisible(bool) override {}
    // Around a change of skin the window is frozen rather than hidden: hiding a top-level
    // window flickers and lets the window manager place it anew. It is shown afterwards.
    void SetShown(bool shown) override;
    void RestoreRequestedVisibility() override {}

protected:
    // The index past the last frame shows the Color fill.
    int LastButtonIndex() const override { return FStrip.ButtonCount; }
    void Relayout() override;

    QRgb FTransparentColor = KeyColor;
    TSkinManager* FSkinManager = nullptr;
};
