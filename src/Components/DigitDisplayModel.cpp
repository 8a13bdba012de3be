/*
 * Holds the display-independent models behind the digit widgets. TNumericDigits splits a double
 * into ten integer and ten fraction digits, marks overflow and leading blanks, and lays its cells
 * out from left to right. TTimeDigits keeps a day fraction as hour, minute and second. Each Step
 * changes FValue and then calls Compute, and Layout only reads what Compute left behind. So after
 * any change of value or settings, Compute must run before the cells are read. GlyphStyleOf picks
 * a row of the style table for the given TDisplayStyle.
 */
#include "Components/DigitDisplayModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GlyphStyleOf indexes this table directly by TDisplayStyle value, so the row order must follow
// the enum from ds7SegmSmall to dsAlphaNumericCircleLarge.
const TGlyphStyle GlyphStyleTable[] = {
    {"7SEGM_SMALL", 6, 11, 0x404000, 1, 1, 1},
    {"7SEGM_MIDDLE", 7, 13, 0x404000, 1, 1, 1},
    {"7SEGM_LARGE", 21, 37, 0x606000, 3, 5, 1},
    {"AN_SMALL", 7, 11, 0x404000, 1, 1, 2},
    {"AN_MIDDLE", 9, 15, 0x404000, 1, 1, 1},
    {"AN_LARGE", 21, 37, 0x404000, 3, 5, 3},
    {"AN02_LARGE", 24, 35, 0x000000, 3, 5, 3},
};

double Power10(int exponent) { return std::pow(10.0, exponent); }

double RoundTo(double value, int decimals)
{
    const double scale = Power10(decimals);
    // Nudging away from zero breaks ties outward: 0.125 at 2 decimals becomes 12.5 plus 1e-14,
    // which rounds to 13 and gives 0.13 instead of a tie left to nearbyint.
    const double nudge = value < 0 ? -1e-14 : (value > 0 ? 1e-14 : 0);
    return std::nearbyint(value * scale + nudge) / scale;
}

constexpr int SecondsPerDay = 86400;

}  // namespace

int OuterWidth(TDisplayOuter outer)
{
    switch (outer) {
    case doLowered:
    case doRaised:
        return 1;
    case doDoubleLowered:
    case doDoubleRaised:
        return 2;
    default:
        return 0;
    }
}

const TGlyphStyle& GlyphStyleOf(TDisplayStyle style)
{
    // Any style outside the table's range falls back to the middle 7-segment style.
    return GlyphStyleTable[style >= ds7SegmSmall && style <= dsAlphaNumericCircleLarge ? style : ds7SegmMiddle];
}

// ---------------------------------------------------------------------------------------

bool TNumericDigits::SetValue(double value)
{
    if (value == FValue)
        return false;
    FValue = value;
    Compute();
    return true;
}

double TNumericDigits::MaxValue() const
{
    // For example, DigitsInt 3 and DigitsRest 2 give 999 + 99/100 = 999.99.
    const double rest = Power10(DigitsRest);
    return MaxValueInt() + (rest - 1) / rest;
}

double TNumericDigits::MaxValueInt() const { return Power10(DigitsInt) - 1; }

void TNumericDigits::Compute()
{
    for (int i = 0; i < 10; ++i) {
        FInteger[i] = 0;
        FFraction[i] = 0;
        FIntegerBlank[i] = false;
    }
    FOverflow = false;
    // Magnitudes of 1e13 or more are computed as 0.
    double x = std::abs(FValue) >= 1e13 ? 0.0 : FValue;
    if (RoundValue)
        x = RoundTo(x, DigitsRest);
    FNegative = x < 0;
    const double magnitude = std::abs(x);

    // The integer digits are stored least significant first; anything left after ten divisions
    // means the value is 1e10 or more.
    auto whole = static_cast<long long>(std::trunc(magnitude));
    for (int i = 0; i < 10; ++i, whole /= 10)
        FInteger[i] = int(whole % 10);
    if (whole != 0)
        FOverflow = true;  // more than ten integer digits

    char text[64];
    // The fraction digits are read from a 15-decimal text and truncated, not rounded, unless
    // RoundValue is set. For example, 0.129 with DigitsRest 2 shows .12.
    std::snprintf(text, sizeof text, "%.15f", magnitude);
    const char* point = std::strchr(text, '.');
    for (int i = 0; point && i < 10 && point[1 + i]; ++i)
        FFraction[i] = point[1 + i] - '0';

    // Digits beyond DigitsInt count as overflow: with DigitsInt 3, the value 1234 sets FInteger[3]
    // to 1.
    for (int i = DigitsInt; i < 10; ++i)
        if (FInteger[i] != 0)
            FOverflow = true;
    // A negative value can only be shown when there is a sign cell.
    if (FNegative && !PlusDigit)
        FOverflow = true;
    if (!ShowZero)
        for (int i = DigitsInt - 1; i > 0 && FInteger[i] == 0; --i)
            FIntegerBlank[i] = true;
}

