// What a digit display shows, without drawing: the glyph styles, the cells of a number or a
// time of day, overflow, and the step a click on a cell makes.
#pragma once

#include <cstdint>
#include <vector>

enum TDisplayStyle {
    ds7SegmSmall,
    ds7SegmMiddle,
    ds7SegmLarge,
    dsAlphaNumericSmall,
    dsAlphaNumericMiddle,
    dsAlphaNumericLarge,
    dsAlphaNumericCircleLarge
};

enum TDisplayOuter { doNone, doLowered, doDoubleLowered, doRaised, doDoubleRaised };
int OuterWidth(TDisplayOuter outer);  // frame pixels: 0, 1, 2, 1, 2

// One glyph strip: its resource, cell size (pixels), the colour of unlit segments (0xRRGGBB)
// and the spacing of cells on the display.
struct TGlyphStyle {
    const char* Resource;
    int CellWidth, CellHeight;
    uint32_t UnlitColor;
    int Gap, PointWidth, FractionSpacing;
};
const TGlyphStyle& GlyphStyleOf(TDisplayStyle style);

// Glyph numbers of the strips beyond the digits 0-9.
enum TGlyph {
    gBlank = 10,     // all segments unlit
    gBars = 11,      // three horizontal bars (overflow)
    gPlus = 12,
    gMinus = 13,
    gSignOff = 14,   // an unlit sign
    gMarks = 15,     // point and colon marks
    gAm = 16,
    gPm = 17,
    gAmPmOff = 18,
};

enum TCellKind { ckSign, ckInteger, ckPoint, ckFraction, ckSeparator, ckHours, ckMinutes, ckSeconds, ckAmPm };

// One cell of a display: what it shows and where (pixels from the control's left edge).
struct TDisplayCell {
    TCellKind Kind;
    int Place;  // integer digits: units 0; fraction digits: first decimal 0; time parts: units 0, tens 1
    int X, Width;
    int Glyph;
};

// A signed decimal number in DigitsInt integer and DigitsRest fraction digits.
class TNumericDigits {
public:
    int DigitsInt = 3;   // 1-10
    int DigitsRest = 1;  // 0-10
    bool PlusDigit = true;
    bool RoundValue = true;
    bool ThousandSpace = false;
    bool ShowZero = false;
    bool AllowDisplay = true;

    double Value() const { return FValue; }
    // Recomputes the digits; false when value equals the current one (nothing happens).
    bool SetValue(double value);
    void Refresh() { Compute(); }  // after a property change
    bool Overflow() const { return FOverflow; }
    double MaxValue() const;
    double MaxValueInt() const;

    // Cells from the first at x = origin; the last cell's right edge is the layout's width.
    std::vector<TDisplayCell> Layout(const TGlyphStyle& style, int origin) const;
    // A click on cell (an entry of Layout): raise = the left button. True when the value
    // changed; an overflowing result is refused.
    bool Step(const TDisplayCell& cell, bool raise);
    bool Wrapped() const { return false; }  // a number is never brought into a range

private:
    void Compute();
    double FValue = 0;
    bool FOverflow = false;
    bool FNegative = false;
    int FInteger[10] = {};
    int FFraction[10] = {};
    bool FIntegerBlank[10] = {};
};

// A time of day held as a day fraction (seconds / 86400), in hours, minutes and seconds.
class TTimeDigits {
public:
    bool ShowAmPm = false;
    bool ShowHours = true;
    bool ShowMinutes = true;
    bool ShowSeconds = false;
    bool ShowZero = true;
    bool ShowDot = false;        // the separators show a point instead of a colon
    int StepMinuteBy = 1;
    bool ShowOnOverflow = false;  // values beyond a day are brought back into one
    bool AllowDisplay = true;

    double Value() const { return FValue; }
    bool SetValue(double days);
    void Refresh() { Compute(); }
    bool Overflow() const { return FOverflow; }
    double MaxValue() const;  // 23:59:59

    std::vector<TDisplayCell> Layout(const TGlyphStyle& style, int origin) const;
    bool Step(const TDisplayCell& cell, bool raise);
    // The last SetValue brought a value beyond a day back into one (ShowOnOverflow).
    bool Wrapped() const { return FWrapped; }

private:
    void Compute();
    void Parts(bool& hours, bool& minutes, bool& seconds) const;
    double FValue = 0;
    bool FOverflow = false;
    bool FWrapped = false;
    int FHour = 0, FMinute = 0, FSecond = 0;
};
