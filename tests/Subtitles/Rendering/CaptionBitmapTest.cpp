/*
 * Checks how caption text is drawn into 16-bit DIBs and the QRegion built from a bitmap's
 * non-black pixels, on a Qt application each suite starts once. DrawCaptionBitmap resizes the
 * bitmap around the text. Its shape is read back either pixel by pixel or through
 * BuildRegionFromBitmap, whose area the Area helper sums. Most pixel checks go by the green
 * channel, since the text is lime and the outline dark.
 */
#include "Subtitles/Rendering/CaptionBitmap.h"

#include "support/QtTestApp.h"

#include <gtest/gtest.h>

namespace {

class CaptionBitmap : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApp(); }
};

// Sums the rectangles Qt iterates for the region; they never overlap, so the sum is the number of
// covered pixels.
int Area(const QRegion& region)
{
    int area = 0;
    for (const QRect& rect : region)
        area += rect.width() * rect.height();
    return area;
}

} // namespace

TEST_F(CaptionBitmap, RegionIsTheRunsOfNonBlackPixels)
{
    TDIB bitmap;
    bitmap.SetSize(6, 3, 16);
    // Row 0: pixels 1-2 lit (only the high byte of one of them); row 2: pixels 0 and 5.
    bitmap.ScanLine(0)[2] = 1;
    // Each 16-bit pixel is two bytes, so byte 2 is pixel 1's low byte and byte 5 is pixel 2's high
    // byte; either byte set lights the pixel.
    bitmap.ScanLine(0)[5] = 0x40;
    bitmap.ScanLine(2)[0] = 9;
    bitmap.ScanLine(2)[10] = 9;
    QRegion region = BuildRegionFromBitmap(bitmap);
    EXPECT_EQ(region, QRegion(1, 0, 2, 1) | QRegion(0, 2, 1, 1) | QRegion(5, 2, 1, 1));

    // More runs than one batch holds: every other pixel of a wide row.
    TDIB striped;
    striped.SetSize(1000, 2, 16);
    // Byte 2x is the low byte of pixel x, so each row has 500 single-pixel runs and the two rows
    // cover 1000 pixels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 1000; x += 2)
            striped.ScanLine(y)[2 * x] = 1;
    EXPECT_EQ(Area(BuildRegionFromBitmap(striped)), 1000);
}

TEST_F(CaptionBitmap, DrawsCentredOutlinedText)
{
    TCaptionFont font;
    font.Size = 26;
    font.Color = 0x00FF00;  // lime
    TMyDIB bitmap(1920, 1080);
    DrawCaptionBitmap(bitmap, "Zażółć gęślą jaźń\nDruga linia", font);
    EXPECT_EQ(bitmap.BitCount(), 16);
    EXPECT_GT(bitmap.Height(), 60);  // two lines
    EXPECT_LT(bitmap.Width(), 1920);
    uint8_t r, g, b;
    int green = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            bitmap.GetPixel(x, y, r, g, b);
            green += g > 100 && r < 50;
        }
    EXPECT_GT(green, 100);
}

TEST_F(CaptionBitmap, BorderWidensTheShape)
{
    int previous = 0;
    for (int border : {0, 1, 2}) {
        TCaptionFont font;
        font.Border = border;
        TMyDIB bitmap(800, 600);
        DrawCaptionBitmap(bitmap, "Outline", font);
        int area = Area(BuildRegionFromBitmap(bitmap));
        // Each wider border must add pixels to the shape, not just recolour them.
        EXPECT_GT(area, previous) << border;
        previous = area;
    }
}

