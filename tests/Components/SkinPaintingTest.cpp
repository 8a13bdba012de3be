// Strip painting and shapes on small pictures with known pixels: frames, the nine-slice
// interior modes and edges, the key-colour shape, and the frame choice of buttons and sliders.
#include "Components/SkinPainting.h"
#include "Components/Widgets/SkinSliders.h"

#include <gtest/gtest.h>

namespace {

// Every pixel its own colour: red = x, green = y, blue = 7 (never magenta).
QImage Coded(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

QPoint Source(const QImage& image, int x, int y)
{
    QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p)};
}

} // namespace

TEST(SkinStrip, FramesAreCutByTheSplitMode)
{
    struct Case {
        int W, H, Count, Frame;
        TSplitMode Split;
        TRect Expected;
    } cases[] = {
        {78, 13, 3, 2, spVertical, {26, 0, 52, 13}},  // frames 26 wide: frame 2 is x 26..51
        {78, 13, 3, 3, spVertical, {52, 0, 78, 13}},
        {10, 40, 4, 1, spHorizontal, {0, 0, 10, 10}},
        {10, 41, 4, 4, spHorizontal, {0, 30, 10, 40}},  // the odd row is never shown
        {10, 40, 4, 3, spNone, {0, 0, 10, 40}},
        {10, 40, 0, 1, spHorizontal, {0, 0, 10, 40}},  // no count: one frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameRect(c.W, c.H, c.Count, c.Frame, c.Split), c.Expected) << c.W << "x" << c.H << " frame " << c.Frame;
}

TEST(SkinStrip, ShapeIsOneRectanglePerRunOfNonMagentaPixels)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    const QRgb m = qRgb(255, 0, 255), r = qRgb(255, 0, 0), nearMagenta = qRgb(254, 0, 255);
    QRgb rows[3][5] = {{m, r, r, m, r}, {m, m, m, m, m}, {nearMagenta, r, r, r, r}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, rows[y][x]);
    std::vector<TRect> expected{{1, 0, 3, 1}, {4, 0, 5, 1}, {0, 2, 5, 3}};
    EXPECT_EQ(GetNewRegion(picture), expected);

    QImage allMagenta(4, 4, QImage::Format_RGB32);
    allMagenta.fill(m);
    EXPECT_TRUE(GetNewRegion(allMagenta).empty());
}

TEST(SkinStrip, TiledMarginsRepeatTheInteriorAndKeepTheCorners)
{
    // A 10 x 10 frame with margins of 4 painted at 30 x 30: the 2 x 2 interior tile repeats
    // from (4, 4), the edges are tiled, the 4 x 4 corners are copied unchanged.
    QImage strip = Coded(20, 10);  // two frames side by side: paint the second
    QImage target;
    PaintBitmap(strip, target, {4, 4, 4, 4, iaTiled}, 2, 2, spVertical, 30, 30);
    ASSERT_EQ(target.size(), QSize(30, 30));
    EXPECT_EQ(Source(target, 4, 4), QPoint(14, 4));
    EXPECT_EQ(Source(target, 7, 9), QPoint(15, 5));
    EXPECT_EQ(Source(target, 24, 24), QPoint(14, 4));
    EXPECT_EQ(Source(target, 0, 0), QPoint(10, 0));   // top-left corner
    EXPECT_EQ(Source(target, 29, 0), QPoint(19, 0));  // top-right corner
    EXPECT_EQ(Source(target, 26, 27), QPoint(16, 7)); // bottom-right corner
    EXPECT_EQ(Source(target, 9, 2), QPoint(15, 2));   // top edge tiled rightward
    EXPECT_EQ(Source(target, 1, 8), QPoint(11, 4));   // left edge tiled downward
    EXPECT_EQ(Source(target, 28, 13), QPoint(18, 5)); // right edge
}

TEST(SkinStrip, EveryInteriorModeFillsTheCentreAsDesigned)
{
    // A 4 x 4 frame, margin 1 all round: interior 2 x 2 at (1, 1) of the strip, painted at 6 x 6.
    QImage strip = Coded(4, 4);
    strip.setPixel(2, 2, qRgb(255, 0, 255));  // magenta inside the interior
    auto paint = [&](TInteriorArea area, QImage target = {}) {
        PaintBitmap(strip, target, {1, 1, 1, 1, area}, 1, 1, spNone, 6, 6);
        return target;
    };

    QImage stretched = paint(iaStretched);  // 2 -> 4 pixels: each source pixel twice
    EXPECT_EQ(Source(stretched, 1, 1), QPoint(1, 1));
    EXPECT_EQ(Source(stretched, 2, 2), QPoint(1, 1));
    EXPECT_EQ(Source(stretched, 3, 1), QPoint(2, 1));
    EXPECT_EQ(Source(stretched, 0, 4), QPoint(0, 2));  // left edge stretched too

    QImage tiled = paint(iaTiled);
    EXPECT_EQ(Source(tiled, 3, 3), QPoint(1, 1));
    EXPECT_EQ(Source(tiled, 4, 1), QPoint(2, 1));  // the right margin overwrites the tile at 5

    QImage horizontal = paint(iaHorizontalTiled);  // tile stretched to the interior height
    EXPECT_EQ(Source(horizontal, 3, 2), QPoint(1, 1));
    EXPECT_EQ(Source(horizontal, 3, 3), QPoint(1, 2));

    QImage top = paint(iaTopStretch);  // source rows from S.top to S.top + th - g
    EXPECT_EQ(Source(top, 1, 1), QPoint(1, 1));

    QImage transparent = paint(iaTransparent);
    EXPECT_TRUE(IsKeyColor(transparent.pixel(2, 2)));
    EXPECT_TRUE(IsKeyColor(transparent.pixel(4, 4)));
    EXPECT_EQ(Source(transparent, 0, 0), QPoint(0, 0));

    // Centred: the target keeps its size, magenta in the interior is not drawn.
    QImage background(6, 6, QImage::Format_RGB32);
    background.fill(qRgb(0, 200, 0));
    QImage centred = paint(iaCentered, background);
    EXPECT_EQ(Source(centred, 2, 2), QPoint(1, 1));
    EXPECT_EQ(centred.pixel(3, 3), qRgb(0, 200, 0));  // the magenta pixel left the green through
}

