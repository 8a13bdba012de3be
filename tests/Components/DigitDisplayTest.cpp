// The digit displays: a number's and a time's cells, overflow and rounding, the steps of a
// click, and as widgets the recoloured glyphs and the repeat while a button is held.
#include "Components/Widgets/DigitDisplay.h"
#include "Components/DigitGlyphs.h"
#include "support/QtTestApp.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// These metrics of ds7SegmMiddle are used for every layout in these tests.
const TGlyphStyle& Middle = GlyphStyleOf(ds7SegmMiddle);

// The glyphs of the cells as text: digits, ' ' blank, '=' bars, '+', '-', '.' point, ':'
// separator, 'A'/'P' AM/PM, 'o' an unlit sign.
std::string Shown(const std::vector<TDisplayCell>& cells)
{
    // Point and separator cells are chosen by Kind before the glyph is looked at. Glyph numbers
    // from 10 index the nine-character string, so 10 gives ' ', 13 '-' and 18 'a'.
    std::string text;
    for (const TDisplayCell& c : cells) {
        if (c.Kind == ckPoint)
            text += '.';
        else if (c.Kind == ckSeparator)
            text += ':';
        else if (c.Glyph < 10)
            text += char('0' + c.Glyph);
        else
            text += " =+-o.APa"[c.Glyph - 10];
    }
    return text;
}

// Returns the first cell with that kind and place. When none exists, it records a failure and
// returns the first cell so the test can carry on, which needs cells to be non-empty.
TDisplayCell CellOf(const std::vector<TDisplayCell>& cells, TCellKind kind, int place)
{
    for (const TDisplayCell& c : cells)
        if (c.Kind == kind && c.Place == place)
            return c;
    ADD_FAILURE() << "no such cell";
    return cells.front();
}

// Returns a fraction of a day. For example, Seconds(0, 30, 0) = 1800 / 86400 ≈ 0.0208.
double Seconds(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

}  // namespace

TEST(NumericDigits, ValuesRoundingAndOverflow)
{
    struct Row {
        double value;
        int digitsInt, digitsRest;
        bool plusDigit, showZero;
        std::string shown;
        bool overflow;
    } rows[] = {
        {12.34, 3, 1, true, false, "+ 12.3", false},
        {12.35, 3, 1, true, false, "+ 12.4", false},   // the nudge rounds a stored 12.3499... up
        {999.96, 3, 1, true, false, "o===.=", true},   // rounds to 1000.0
        {-5, 3, 1, false, false, "===.=", true},       // no sign cell for a negative value
        {-5, 3, 1, true, true, "-005.0", false},
        {0, 3, 0, true, false, "+  0", false},
        {1e13, 3, 1, true, false, "+  0.0", false},    // beyond the range: shown as 0
        {1234567, 7, 0, false, false, "1234567", false},
    };
    // Each row sets the cell counts and flags, applies them with Refresh, and only then sets the
    // value. The result is checked both as text and as the overflow flag.
    for (const Row& r : rows) {
        TNumericDigits d;
        d.DigitsInt = r.digitsInt;
        d.DigitsRest = r.digitsRest;
        d.PlusDigit = r.plusDigit;
        d.ShowZero = r.showZero;
        d.Refresh();
        d.SetValue(r.value);
        EXPECT_EQ(Shown(d.Layout(Middle, 0)), r.shown) << r.value;
        EXPECT_EQ(d.Overflow(), r.overflow) << r.value;
    }
    TNumericDigits d;
    // A default display therefore holds three integer digits and one decimal, like the 3,1 rows
    // above.
    EXPECT_DOUBLE_EQ(d.MaxValue(), 999.9);
    EXPECT_DOUBLE_EQ(d.MaxValueInt(), 999);
    // A fresh display already holds 0, so SetValue reports no change.
    EXPECT_FALSE(d.SetValue(0));  // the same value again changes nothing
}

