// TSkinLabel: a text label whose place, size, font and colour come from the skin.
#pragma once

#include "Components/SkinManager.h"

#include <QLabel>

class TSkinLabel : public QLabel, public TSkinnable {
public:
    TSkinLabel(QWidget* parent, const QString& name);

    void SetLinkSkinManager(TSkinManager* manager);
    // The text; an auto-sizing label fits it, within the skin's fixed size.
    void SetCaption(const QString& text);
    void SetSafeVisible(bool visible);
    bool SafeVisible() const { return FSafeVisible; }
    bool SkinVisible() const { return FSkinVisible; }
    bool AutoSize() const { return FAutoSize; }
    int MaxWidth() const { return FMaxWidth; }
    int MaxHeight() const { return FMaxHeight; }
    // Moves and sizes the label within MaxWidth and MaxHeight when they are positive.
    void SetBounds(int left, int top, int width, int height);

    TSkinKind SkinKind() const override { return skLabel; }
    std::string ControlName() const override;
    void ApplyDefinition(const TButtonProperty& definition) override;
    void SetSkinVisible(bool visible) override { FSkinVisible = visible; }
    void SetShown(bool shown) override { setVisible(shown); }
    void RestoreRequestedVisibility() override { setVisible(FSafeVisible && FSkinVisible); }

private:
    void Fit();
    bool FAutoSize = false;
    bool FSafeVisible = true;
    bool FSkinVisible = true;
    int FMaxWidth = 0, FMaxHeight = 0;
    int FRightEdge = -1;  // right-aligned fixed labels keep this edge
};