std::vector<TDisplayCell> TNumericDigits::Layout(const TGlyphStyle& style, int origin) const
{
    std::vector<TDisplayCell> cells;
    int x = origin;
    const int advance = style.CellWidth + style.Gap;
    // Display off wins over overflow bars, which win over a blanked digit.
    auto digitGlyph = [this](int digit, bool blank) {
        if (!AllowDisplay)
            return int(gBlank);
        if (FOverflow)
            return int(gBars);
        return blank ? int(gBlank) : digit;
    };
    if (PlusDigit) {
        int glyph = AllowDisplay && !FOverflow ? (FNegative ? gMinus : gPlus) : gSignOff;
        cells.push_back({ckSign, 0, x, style.CellWidth, glyph});
        x += advance;
    }
    for (int i = DigitsInt - 1; i >= 0; --i) {
        cells.push_back({ckInteger, i, x, style.CellWidth, digitGlyph(FInteger[i], FIntegerBlank[i])});
        x += advance;
        // Adds 2 pixels after each digit whose place is a nonzero multiple of 3, for example
        // between the thousands and hundreds digits.
        if (ThousandSpace && i > 0 && i % 3 == 0)
            x += 2;
    }
    if (DigitsRest > 0) {
        // The point's glyph is cut from the marks: lit at 2 point widths, unlit at 3.
        cells.push_back({ckPoint, AllowDisplay ? 2 : 3, x, style.PointWidth, gMarks});
        x += style.PointWidth + style.FractionSpacing;
        for (int i = 0; i < DigitsRest; ++i) {
            cells.push_back({ckFraction, i, x, style.CellWidth, digitGlyph(FFraction[i], false)});
            x += advance;
        }
    }
    return cells;
}