TEST(NumericDigits, LayoutPlacesCellsByTheStyle)
{
    TNumericDigits d;
    d.ThousandSpace = true;
    d.DigitsInt = 4;
    d.Refresh();
    auto cells = d.Layout(Middle, 3);
    // One advance is a cell plus its gap. The sign sits at the origin 3, and the second digit adds
    // two advances plus 2 extra pixels for the thousands space. For example, CellWidth 10 and Gap
    // 2 give 3 + 24 + 2 = 29.
    const int advance = Middle.CellWidth + Middle.Gap;
    ASSERT_EQ(cells.size(), 7u);  // sign, four digits, point, one decimal
    EXPECT_EQ(cells[0].X, 3);
    EXPECT_EQ(cells[2].X, 3 + 2 * advance + 2);  // the thousands group is set apart
    EXPECT_EQ(cells[5].Kind, ckPoint);
    EXPECT_EQ(cells[5].Width, Middle.PointWidth);
    EXPECT_EQ(cells[6].X, cells[5].X + Middle.PointWidth + Middle.FractionSpacing);
}

TEST(NumericDigits, ClicksStepDigitsAndRefuseOverflow)
{
    TNumericDigits d;
    d.SetValue(12.3);
    auto cells = d.Layout(Middle, 0);
    // Places count outward from the point. Integer place 1 is the tens, so 12.3 becomes 22.3, and
    // fraction place 0 then lowers the tenths to 22.2.
    EXPECT_TRUE(d.Step(CellOf(cells, ckInteger, 1), true));
    EXPECT_DOUBLE_EQ(d.Value(), 22.3);
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckFraction, 0), false));
    EXPECT_DOUBLE_EQ(d.Value(), 22.2);

    d.SetValue(2.3);  // the tens cell is blank: lowering it does nothing
    EXPECT_FALSE(d.Step(CellOf(d.Layout(Middle, 0), ckInteger, 1), false));
    EXPECT_DOUBLE_EQ(d.Value(), 2.3);

    d.SetValue(-2.3);  // away from zero for a negative value is down
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckInteger, 0), true));
    EXPECT_DOUBLE_EQ(d.Value(), -3.3);
    // The sign cell flips the sign, taking -3.3 to 3.3.
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckSign, 0), false));
    EXPECT_DOUBLE_EQ(d.Value(), 3.3);

    d.SetValue(950);
    EXPECT_FALSE(d.Step(CellOf(d.Layout(Middle, 0), ckInteger, 2), true));  // 1050 would overflow
    EXPECT_DOUBLE_EQ(d.Value(), 950);
    // The refused step leaves no overflow behind.
    EXPECT_FALSE(d.Overflow());
}

TEST(TimeDigits, PartsAmPmAndOverflow)
{
    struct Row {
        double value;
        bool hours, minutes, seconds, ampm, showZero;
        std::string shown;
        bool overflow;
    } rows[] = {
        {Seconds(0, 30, 0), true, true, false, true, true, "12:30A", false},
        {Seconds(13, 5, 0), true, true, false, true, true, "01:05P", false},
        {Seconds(1, 2, 3), true, true, true, false, false, " 1:02:03", false},
        {Seconds(1, 2, 3), true, false, true, false, true, "01:02:03", false},  // minutes join in
        {Seconds(1, 2, 3), false, false, false, false, true, "01:02", false},  // none: hours and minutes
        {1.25, true, true, true, false, true, "==:==:==", true},               // a day part
    };
    // The value is a fraction of a day. In AM/PM mode, hour 0 shows as 12 with A, and hour 13 as
    // 01 with P.
    for (const Row& r : rows) {
        TTimeDigits d;
        d.ShowHours = r.hours;
        d.ShowMinutes = r.minutes;
        d.ShowSeconds = r.seconds;
        d.ShowAmPm = r.ampm;
        d.ShowZero = r.showZero;
        d.SetValue(r.value);
        EXPECT_EQ(Shown(d.Layout(Middle, 0)), r.shown) << r.value;
        EXPECT_EQ(d.Overflow(), r.overflow) << r.value;
    }
    // With ShowOnOverflow, 1.5 days wraps to 0.5 and sets Wrapped instead of overflowing.
    TTimeDigits wrapping;
    wrapping.ShowOnOverflow = true;
    EXPECT_TRUE(wrapping.SetValue(1.5));
    EXPECT_TRUE(wrapping.Wrapped());
    EXPECT_DOUBLE_EQ(wrapping.Value(), 0.5);
    EXPECT_FALSE(wrapping.Overflow());
}

