// The regioned controls as widgets: the button's mouse states and click rule, the skin
// label's placement, and the slider's value rules with its thumb.
#include "Components/Widgets/RegionedControls.h"
#include "Components/Widgets/SkinLabel.h"
#include "Components/Widgets/SkinSliders.h"
#include "support/QtTestApp.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A strip of count frames side by side, frame i filled with grey level 10 * (i + 1).
TButtonProperty Strip(int count, int width, int height, TSplitMode split = spVertical)
{
    TButtonProperty d;
    d.ControlType = ctRegionedButton;
    d.ButtonCount = count;
    d.Width = width;
    d.Height = height;
    d.SplitMode = split;
    // With spVertical frames lie left to right, otherwise top to bottom; e.g. Strip(4, 20, 10) is
    // an 80 x 10 image whose frame 2 is grey 30.
    d.Bitmap = QImage(split == spVertical ? width * count : width, split == spVertical ? height : height * count,
                      QImage::Format_RGB32);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d.Bitmap.setPixel(split == spVertical ? i * width + x : x, split == spVertical ? y : i * height + y,
                                  qRgb(10 * (i + 1), 10 * (i + 1), 10 * (i + 1)));
    return d;
}

class RegionedControls : public testing::Test {
protected:
    void SetUp() override
    {
        Parent.setObjectName("Panel");
        Parent.resize(400, 100);
    }
    // Members are built in declaration order, so this initialiser calls TestApp before Parent, a
    // widget, is created.
    bool AppReady = (TestApp(), true);
    QWidget Parent;
};

} // namespace

TEST_F(RegionedControls, PressingInsideAndReleasingOutsideFiresNoClick)
{
    TRegionedButton button(&Parent, "rbPlay");
    // The control name joins the parent's object name and its own with a dot.
    EXPECT_EQ(button.ControlName(), "Panel.rbPlay");
    button.ApplyDefinition(Strip(4, 20, 10));
    EXPECT_EQ(button.geometry(), QRect(0, 0, 20, 10));
    // The frame shown follows the state: 1 for normal, 0 for pressed, 3 for disabled in these
    // checks.
    EXPECT_EQ(button.ButtonIndex(), 1);  // normal
    int clicks = 0;
    button.OnLeftButtonClick = [&] { ++clicks; };

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.State(), rbsPressed);
    EXPECT_EQ(button.ButtonIndex(), 0);
    // A move with the left button still held, to x 50, outside the button's 20-pixel width.
    QMouseEvent out(QEvent::MouseMove, QPointF(50, 5), button.mapToGlobal(QPointF(50, 5)), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&button, &out);
    EXPECT_EQ(button.State(), rbsMouseOver);  // one flag: down but outside
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 5));
    // Releasing outside clears the state and counts no click.
    EXPECT_EQ(button.State(), rbsNormal);
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.Face().pixel(0, 0), qRgb(30, 30, 30));  // pressed then hover (inside): frame 2

    button.SetEnabled(false);
    // Disabling selects frame 3, whose grey is 40.
    EXPECT_EQ(button.ButtonIndex(), 3);
    EXPECT_EQ(button.Face().pixel(0, 0), qRgb(40, 40, 40));
    // A click on a disabled button is not counted.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    TRegionedButton three(&Parent, "rbStop");
    three.ApplyDefinition(Strip(3, 20, 10));
    three.SetEnabled(false);
    EXPECT_EQ(three.ButtonIndex(), 1);  // a 3-frame strip has no disabled frame
}

TEST_F(RegionedControls, ShapeFollowsMagentaAndAnAllMagentaFaceStaysInvisible)
{
    TRegionedButton button(&Parent, "rbShape");
    TButtonProperty d = Strip(1, 10, 4);
    // Column 0 is magenta, so the mask must be exactly the other 9 columns: its xor with that
    // rectangle is empty.
    for (int y = 0; y < 4; ++y)
        d.Bitmap.setPixel(0, y, qRgb(255, 0, 255));
    button.ApplyDefinition(d);
    EXPECT_TRUE(button.mask().xored(QRegion(1, 0, 9, 4)).isEmpty());
    // An all-magenta face leaves the button passing mouse events through.
    d.Bitmap.fill(qRgb(255, 0, 255));
    button.ApplyDefinition(d);
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    d.Transparent = false;  // a square control
    // A plain strip is applied first; the square definition applied after it leaves no mask.
    button.ApplyDefinition(Strip(1, 10, 4));
    button.ApplyDefinition(d);
    EXPECT_TRUE(button.mask().isEmpty());
}

