// Digit displays drawn from glyph strips: a number (TNumericDisplay) and a time of day
// (TTimeDisplay), changed a digit at a time by clicks that repeat while held; TColorPanel.
#pragma once

#include "Components/DigitDisplayModel.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QTimer;

class TBaseDisplay : public QWidget {
public:
    explicit TBaseDisplay(QWidget* parent = nullptr);

    // An invalid colour means none: the strip's own colour is kept.
    void SetDigitLightColor(const QColor& colour);
    void SetDigitDarkColor(const QColor& colour);
    void SetDigitAutoColor(bool on);  // dark = light lowered by 100 a channel
    void SetFrameLightColor(const QColor& colour);
    void SetFrameDarkColor(const QColor& colour);
    void SetFrameAutoColor(bool on);  // frame = background lowered / raised by 20
    void SetBackgroundColor(const QColor& colour);
    void SetDisplayOuter(TDisplayOuter outer);
    void SetDigitOffset(int pixels);
    void SetAllowDisplay(bool on);
    void SetDisplayStyle(TDisplayStyle style);

    QColor DigitLightColor() const { return FDigitLight; }
    QColor DigitDarkColor() const { return FDigitDark; }
    QColor FrameLightColor() const { return FFrameLight; }
    QColor FrameDarkColor() const { return FFrameDark; }
    TDisplayStyle DisplayStyle() const { return FStyle; }
    bool AllowDisplay() const { return FAllowDisplay; }
    virtual bool Overflow() const = 0;

    // The cells as laid out now, in the control's pixels.
    std::vector<TDisplayCell> Cells() const;
    // What a button press at point does (left = raise); true when the value changed.
    bool StepDigitAt(const QPoint& point, bool raise);

    std::function<void()> OnChangeValue;
    std::function<void()> OnChangePressedValue;
    std::function<void()> OnOverflow;
    std::function<void()> OnMouseEnter, OnMouseLeave;
    std::function<void()> OnLButtonDown, OnLButtonUp, OnRButtonDown, OnRButtonUp;

    static constexpr int RepeatDelay = 400;     // ms before the first repeat
    static constexpr int RepeatInterval = 150;  // ms between repeats

protected:
    virtual std::vector<TDisplayCell> LayoutCells(const TGlyphStyle& style, int origin) const = 0;
    virtual bool StepCell(const TDisplayCell& cell, bool raise) = 0;
    virtual void SetModelAllowDisplay(bool on) = 0;
    // Size from the layout, then a repaint.
    void Relayout();
    // Fires the value events the way a changed value does.
    virtual void ValueChanged(bool pressed) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PrepareGlyphs();
    void UpdateAutoColors();
    void RepeatStep();
    int Origin() const;

    QColor FDigitLight, FDigitDark, FFrameLight{0, 0, 255}, FFrameDark{0, 0, 128}, FBackground;
    bool FDigitAuto = false, FFrameAuto = true, FAllowDisplay = true;
    TDisplayOuter FOuter = doRaised;
    int FDigitOffset = 2;
    TDisplayStyle FStyle = ds7SegmMiddle;
    QImage FGlyphs;
    QTimer* FRepeat;
    QPoint FPressedAt;
    bool FPressedRaise = true;
};

class TNumericDisplay : public TBaseDisplay {
public:
    explicit TNumericDisplay(QWidget* parent = nullptr);

    double Value() const { return FDigits.Value(); }
    void SetValue(double value);
    double MaxValue() const { return FDigits.MaxValue(); }
    double MaxValueInt() const { return FDigits.MaxValueInt(); }
    bool Overflow() const override { return FDigits.Overflow(); }

    void SetDigitsInt(int digits);   // 1-10
    void SetDigitsRest(int digits);  // 0-10
    void SetPlusDigit(bool on);
    void SetRoundValue(bool on);
    void SetThousandSpace(bool on);
    void SetShowZero(bool on);
    const TNumericDigits& Digits() const { return FDigits; }

protected:
    std::vector<TDisplayCell> LayoutCells(const TGlyphStyle& style, int origin) const override;
    bool StepCell(const TDisplayCell& cell, bool raise) override;
    void SetModelAllowDisplay(bool on) override { FDigits.AllowDisplay = on; }
    void ValueChanged(bool pressed) override;

private:
    void Recompute();
    TNumericDigits FDigits;
};

class TTimeDisplay : public TBaseDisplay {
public:
    explicit TTimeDisplay(QWidget* parent = nullptr);

    double Value() const { return FDigits.Value(); }  // a day fraction
    void SetValue(double days);
    double MaxValue() const { return FDigits.MaxValue(); }
    bool Overflow() const override { return FDigits.Overflow(); }

    void SetShowAmPm(bool on);
    void SetShowHours(bool on);
    void SetShowMinutes(bool on);
    void SetShowSeconds(bool on);
    void SetShowZero(bool on);
    void SetShowDot(bool on);
    void SetStepMinuteBy(int minutes);
    void SetShowOnOverflow(bool on);

protected:
    std::vector<TDisplayCell> LayoutCells(const TGlyphStyle& style, int origin) const override;
    bool StepCell(const TDisplayCell& cell, bool raise) override;
    void SetModelAllowDisplay(bool on) override { FDigits.AllowDisplay = on; }
    void ValueChanged(bool pressed) override;

private:
    void Recompute();
    TTimeDigits FDigits;
};

// A panel painted in one colour inside a bevel.
class TCustomColorPanel : public QFrame {
public:
    explicit TCustomColorPanel(QWidget* parent = nullptr);
    void SetColor(const QColor& colour);
    QColor Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColor{Qt::lightGray};
};

class TColorPanel : public TCustomColorPanel {
public:
    using TCustomColorPanel::TCustomColorPanel;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
