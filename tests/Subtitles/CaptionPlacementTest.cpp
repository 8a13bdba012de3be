// Where transparent captions stand and how large they are drawn, as pure arithmetic.
#include "Subtitles/CaptionPlacement.h"

#include <gtest/gtest.h>

TEST(CaptionPlacement, BottomLineKeepsToTheMarginWhateverTheCaptionsHeight)
{
    const TCaptionArea window{640, 360, false}, screen{1920, 1080, true};
    // The full-screen margin depends on the height: 54 at 1080 pixels, but 10 at 100 pixels high.
    EXPECT_EQ(CaptionMargin(window), 10);
    EXPECT_EQ(CaptionMargin(screen), 54) << "a safe margin in full screen";
    EXPECT_EQ(CaptionMargin(TCaptionArea{320, 100, true}), 10);

    struct Case {
        TCaptionArea Area;
        int Tallest, Percent, Bottom;
    };
    // Percent 0 puts the bottom at the tallest bitmap's height and 100 at the area's height less
    // the margin; 50 lands halfway, (80 + 350) / 2 = 215. Out-of-range percents and bitmaps taller
    // than the area clamp to these ends.
    for (const Case& c : {Case{window, 80, 100, 350}, Case{window, 40, 100, 350},   // one line where the last of two is
                          Case{screen, 120, 100, 1026}, Case{window, 80, 0, 80},    // at the top: the tallest's bottom
                          Case{window, 80, 50, 215}, Case{window, 1000, 100, 350},  // taller than the picture
                          Case{window, 80, 250, 350}, Case{window, 80, -5, 80},     // the setting out of range
                          Case{TCaptionArea{}, 80, 100, 0}})
        EXPECT_EQ(CaptionBottom(c.Area, c.Tallest, c.Percent), c.Bottom)
            << c.Area.Width << "x" << c.Area.Height << ", tallest " << c.Tallest << ", " << c.Percent << " %";
}

TEST(CaptionPlacement, SizeFollowsThePictureHeightAndLinesWrapWithinItsWidth)
{
    struct Case {
        int Size, Height;
        bool Follow;
        int Expected;
    };
    // The expected sizes match Size x Height / 480, rounded: 26 at 300 gives 16.25, so 16, and at
    // 1080 gives 58.5, so 59.
    for (const Case& c : {Case{26, 480, true, 26}, Case{26, 300, true, 16}, Case{26, 1080, true, 59},
                          Case{26, 100, true, MinScaledCaptionSize}, Case{26, 1080, false, 26}, Case{26, 0, true, 26}})
        EXPECT_EQ(CaptionFontSize(c.Size, c.Height, c.Follow), c.Expected) << c.Size << " at " << c.Height;

    // The wrap width is the picture width, or the area's width when the picture width is 0 or
    // wider, less a margin on each side: 640 - 20 = 620 and 1440 - 108 = 1332. It never goes below
    // 1.
    EXPECT_EQ(CaptionWrapWidth(TCaptionArea{640, 360, false}, 0), 620);
    EXPECT_EQ(CaptionWrapWidth(TCaptionArea{1920, 1080, true}, 1440), 1332) << "a 4:3 picture on a wide screen";
    EXPECT_EQ(CaptionWrapWidth(TCaptionArea{640, 360, false}, 5000), 620);
    EXPECT_EQ(CaptionWrapWidth(TCaptionArea{8, 8, false}, 0), 1);
}
