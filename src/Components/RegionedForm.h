// TCustomRegionedForm: a top-level window drawn from a skin strip and shaped like its picture
// (magenta cut out), skinned by the skin manager like the controls on it.
#pragma once

#include "Components/SkinManager.h"
#include "Components/SkinPainting.h"

#include <QWidget>

class TCustomRegionedForm : public QWidget, public TSkinnable {
public:
    TCustomRegionedForm(QWidget* parent, const QString& name, Qt::WindowFlags flags);

    const TSkinStrip& Strip() const { return FStrip; }
    const QImage& Face() const { return FStrip.Face; }
    void SetButtons(const QImage& strip);
    void SetButtonCount(int count);
    int ButtonIndex() const { return FStrip.ButtonIndex; }
    // Accepts 0..ButtonCount: the index past the last frame shows the Color fill.
    void SetButtonIndex(int index);
    void SetButtonSize(int width, int height);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    void SetColor(QRgb color);
    // Kept for skins that name it; the shape always keys on magenta.
    void SetTransparentColor(QRgb color);
    void SetSkinManager(TSkinManager* manager);
    TSkinManager* SkinManager() const { return FSkinManager; }
    // The window's shape, in its own coordinates.
    const std::vector<TRect>& ShapeRects() const { return FShape; }

    TSkinKind SkinKind() const override { return skForm; }
    std::string ControlName() const override;
    void ApplyDefinition(const TButtonProperty& definition) override;
    void SetSkinVisible(bool) override {}
    // Around a change of skin the window is frozen rather than hidden: hiding a top-level
    // window flickers and lets the window manager place it anew. It is shown afterwards.
    void SetShown(bool shown) override;
    void RestoreRequestedVisibility() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void Relayout();
    void RenderFace();
    void ApplyRegion();

    TSkinStrip FStrip;
    bool FTransparent = true;
    QRgb FTransparentColor = KeyColor;
    TSkinManager* FSkinManager = nullptr;
    std::vector<TRect> FShape;
};
