// Digit displays drawn from glyph strips: a number (TNumericDisplay) and a time of day
// (TTimeDisplay), changed a digit at a time by clicks that repeat while held; TColorPanel.
#pragma once

#include "Components/DigitDisplayModel.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include <algorithm>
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
    // Stores a value the glyphs are coloured by and colours them anew when it changed.
    template <class T>
    void ChangeGlyphs(T& field, const T& value);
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

// A display showing a digits model (TNumericDigits or TTimeDigits): the model's cells, its
// steps, and a property change followed by a new layout.
template <class TDigits>
class TDigitsDisplay : public TBaseDisplay {
public:
    explicit TDigitsDisplay(QWidget* parent = nullptr) : TBaseDisplay(parent)
    {
        FDigits.Refresh();
        Relayout();
    }

    double Value() const { return FDigits.Value(); }
    // A new value repaints and fires OnOverflow (when it cannot be shown), then OnChangeValue.
    void SetValue(double value)
    {
        if (!FDigits.SetValue(value))
            return;
        if (FDigits.Overflow() && OnOverflow)
            OnOverflow();
        ValueChanged(false);
    }
    bool Overflow() const override { return FDigits.Overflow(); }
    const TDigits& Digits() const { return FDigits; }

protected:
    std::vector<TDisplayCell> LayoutCells(const TGlyphStyle& style, int origin) const override
    {
        return FDigits.Layout(style, origin);
    }
    bool StepCell(const TDisplayCell& cell, bool raise) override { return FDigits.Step(cell, raise); }
    void SetModelAllowDisplay(bool on) override { FDigits.AllowDisplay = on; }
    void ValueChanged(bool pressed) override
    {
        update();
        if (pressed && OnChangePressedValue)
            OnChangePressedValue();
        if (OnChangeValue)
            OnChangeValue();
        if (FDigits.Wrapped() && OnOverflow)
            OnOverflow();
    }
    // Sets one of the model's options and lays the cells out anew.
    template <class T>
    void SetOption(T TDigits::*option, T value)
    {
        FDigits.*option = value;
        FDigits.Refresh();
        Relayout();
    }

    TDigits FDigits;
};

class TNumericDisplay : public TDigitsDisplay<TNumericDigits> {
public:
    using TDigitsDisplay::TDigitsDisplay;

    double MaxValue() const { return FDigits.MaxValue(); }
    double MaxValueInt() const { return FDigits.MaxValueInt(); }
    void SetDigitsInt(int digits) { SetOption(&TNumericDigits::DigitsInt, std::clamp(digits, 1, 10)); }
    void SetDigitsRest(int digits) { SetOption(&TNumericDigits::DigitsRest, std::clamp(digits, 0, 10)); }
    void SetPlusDigit(bool on) { SetOption(&TNumericDigits::PlusDigit, on); }
    void SetRoundValue(bool on) { SetOption(&TNumericDigits::RoundValue, on); }
    void SetThousandSpace(bool on) { SetOption(&TNumericDigits::ThousandSpace, on); }
    void SetShowZero(bool on) { SetOption(&TNumericDigits::ShowZero, on); }
};

// Its value is a time of day as a day fraction.
class TTimeDisplay : public TDigitsDisplay<TTimeDigits> {
public:
    using TDigitsDisplay::TDigitsDisplay;

    double MaxValue() const { return FDigits.MaxValue(); }
    void SetShowAmPm(bool on) { SetOption(&TTimeDigits::ShowAmPm, on); }
    void SetShowHours(bool on) { SetOption(&TTimeDigits::ShowHours, on); }
    void SetShowMinutes(bool on) { SetOption(&TTimeDigits::ShowMinutes, on); }
    void SetShowSeconds(bool on) { SetOption(&TTimeDigits::ShowSeconds, on); }
    void SetShowZero(bool on) { SetOption(&TTimeDigits::ShowZero, on); }
    void SetShowDot(bool on) { SetOption(&TTimeDigits::ShowDot, on); }
    void SetStepMinuteBy(int minutes) { FDigits.StepMinuteBy = std::max(1, minutes); }
    void SetShowOnOverflow(bool on) { FDigits.ShowOnOverflow = on; }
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
