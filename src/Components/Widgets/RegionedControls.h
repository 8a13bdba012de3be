// Skinned controls that draw one frame of a bitmap strip and take its shape: the common base
// TRegionedCustomControl, the push button TRegionedButton and the lamp TRegionedSubtitleLED.
#pragma once

#include "Components/Widgets/RegionedWidget.h"

#include <functional>

enum TRegionedButtonState { rbsNormal, rbsMouseOver, rbsPressed, rbsDisabled, rbsExtra1, rbsExtra2, rbsExtra3 };
enum TRegionedSubtitleLEDState { rslsNonActive, rslsReady, rslsBusy };

// The state of a control from its two mouse flags (no disabled or checked state).
TRegionedButtonState MouseState(bool leftButtonDown, bool mouseInside);
// A button strip is pressed, normal, hover, disabled.
int ButtonFrameForState(TRegionedButtonState state, int count);

class TRegionedCustomControl : public TRegionedWidget {
public:
    // name: the object name, which the skin section is made of.
    TRegionedCustomControl(QWidget* parent, const QString& name);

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
    void Relayout() override;

    int SavedLeft = 0, SavedTop = 0;
    bool FSafeVisible = true;
    bool FSkinVisible = true;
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