bool TNumericDigits::Step(const TDisplayCell& cell, bool raise)
{
    if (FOverflow)
        return false;
    const double old = FValue;
    double next = old;
    if (cell.Kind == ckSign) {
        next = -old;
    } else if (cell.Kind == ckInteger || cell.Kind == ckFraction) {
        // Lowering a blanked leading zero does nothing.
        if (!raise && cell.Glyph == gBlank)
            return false;
        // Integer place i steps by 10^i, fraction place i by 10^-(i+1); the second fraction digit
        // steps by 0.01.
        const double step = cell.Kind == ckInteger ? Power10(cell.Place) : Power10(-(cell.Place + 1));
        const bool awayFromZero = raise;
        // Raising moves away from zero and lowering moves toward it, so lowering can cross zero.
        // For example, lowering the units of 0.5 gives -0.5, which without PlusDigit overflows and
        // is undone below.
        next = (old >= 0) == awayFromZero ? old + step : old - step;
        // Rounding to DigitsRest removes binary error before the value is compared and stored.
        next = RoundTo(next, DigitsRest);
    } else {
        return false;
    }
    if (next == old)
        return false;
    FValue = next;
    Compute();
    // A step that overflows is undone in full, value and digits alike.
    if (FOverflow) {
        FValue = old;
        Compute();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------

void TTimeDigits::Parts(bool& hours, bool& minutes, bool& seconds) const
{
    hours = ShowHours;
    minutes = ShowMinutes;
    seconds = ShowSeconds;
    // Hours with seconds always bring the minutes between them, and when nothing is chosen, hours
    // and minutes are shown.
    if (hours && seconds && !minutes)
        minutes = true;
    if (!hours && !minutes && !seconds)
        hours = minutes = true;
}

bool TTimeDigits::SetValue(double days)
{
    FWrapped = false;
    if (ShowOnOverflow && (days < 0 || days >= 1)) {
        // Wraps into one day: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        days -= std::floor(days);
        FWrapped = true;
    }
    if (days == FValue) {
        FWrapped = false;
        return false;
    }
    FValue = days;
    Compute();
    return true;
}

// 86399/86400, shown as 23:59:59.
double TTimeDigits::MaxValue() const { return double(SecondsPerDay - 1) / SecondsPerDay; }

void TTimeDigits::Compute()
{
    // NaN and infinities count as overflow along with anything outside 0 up to 1 (1 excluded).
    FOverflow = FValue < 0 || FValue >= 1 || !std::isfinite(FValue);
    const double dayPart = FOverflow ? 0.0 : FValue;
    long long milliseconds = std::llround(dayPart * SecondsPerDay * 1000.0);
    // Rounding to milliseconds can reach a full day: 0.999999999 rounds to 86400000 ms, which the
    // clamp brings back to 23:59:59.
    long long seconds = std::min<long long>(milliseconds / 1000, SecondsPerDay - 1);
    FHour = int(seconds / 3600);
    FMinute = int(seconds / 60 % 60);
    FSecond = int(seconds % 60);
}

std::vector<TDisplayCell> TTimeDigits::Layout(const TGlyphStyle& style, int origin) const
{
    bool hours, minutes, seconds;
    Parts(hours, minutes, seconds);
    std::vector<TDisplayCell> cells;
    int x = origin;
    const int advance = style.CellWidth + style.Gap;
    bool first = true;
    auto part = [&](TCellKind kind, int value) {
        for (int place = 1; place >= 0; --place) {
            int digit = place == 1 ? value / 10 : value % 10;
            int glyph = digit;
            // Only the tens digit of the first shown part is blanked when zero. With ShowZero off,
            // 09:05 shows as " 9:05".
            if (!AllowDisplay || (first && place == 1 && digit == 0 && !ShowZero))
                glyph = gBlank;
            else if (FOverflow)
                glyph = gBars;
            cells.push_back({kind, place, x, style.CellWidth, glyph});
            x += advance;
        }
        first = false;
    };
    auto separator = [&] {
        cells.push_back({ckSeparator, ShowDot ? 1 : 0, x, style.CellWidth, gMarks});
        x += advance;
    };
    int hourShown = FHour;
    // In 12-hour mode, hour 0 shows as 12 and hour 13 as 1.
    if (ShowAmPm)
        hourShown = FHour % 12 == 0 ? 12 : FHour % 12;
    if (hours)
        part(ckHours, hourShown);
    if (minutes) {
        if (hours)
            separator();
        part(ckMinutes, FMinute);
    }
    if (seconds) {
        if (hours || minutes)
            separator();
        part(ckSeconds, FSecond);
    }
    if (ShowAmPm) {
        int glyph = !AllowDisplay || FOverflow ? gAmPmOff : (FHour < 12 ? gAm : gPm);
        cells.push_back({ckAmPm, 0, x, style.CellWidth, glyph});
    }
    return cells;
}

bool TTimeDigits::Step(const TDisplayCell& cell, bool raise)
{
    if (FOverflow)
        return false;
    int seconds = 0;
    switch (cell.Kind) {
    case ckHours:
        seconds = cell.Place == 1 ? 36000 : 3600;
        break;
    case ckMinutes:
        // The minute units cell steps by StepMinuteBy minutes rather than by one.
        seconds = cell.Place == 1 ? 600 : StepMinuteBy * 60;
        break;
    case ckSeconds:
        seconds = cell.Place == 1 ? 10 : 1;
        break;
    case ckAmPm:
        // AM/PM always toggles by 12 hours, whichever button is used: 14:00 becomes 02:00.
        seconds = FHour < 12 ? 12 * 3600 : -12 * 3600;
        raise = true;
        break;
    default:
        return false;
    }
    double next = FValue + double(raise ? seconds : -seconds) / SecondsPerDay;
    // A step across midnight is refused unless ShowOnOverflow is set; with it, SetValue wraps the
    // result, so 23:30 plus one hour gives 00:30.
    if ((next < 0 || next >= 1) && !ShowOnOverflow)
        return false;
    return SetValue(next);
}
