// TRegionedWidget: what skinned controls and skinned windows share — the strip model, the
// face painted from it, the window shape cut from the face, and the strip's setters.
#pragma once

#include "Components/SkinManager.h"
#include "Components/SkinPainting.h"

#include <QWidget>

#include <vector>

class QRegion;

// The window shape of rectangles from GetNewRegion.
QRegion RegionFromRects(const std::vector<TRect>& rectangles);

class TRegionedWidget : public QWidget, public TSkinnable {
public:
    TRegionedWidget(QWidget* parent, const QString& name, Qt::WindowFlags flags = {});

    const TSkinStrip& Strip() const { return FStrip; }
    const QImage& Face() const { return FStrip.Face; }
    // The shape in the widget's own coordinates (empty while it is rectangular).
    const std::vector<TRect>& ShapeRects() const { return FShape; }
    void SetButtons(const QImage& strip);
    int ButtonCount() const { return FStrip.ButtonCount; }
    void SetButtonCount(int count);
    int ButtonIndex() const { return FStrip.ButtonIndex; }
    // Ignored outside 0..LastButtonIndex() and when unchanged.
    void SetButtonIndex(int index);
    void SetButtonSize(int width, int height);
    void SetMargins(int left, int top, int right, int bottom);
    void SetSplitMode(TSplitMode mode);
    void SetInteriorArea(TInteriorArea area);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    void SetColor(QRgb color);

protected:
    virtual int LastButtonIndex() const { return FStrip.ButtonCount - 1; }
    // Paints the face and fits the widget to it after a strip property changed.
    virtual void Relayout() = 0;
    // Face from the current frame; a picture that cannot be painted stays red and is traced.
    void RenderFace();
    // Cuts the widget to its face. An all-magenta face leaves it unpainted and lets the mouse
    // through: to the window system an empty mask means no mask at all.
    void ApplyRegion();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    TSkinStrip FStrip;
    bool FTransparent = true;
    bool FShapeEmpty = false;
    std::vector<TRect> FShape;
};
