// Picture placement arithmetic of the playback frame.
#include "Player/Frame/VideoGeometry.h"

#include <gtest/gtest.h>

namespace {

// Each case gives a mode, the area size, the source size and the rectangle expected as left, top,
// width, height.
struct FitCase {
    TScreenProportion Mode;
    int Width, Height, SourceWidth, SourceHeight;
    TVideoRect Expected;
};

TEST(VideoGeometry, FitPictureModes)
{
    // Worked examples: the 720 x 300 film at sc1To1 keeps width 400, so its height is 400 * 300 /
    // 720 ≈ 167 and its top is (300 - 167) / 2 = 66. At scFullZoom it fills the height instead, so
    // it is 720 wide with left (400 - 720) / 2 = -160. The 16:9 case on a 1 x 1 source gives
    // height 400 * 9 / 16 = 225 and top 37.
    const FitCase cases[] = {
        // A 720 x 300 film in a 400 x 300 area.
        {sc1To1, 400, 300, 720, 300, {0, 66, 400, 167}},
        {scFullZoom, 400, 300, 720, 300, {-160, 0, 720, 300}},
        {sc1To1Plus10Percent, 400, 300, 720, 300, {-20, 58, 440, 184}},
        // Equal aspect is not "wider": fitted by height.
        {sc4To3, 400, 300, 1, 1, {0, 0, 400, 300}},
        {sc4To3Plus10Percent, 400, 300, 1, 1, {-20, -15, 440, 330}},
        {sc16To9, 400, 300, 1, 1, {0, 37, 400, 225}},
        {sc16To9Plus10Percent, 400, 300, 1, 1, {-20, 26, 440, 248}},
        // A tall source in a wide area: centred horizontally, or cut at top and bottom.
        {sc1To1, 800, 300, 300, 400, {287, 0, 225, 300}},
        {scFullZoom, 800, 300, 300, 400, {0, -383, 800, 1067}},
        {sc4To3, 800, 300, 320, 240, {200, 0, 400, 300}},
    };
    for (const auto& c : cases) {
        // Labels each failing expectation with the mode's name, since all cases run in one loop.
        SCOPED_TRACE(ScreenProportionName(c.Mode));
        EXPECT_EQ(FitPicture(c.Mode, c.Width, c.Height, c.SourceWidth, c.SourceHeight), c.Expected);
    }
}

TEST(VideoGeometry, ZoomPercent)
{
    // Only percents from 10 to 190 are allowed; 9 and 200 fall outside.
    EXPECT_FALSE(ZoomPercentAllowed(200));
    EXPECT_FALSE(ZoomPercentAllowed(9));
    EXPECT_TRUE(ZoomPercentAllowed(10));
    EXPECT_TRUE(ZoomPercentAllowed(190));
    // At 100% the source keeps its size and is centred: (400 - 320) / 2 = 40 and (300 - 240) / 2 =
    // 30. At 10% a 32 x 24 picture sits at 184, 138, and at 125% the 400 x 300 result fills the
    // area.
    EXPECT_EQ(ZoomPercentRect(100, 400, 300, 320, 240), (TVideoRect{40, 30, 320, 240}));
    EXPECT_EQ(ZoomPercentRect(10, 400, 300, 320, 240), (TVideoRect{184, 138, 32, 24}));
    EXPECT_EQ(ZoomPercentRect(125, 400, 300, 320, 240), (TVideoRect{0, 0, 400, 300}));
    // 75% of 321 x 241 gives 241 x 181, centred at 79, 59 with the halves cut down.
    EXPECT_EQ(ZoomPercentRect(75, 400, 300, 321, 241), (TVideoRect{79, 59, 241, 181}));
}

TEST(VideoGeometry, ZoomPercentWindowSizeFitsTheScreen)
{
    struct Case {
        int P, TextArea, MaxWidth, MaxHeight;
        TZoomWindowSize Expected;
    } cases[] = {
        {100, 0, 1024, 768, {640, 360, 100}},
        {75, 0, 1024, 768, {480, 270, 75}},
        {125, 0, 1024, 768, {800, 450, 125}},
        {100, 40, 1024, 768, {640, 400, 100}},  // the label's lines go below the picture
        {190, 0, 1024, 768, {1024, 576, 160}},  // shrunk at the film's aspect to the width
        {125, 0, 1024, 400, {710, 400, 111}},   // ... or to the height
    };
    for (const Case& c : cases) {
        // The source is 640 x 360, and the label's height is added below the picture. A size that
        // is too large keeps the film's aspect: 190% would be 1216 wide, so it is cut to 1024 x
        // 576, which is 1024 / 640 = 160%. In a 400-high limit, 400 / 360 gives 111%, and 640 at
        // 111% is 710.
        TZoomWindowSize size = ZoomPercentWindowSize(c.P, 640, 360, c.TextArea, c.MaxWidth, c.MaxHeight);
        EXPECT_EQ(size.Width, c.Expected.Width) << c.P << "% in " << c.MaxWidth << "x" << c.MaxHeight;
        EXPECT_EQ(size.Height, c.Expected.Height) << c.P << "% in " << c.MaxWidth << "x" << c.MaxHeight;
        EXPECT_EQ(size.Percent, c.Expected.Percent) << c.P << "% in " << c.MaxWidth << "x" << c.MaxHeight;
    }
}

TEST(VideoGeometry, ZoomBySteps)
{
    // Three steps are refused: shrinking a 60 x 40 rect, growing a 1995-wide rect, and any step on
    // a zero-width rect.
    EXPECT_EQ(ZoomByRect(-20, {0, 0, 60, 40}, false), std::nullopt) << "40 is below 50";
    EXPECT_EQ(ZoomByRect(10, {0, 0, 1995, 40}, false), std::nullopt);
    EXPECT_EQ(ZoomByRect(10, {0, 0, 0, 40}, false), std::nullopt);
    // The width changes by the step and the height keeps the aspect (400 + 20 = 420, 300 * 420 /
    // 400 = 315). The left edge moves by half the step, so the picture stays centred.
    EXPECT_EQ(ZoomByRect(20, {0, 0, 400, 300}, false), (TVideoRect{-10, -8, 420, 315}));
    EXPECT_EQ(ZoomByRect(-20, {10, 20, 400, 300}, false), (TVideoRect{20, 28, 380, 285}));
    // With the label shown, a shrink that leaves the top above -a moves the picture down.
    EXPECT_EQ(ZoomByRect(-20, {0, -40, 400, 300}, true), (TVideoRect{10, -12, 380, 285}));
    // Without the label the same shrink leaves the top at -32; with the label shown it is -12.
    EXPECT_EQ(ZoomByRect(-20, {0, -40, 400, 300}, false), (TVideoRect{10, -32, 380, 285}));
    EXPECT_EQ(ZoomByRect(-21, {0, 0, 400, 300}, false), (TVideoRect{10, 8, 379, 284})) << "-21 div 2 is -10";
}

TEST(VideoGeometry, TextAreaRules)
{
    // The three areas are hidden, shown with two lines of 30, and shown with no lines.
    TTextArea hidden{false, 2, 30};
    TTextArea twoLines{true, 2, 30};
    TTextArea noLines{true, 0, 30};
    EXPECT_EQ(TextAreaHeight(hidden, 300), 0);
    // Two lines of 30 give 60. A shown area with no lines still takes one line's 30, and a shown
    // area that does not fit in the height takes nothing.
    EXPECT_EQ(TextAreaHeight(twoLines, 300), 60);
    EXPECT_EQ(TextAreaHeight(noLines, 300), 30);
    EXPECT_EQ(TextAreaHeight(twoLines, 59), 0) << "the lines do not fit";

    EXPECT_EQ(VideoClientRect({0, 0, 400, 300}, hidden), (TVideoRect{0, 0, 400, 300}));
    // The client rect loses the label's 60 at the bottom: 300 - 60 = 240.
    EXPECT_EQ(VideoClientRect({0, 0, 400, 300}, twoLines), (TVideoRect{0, 0, 400, 240}));
    // Bottom 50 - 60 is above the top: the top moves up by the lines as well.
    EXPECT_EQ(VideoClientRect({0, 0, 400, 50}, twoLines), (TVideoRect{0, -60, 400, 50}));

    // This picture's bottom, 30 + 300 = 330, runs into the label at 300 - 60 = 240, so it moves up
    // to top 240 - 300 = -60. A picture ending at 230 is left alone, and with no label nothing
    // moves.
    EXPECT_EQ(KeepTextAreaBelow({0, 30, 400, 300}, 60, 300), (TVideoRect{0, -60, 400, 300}));
    EXPECT_EQ(KeepTextAreaBelow({0, 30, 400, 200}, 60, 300), (TVideoRect{0, 30, 400, 200}));
    EXPECT_EQ(KeepTextAreaBelow({0, 30, 400, 300}, 0, 300), (TVideoRect{0, 30, 400, 300}));
}

TEST(VideoGeometry, WidenNarrowHeightenLower)
{
    // Widening grows the width by twice the step and moves the left edge out by one step; a zero
    // step is refused.
    EXPECT_EQ(WidenRect({0, 0, 400, 300}, 10), (TVideoRect{-10, 0, 420, 300}));
    EXPECT_EQ(WidenRect({-225, 0, 400, 300}, 10), (TVideoRect{-235, 0, 420, 300}));
    EXPECT_EQ(WidenRect({-226, 0, 400, 300}, 10), std::nullopt) << "stops once the left edge is below -225";
    EXPECT_EQ(WidenRect({0, 0, 400, 300}, 0), std::nullopt);

    // Narrowing is the reverse, and a 101-pixel rect can still narrow to 81.
    EXPECT_EQ(NarrowRect({0, 0, 400, 300}, 10), (TVideoRect{10, 0, 380, 300}));
    EXPECT_EQ(NarrowRect({0, 0, 101, 300}, 10), (TVideoRect{10, 0, 81, 300}));
    EXPECT_EQ(NarrowRect({0, 0, 100, 300}, 10), std::nullopt) << "stops at 100 pixels or less";

    // With true both edges move out, giving height 300 + 2 * 20 = 340. With false only the top
    // moves, giving height 320, so the bottom stays at 310. A top of -500 is refused.
    EXPECT_EQ(HeightenRect({0, 50, 400, 300}, 20, true), (TVideoRect{0, 30, 400, 340}));
    EXPECT_EQ(HeightenRect({0, 10, 400, 300}, 20, false), (TVideoRect{0, -10, 400, 320})) << "bottom stays";
    EXPECT_EQ(HeightenRect({0, 10, 400, 300}, 20, true), (TVideoRect{0, -10, 400, 340}));
    EXPECT_EQ(HeightenRect({0, -500, 400, 300}, 20, true), std::nullopt);

    // LowerRect moves the top down by the step. With true the bottom comes up as well (height
    // 260); with false the bottom stays (at 295). A 100-high rect lowered with true is refused.
    EXPECT_EQ(LowerRect({0, 0, 400, 300}, 20, true), (TVideoRect{0, 20, 400, 260}));
    EXPECT_EQ(LowerRect({0, -5, 400, 300}, 20, false), (TVideoRect{0, 15, 400, 280}));
    EXPECT_EQ(LowerRect({0, 0, 400, 100}, 20, true), std::nullopt);
}

TEST(VideoGeometry, ProportionNames)
{
    EXPECT_STREQ(ScreenProportionName(scFullZoom), "scFullZoom");
    // Values outside the enumeration, such as 8 and -1, get the name "scDefault".
    EXPECT_STREQ(ScreenProportionName(8), "scDefault");
    EXPECT_STREQ(ScreenProportionName(-1), "scDefault");
    // The integer 5 converts to sc4To3.
    EXPECT_EQ(ScreenProportionFromInt(5), sc4To3);
    EXPECT_STREQ(StateName(stPaused), "stPaused");
}

} // namespace