TEST(TimeDigits, ClicksCarryAndStopAtTheDay)
{
    TTimeDigits d;
    d.ShowSeconds = true;
    // One minute click moves 5 minutes, so 00:59:59 becomes 01:04:59.
    d.StepMinuteBy = 5;
    d.SetValue(Seconds(0, 59, 59));
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckSeconds, 0), true));
    EXPECT_EQ(Shown(d.Layout(Middle, 0)), "01:00:00");  // carried into minutes and hours
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckSeconds, 0), false));
    EXPECT_EQ(Shown(d.Layout(Middle, 0)), "00:59:59");
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckMinutes, 0), true));
    EXPECT_EQ(Shown(d.Layout(Middle, 0)), "01:04:59");
    // Place 1 of the seconds is the tens, adding 10 s to 5.5 s.
    d.SetValue(5.5 / 86400);
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckSeconds, 1), true));
    EXPECT_NEAR(d.Value() * 86400, 15.5, 1e-6);  // the fraction of a second is kept

    d.SetValue(Seconds(23, 30, 0));  // past midnight only with ShowOnOverflow
    // One or ten more hours would pass midnight, and taking 5 minutes from 00:00:03 would go below
    // zero. Without ShowOnOverflow, both are refused.
    EXPECT_FALSE(d.Step(CellOf(d.Layout(Middle, 0), ckHours, 0), true));
    EXPECT_FALSE(d.Step(CellOf(d.Layout(Middle, 0), ckHours, 1), true));
    d.SetValue(Seconds(0, 0, 3));
    EXPECT_FALSE(d.Step(CellOf(d.Layout(Middle, 0), ckMinutes, 0), false));
    d.ShowOnOverflow = true;
    EXPECT_TRUE(d.Step(CellOf(d.Layout(Middle, 0), ckMinutes, 0), false));
    EXPECT_TRUE(d.Wrapped());
    EXPECT_EQ(Shown(d.Layout(Middle, 0)), "23:55:03");

    TTimeDigits ampm;
    ampm.ShowAmPm = true;
    ampm.SetValue(Seconds(9, 0, 0));
    // Stepping the AM/PM cell moves the time by 12 hours.
    EXPECT_TRUE(ampm.Step(CellOf(ampm.Layout(Middle, 0), ckAmPm, 0), false));
    EXPECT_DOUBLE_EQ(ampm.Value(), Seconds(21, 0, 0));
}

// ---------------------------------------------------------------------------------------

class DigitDisplayWidget : public testing::Test {
protected:
    // The comma expression runs TestApp() before each test body, so the application exists before
    // any widget is built.
    bool AppReady = (TestApp(), true);
};