TEST(SkinStrip, AnImpossibleInteriorPaintsRedAndFails)
{
    QImage target;
    EXPECT_THROW(PaintBitmap(Coded(4, 4), target, {3, 0, 3, 0, iaStretched}, 1, 1, spNone, 8, 8), ESkinPaintError);
    ASSERT_FALSE(target.isNull());
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(SkinStrip, FaceShowsColourWithoutAValidFrame)
{
    TSkinStrip strip;
    strip.Buttons = Coded(8, 8);
    strip.ButtonWidth = strip.ButtonHeight = 8;
    strip.Color = qRgb(1, 2, 3);
    strip.ButtonCount = 0;  // a strip but no frames: no index is valid
    strip.RenderFace();
    EXPECT_EQ(strip.Face.pixel(4, 4), qRgb(1, 2, 3));
    strip.ButtonCount = 2;
    strip.SplitMode = spHorizontal;
    strip.ButtonIndex = 1;
    strip.RenderFace();  // frame 2 (rows 4..7) stretched to 8 x 8
    EXPECT_EQ(Source(strip.Face, 0, 0), QPoint(0, 4));
}

TEST(SkinFrames, ButtonsTracksAndFlatSlidersChooseTheirFrames)
{
    // A button strip is pressed, normal, hover, disabled.
    EXPECT_EQ(ButtonFrameForState(rbsPressed, 4), 0);
    EXPECT_EQ(ButtonFrameForState(rbsNormal, 4), 1);
    EXPECT_EQ(ButtonFrameForState(rbsMouseOver, 4), 2);
    EXPECT_EQ(ButtonFrameForState(rbsDisabled, 4), 3);
    EXPECT_EQ(ButtonFrameForState(rbsDisabled, 3), 1);
    EXPECT_EQ(ButtonFrameForState(rbsMouseOver, 2), 0);
    EXPECT_EQ(ButtonFrameForState(rbsNormal, 2), 1);
    // A track strip is in natural order.
    EXPECT_EQ(TrackFrameForState(rbsNormal, 3), 0);
    EXPECT_EQ(TrackFrameForState(rbsMouseOver, 3), 1);
    EXPECT_EQ(TrackFrameForState(rbsPressed, 3), 2);
    EXPECT_EQ(TrackFrameForState(rbsDisabled, 4), 3);
    // A 13-frame volume at 50 of 0..100 shows frame 6; 4 rounds down, 5 up.
    EXPECT_EQ(FlatSliderFrame(13, 50, 0, 100), 6);
    EXPECT_EQ(FlatSliderFrame(13, 4, 0, 100), 0);
    EXPECT_EQ(FlatSliderFrame(13, 5, 0, 100), 1);
    EXPECT_EQ(FlatSliderFrame(13, 100, 0, 100), 12);
    EXPECT_EQ(FlatSliderFrame(1, 100, 0, 100), 0);
    EXPECT_EQ(MouseState(true, true), rbsPressed);
    EXPECT_EQ(MouseState(true, false), rbsMouseOver);
    EXPECT_EQ(MouseState(false, false), rbsNormal);
}

TEST(SkinFrames, SliderTravelMapsPixelsAndValues)
{
    // Track 328 wide, margin 3, thumb 16: offset 11, travel 306; x 164 -> pixel 153 -> 50.
    EXPECT_EQ(SliderPositionFromPixels(153, 328, 11, 0, 100), 50);
    EXPECT_EQ(SliderPixelsFromPosition(100, 328, 11, 0, 100), 306);
    EXPECT_EQ(SliderPositionFromPixels(10, 20, 10, 0, 100), 0);  // no travel: everything is 0
    EXPECT_EQ(SliderPixelsFromPosition(5, 100, 0, 5, 5), 0);
    EXPECT_EQ(SliderPositionFromPixels(1, 4, 0, 0, 10), 2);  // 2.5 rounds to the even 2
}