TEST_F(CaptionBitmap, EdgeTexts)
{
    TCaptionFont font;
    // "&" is text like any other character, alone or doubled, never a mnemonic marker.
    TMyDIB ampersand(800, 600);
    DrawCaptionBitmap(ampersand, "&", font);
    EXPECT_FALSE(BuildRegionFromBitmap(ampersand).isEmpty());
    for (auto [withAmpersand, without] : {std::pair{"Q&A", "QA"}, std::pair{"AT&T", "ATT"}, std::pair{"R&&B", "R&B"},
                                          std::pair{"Tom & Jerry", "Tom  Jerry"}})
        EXPECT_GT(MeasureCaptionText(withAmpersand, font, 800, 600).width(),
                  MeasureCaptionText(without, font, 800, 600).width())
            << withAmpersand;
    TMyDIB empty(800, 600);
    DrawCaptionBitmap(empty, "", font);
    // Empty text still leaves a bitmap 16 pixels wide, but with no lit pixel.
    EXPECT_EQ(empty.Width(), 16);
    EXPECT_TRUE(BuildRegionFromBitmap(empty).isEmpty());
    // Wider than the screen: wrapped at the screen's width.
    TMyDIB wide(300, 600);
    DrawCaptionBitmap(wide, "one two three four five six seven eight nine ten", font);
    EXPECT_LE(wide.Width(), 300);
    EXPECT_GT(wide.Height(), 2 * MeasureCaptionText("one", font, 300, 600).height());
    // Absurd sizes and unknown fonts still draw.
    font.Name = "No Such Font";
    font.Size = 1;
    TMyDIB tiny(800, 600);
    DrawCaptionBitmap(tiny, "x", font);
    EXPECT_FALSE(tiny.Empty());
}

// Where the ink of rows [from, to) lies across, on average.
double InkCentre(const TDIB& bitmap, int from, int to)
{
    // Mean x of the pixels whose green exceeds 100, or -1 when no pixel in those rows does.
    double sum = 0;
    int count = 0;
    uint8_t r, g, b;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            bitmap.GetPixel(x, y, r, g, b);
            if (g > 100) {
                sum += x;
                ++count;
            }
        }
    return count ? sum / count : -1;
}

TEST_F(CaptionBitmap, ItalicLinesLeanAndLettersAreSmoothInsideTheirOutline)
{
    TCaptionFont font;
    font.Size = 40;
    font.Color = 0x00FF00;
    font.Style = 0;
    auto lean = [&](uint32_t flags) {
        TMyDIB bitmap(800, 600);
        DrawCaptionBitmap(bitmap, std::vector<TFilmCaptionLine>{{"llll", flags}}, font);
        // Compares the ink's centre in the upper-middle and lower-middle quarters, away from the
        // edges; a positive difference means the top stands further right.
        int quarter = bitmap.Height() / 4;
        return InkCentre(bitmap, quarter, 2 * quarter) - InkCentre(bitmap, 2 * quarter, 3 * quarter);
    };
    EXPECT_LT(std::abs(lean(0)), 1.0);
    EXPECT_GT(lean(clfItalic), 2.0) << "an <i> line leans right";

    // Anti-aliased letters: shades between the letters' green and the dark outline, and the
    // outline itself inside the shape, never black.
    TMyDIB bitmap(800, 600);
    DrawCaptionBitmap(bitmap, "Smooth edges", font);
    QRegion shape = BuildRegionFromBitmap(bitmap);
    int shades = 0, outline = 0;
    uint8_t r, g, b;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            bitmap.GetPixel(x, y, r, g, b);
            // Shades are mid greens left by anti-aliasing; outline pixels are faint but not black,
            // and BuildRegionFromBitmap still takes them into the shape.
            shades += g > 60 && g < 200;
            outline += g > 0 && g <= 40 && shape.contains(QPoint(x, y));
        }
    EXPECT_GT(shades, 50);
    EXPECT_GT(outline, 200);
}

TEST_F(CaptionBitmap, OutlineGrowsWithTheFont)
{
    struct Case {
        int Size, Border;
        double Min, Max;
    };
    // Widths in pixels per case: border 1 gives 2 to 3 at 26 pt, 6 to 8 at 72 pt and exactly 2 at
    // 10 pt; border 0 gives none.
    for (const Case& c : {Case{26, 1, 2, 3}, Case{26, 2, 3, 4.5}, Case{72, 1, 6, 8}, Case{10, 1, 2, 2}, Case{26, 0, 0, 0}}) {
        TCaptionFont font;
        font.Size = c.Size;
        font.Border = c.Border;
        EXPECT_GE(CaptionOutlineWidth(font), c.Min) << c.Size << " pt, border " << c.Border;
        EXPECT_LE(CaptionOutlineWidth(font), c.Max) << c.Size << " pt, border " << c.Border;
    }
}