TEST_F(DigitDisplayWidget, GlyphStripsRecolourThroughTheColourTable)
{
    // The loop assumes the styles from ds7SegmSmall to dsAlphaNumericCircleLarge are contiguous.
    // Each strip holds 19 glyphs, each CellWidth + 1 wide.
    for (int style = ds7SegmSmall; style <= dsAlphaNumericCircleLarge; ++style) {
        const TGlyphStyle& g = GlyphStyleOf(TDisplayStyle(style));
        QImage strip = RecolouredGlyphStrip(TDisplayStyle(style), {}, {}, {});
        ASSERT_FALSE(strip.isNull()) << g.Resource;
        EXPECT_EQ(strip.width(), 19 * (g.CellWidth + 1)) << g.Resource;
        EXPECT_EQ(strip.height(), g.CellHeight) << g.Resource;
    }
    // Only pixels exactly in the lit or unlit colour are checked, with alpha masked off. At least
    // 50 of each keeps the check from passing with nothing compared.
    const QRgb lit = qRgb(255, 255, 0), unlit = qRgb(64, 64, 0);
    QImage original = RecolouredGlyphStrip(ds7SegmMiddle, {}, {}, {});
    QImage green = RecolouredGlyphStrip(ds7SegmMiddle, QColor(0, 200, 0), QColor(0, 40, 0), QColor(Qt::black));
    int litCount = 0, unlitCount = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            QRgb before = original.pixel(x, y) & 0xFFFFFF, after = green.pixel(x, y) & 0xFFFFFF;
            if (before == (lit & 0xFFFFFF)) {
                ++litCount;
                EXPECT_EQ(after, qRgb(0, 200, 0) & 0xFFFFFF);
            } else if (before == (unlit & 0xFFFFFF)) {
                ++unlitCount;
                EXPECT_EQ(after, qRgb(0, 40, 0) & 0xFFFFFF);
            }
        }
    EXPECT_GT(litCount, 50);
    EXPECT_GT(unlitCount, 50);
}

TEST_F(DigitDisplayWidget, ClickStepsAndHoldingRepeats)
{
    TNumericDisplay display;
    display.SetDigitsRest(0);
    display.SetValue(5);
    int changes = 0, pressedChanges = 0;
    display.OnChangeValue = [&] { ++changes; };
    display.OnChangePressedValue = [&] { ++pressedChanges; };
    display.show();
    auto cells = display.Cells();
    // The click point is 2 pixels into the units cell, at mid-height.
    QPoint units(CellOf(cells, ckInteger, 0).X + 2, display.height() / 2);

    // The left button steps up and the right one down. Each click fires both callbacks once.
    QTest::mouseClick(&display, Qt::LeftButton, {}, units);
    EXPECT_DOUBLE_EQ(display.Value(), 6);
    QTest::mouseClick(&display, Qt::RightButton, {}, units);
    EXPECT_DOUBLE_EQ(display.Value(), 5);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pressedChanges, 2);

    // Held: one step at once, the next after 400 ms, then one every 150 ms.
    QTest::mousePress(&display, Qt::LeftButton, {}, units);
    QTest::mouseMove(&display, units);
    // Up to five steps fit in this span, while only three are demanded, which leaves slack for
    // late timers.
    ProcessFor(TBaseDisplay::RepeatDelay + 3 * TBaseDisplay::RepeatInterval + 60);
    QTest::mouseRelease(&display, Qt::LeftButton, {}, units);
    const double held = display.Value();
    EXPECT_GE(held, 8);
    ProcessFor(400);
    EXPECT_DOUBLE_EQ(display.Value(), held);  // released: no more steps

    // A disabled widget ignores clicks.
    display.setEnabled(false);
    QTest::mouseClick(&display, Qt::LeftButton, {}, units);
    EXPECT_DOUBLE_EQ(display.Value(), held);
}

TEST_F(DigitDisplayWidget, OverflowFiresAndBlocksClicks)
{
    TNumericDisplay display;
    int overflows = 0;
    display.OnOverflow = [&] { ++overflows; };
    // 999.96 rounds to 1000.0, beyond the default three integer digits. OnOverflow fires once and
    // the click is refused.
    display.SetValue(999.96);
    EXPECT_TRUE(display.Overflow());
    EXPECT_EQ(overflows, 1);
    EXPECT_FALSE(display.StepDigitAt(QPoint(display.Cells()[2].X + 1, 5), true));
    // The widget is 3 pixels wider than the right edge of its last cell.
    EXPECT_EQ(display.width(), display.Cells().back().X + display.Cells().back().Width + 3);
}