TEST_F(RegionedControls, SkinHidesAControlWhateverTheProgramAsks)
{
    Parent.show();
    TRegionedButton button(&Parent, "rbHide");
    TButtonProperty d = Strip(4, 20, 10);
    d.Visible = false;
    button.ApplyDefinition(d);
    // The program asks for visible, but the skin's Visible=false wins; RestoreRequestedVisibility
    // honours the request once a skin allows it.
    button.SetSafeVisible(true);
    EXPECT_FALSE(button.isVisible());
    d.Visible = true;
    button.ApplyDefinition(d);
    button.RestoreRequestedVisibility();
    EXPECT_TRUE(button.isVisible());
}

TEST_F(RegionedControls, RightAlignedLabelEndsAtItsCoordinate)
{
    TSkinLabel label(&Parent, "slTime");
    EXPECT_EQ(label.ControlName(), "Panel.slTime");
    TButtonProperty d;
    d.ControlType = ctSkinLabel;
    d.XCoord = 100;
    d.YCoord = 7;
    d.Width = 40;
    d.Height = 15;
    d.Alignment = 1;
    d.FontColor = 0x0000FF;
    label.ApplyDefinition(d);
    // Alignment 1 puts the right edge at XCoord: 100 - 40 = 60.
    EXPECT_EQ(label.geometry(), QRect(60, 7, 40, 15));
    // FontColor 0x0000FF shows as red, so its low byte is the red part.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    label.SetCaption("a much longer text than forty pixels");
    EXPECT_EQ(label.width(), 40);  // a skin width is the label's fixed width

    d.AutoSize = true;
    d.Width = 0;
    d.Height = 0;
    label.ApplyDefinition(d);
    EXPECT_EQ(label.x(), 100);  // an auto-sizing label starts at its coordinate
    EXPECT_GT(label.width(), 40);
}

TEST_F(RegionedControls, SliderValueRulesAndTheThumb)
{
    TRegionedSliderBackground track(&Parent, "SliderBackground");
    TRegionedSliderButton thumb(&Parent, "SliderButton");
    track.setGeometry(8, 50, 328, 11);
    thumb.setGeometry(0, 45, 16, 17);
    track.SetLinkSliderButton(&thumb);
    EXPECT_EQ(track.TrackOffset(), 11);
    int moves = 0, starts = 0, ends = 0;
    track.OnMove = [&] { ++moves; };
    track.OnMoveStart = [&] { ++starts; };
    track.OnMoveEnd = [&] { ++ends; };

    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(164, 5));  // jumps to the click
    // The click at x 164 less the offset 11 gives 153; the travel is 328 - 2 * 11 = 306, so 153 is
    // position 50 of 100.
    EXPECT_EQ(track.SliderPos(), 153);
    EXPECT_EQ(track.Position(), 50);
    EXPECT_EQ(thumb.x() + thumb.width() / 2, 8 + 153 + 11);
    EXPECT_EQ(moves, 1);

    QTest::mouseClick(&thumb, Qt::LeftButton, {}, QPoint(8, 8));  // grabbing the thumb keeps the value
    EXPECT_EQ(moves, 1);
    // Each click on track or thumb counts one start and one end, so two clicks give two of each.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 2);

    track.SetPosition(150);
    // Positions above 100 are clamped to 100, which puts the thumb centre at the end of the
    // 306-pixel travel.
    EXPECT_EQ(track.Position(), 100);
    EXPECT_EQ(thumb.x() + thumb.width() / 2, 8 + 306 + 11);
    EXPECT_EQ(moves, 2);
    track.SetPositionNoMove(20);
    // SetPositionNoMove changes the value without calling OnMove.
    EXPECT_EQ(moves, 2);
    track.SetMinPos(100);
    // A minimum at the maximum is refused and set one below it.
    EXPECT_EQ(track.MinPos(), 99);

    TRegionedFlatSlider volume(&Parent, "slSoundVolume");
    volume.setGeometry(0, 0, 41, 14);
    volume.ApplyDefinition(Strip(13, 41, 2, spHorizontal));
    // The strip has 13 frames; position 50 selects frame 6 and position 5 frame 1.
    volume.SetPosition(50);
    EXPECT_EQ(volume.ButtonIndex(), 6);
    volume.SetPositionNoMove(5);
    EXPECT_EQ(volume.ButtonIndex(), 1);
}
