// Skinned controls that draw one frame of a bitmap strip and take its shape: the common base
// TRegionedCustomControl, the push button TRegionedButton and the lamp TRegionedSubtitleLED.
#pragma once

#include "Components/SkinManager.h"
#include "Components/SkinPainting.h"

#include <QWidget>

#include <functional>
#include <vector>

class QRegion;

enum TRegionedButtonState { rbsNormal, rbsMouseOver, rbsPressed, rbsDisabled, rbsExtra1, rbsExtra2, rbsExtra3 };
enum TRegionedSubtitleLEDState { rslsNonActive, rslsReady, rslsBusy };

// The window shape of rectangles from GetNewRegion.
QRegion RegionFromRects(const std::vector<TRect>& rectangles);
// The state of a control from its two mouse flags (no disabled or checked state).
TRegionedButtonState MouseState(bool leftButtonDown, bool mouseInside);
// A button strip is pressed, normal, hover, disabled.
int ButtonFrameForState(TRegionedButtonState state, int count);

class TRegionedCustomControl : public QWidget, public TSkinnable {
public:
    // name: the object name, which the skin section is made of.
    TRegionedCustomControl(QWidget* parent, const QString& name);

    const TSkinStrip& Strip() const { return FStrip; }
    const QImage& Face() const { return FStrip.Face; }
    void SetButtons(const QImage& strip);
    int ButtonCount() const { return FStrip.ButtonCount; }
    void SetButtonCount(int count);
    int ButtonIndex() const { return FStrip.ButtonIndex; }
    // Ignored unless 0 <= index < ButtonCount.
    virtual void SetButtonIndex(int index);
    void SetButtonSize(int width, int height);
    void SetMargins(int left, int top, int right, int bottom);
    void SetSplitMode(TSplitMode mode);
    void SetInteriorArea(TInteriorArea area);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    void SetColor(QRgb color);
    void SetSkinManager(TSkinManager* manager);

    // The visibility the program asks for; shown only while the current skin shows it.
    void SetSafeVisible(bool visible);
    bool SafeVisible() const { return FSafeVisible; }
    bool SkinVisible() const { return FSkinVisible; }

    TSkinKind SkinKind() const override { return skControl; }
    std::string ControlName() const override;
    void ApplyDefinition(const TButtonProperty& definition) override;
    void SetSkinVisible(bool visible) override { FSkinVisible = visible; }
    void SetShown(bool shown) override { setVisible(shown); }
    void RestoreRequestedVisibility() override { setVisible(FSafeVisible && FSkinVisible); }

    std::function<void(int& index)> OnBeforeLoadButtons;
    std::function<void()> OnAfterLoadButtons;

protected:
    virtual void DoBeforeLoadButtons(int& index);
    virtual void DoAfterLoadButtons();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void Relayout();
    // Face from the current frame; a picture that cannot be painted stays red and is traced.
    void RenderFace();
    void ApplyRegion();

    TSkinStrip FStrip;
    int SavedLeft = 0, SavedTop = 0;
    bool FTransparent = true;
    bool FSafeVisible = true;
    bool FSkinVisible = true;
    bool FShapeEmpty = false;
    TSkinManager* FSkinManager = nullptr;
};

class TRegionedButton : public TRegionedCustomControl {
public:
    TRegionedButton(QWidget* parent, const QString& name);

    TRegionedButtonState State() const { return FState; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    int FrameIndexForState() const { return ButtonFrameForState(FState, ButtonCount()); }

    std::function<void()> OnLeftButtonClick;

protected:
    void DoBeforeLoadButtons(int& index) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateState();
    TRegionedButtonState FState = rbsNormal;
    bool FEnabled = true;
    bool FChecked = false;
    bool LeftButtonDown = false;
    bool MouseInside = false;
};

class TRegionedSubtitleLED : public TRegionedCustomControl {
public:
    using TRegionedCustomControl::TRegionedCustomControl;
    TRegionedSubtitleLEDState State() const { return FState; }
    void SetState(TRegionedSubtitleLEDState state);

protected:
    void DoBeforeLoadButtons(int& index) override { index = int(FState); }

private:
    TRegionedSubtitleLEDState FState = rslsNonActive;
};
