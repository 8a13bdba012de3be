// The progress bar: range rules, the estimate of the end and its text, and what it paints.
#include "Components/Widgets/MyProgressBar.h"
#include "support/QtTestApp.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class MyProgressBar : public testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(MyProgressBar, RangeAndPositionKeepTheirBounds)
{
    TMyProgressBar bar;
    EXPECT_EQ(bar.size(), QSize(100, 20));
    bar.SetMax(50);
    bar.SetPosition(70);
    EXPECT_EQ(bar.Position(), 50);
    bar.SetMax(bar.Min());  // refused: one above the minimum
    EXPECT_EQ(bar.Max(), 1);
    EXPECT_EQ(bar.Position(), 1);
    bar.SetMax(100);
    bar.SetMin(200);  // at or above the maximum: the maximum
    EXPECT_EQ(bar.Min(), 100);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetStep(0);
    EXPECT_EQ(bar.Step(), 1);

    int changes = 0;
    bar.OnChangePosition = [&changes] { ++changes; };
    bar.SetMin(0);
    bar.SetPosition(25);
    bar.SetPosition(25);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.Percent(), 25);
}

TEST_F(MyProgressBar, EstimateExtrapolatesFromTheTimeSpent)
{
    QDateTime start(QDate(2001, 1, 20), QTime(19, 33, 28));
    // Half way after 10 seconds: the end is 20 seconds after the start.
    EXPECT_EQ(TMyProgressBar::EstimatedEnd(start, 10000, 0, 100, 50), start.addSecs(20));
    EXPECT_EQ(TMyProgressBar::EstimatedEnd(start, 10000, 100, 300, 150), start.addSecs(40));
    // At the start nothing is known yet.
    EXPECT_FALSE(TMyProgressBar::EstimatedEnd(start, 5000, 0, 60, 0).isValid());
    EXPECT_EQ(TMyProgressBar::EstimateText("End:", "at", {}), "End:");
    // Weeks ahead stay weeks ahead.
    EXPECT_EQ(TMyProgressBar::EstimatedEnd(start, 40LL * 86400 * 1000, 0, 2, 1), start.addDays(80));

    QDateTime end(QDate(2001, 1, 20), QTime(19, 33, 48));
    EXPECT_EQ(TMyProgressBar::EstimateText("Przewidywany czas zakończenia operacji: ", "godz.", end, QLocale("pl_PL")),
              "Przewidywany czas zakończenia operacji:  20 styczeń 2001 , godz. 19:33.48");
    EXPECT_EQ(TMyProgressBar::EstimateText("Estimated date and time: ", "at", end.addMonths(4).addSecs(-19 * 3600),
                                           QLocale("en_GB")),
              "Estimated date and time:  20 May 2001 , at 0:33.48");
}

TEST_F(MyProgressBar, LinkedLabelShowsTheEstimate)
{
    TMyProgressBar bar;
    QLabel label;
    label.hide();
    bar.SetTextEndTime("End:");
    bar.SetTextHour("at");
    bar.SetLinkInfoLabel(&label);
    bar.ResetEstimate();
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), "End:");
    bar.SetPosition(51);  // the estimate follows every fourth step
    EXPECT_EQ(label.text(), "End:");
    bar.SetPosition(52);
    EXPECT_TRUE(label.text().startsWith("End: ")) << label.text().toStdString();
    EXPECT_TRUE(label.text().contains(" , at ")) << label.text().toStdString();
}

TEST_F(MyProgressBar, PaintsTheDonePartAndThePercentage)
{
    TMyProgressBar bar;
    bar.resize(200, 20);
    bar.SetColorDone(QColor(0, 223, 0));
    bar.SetColorToDo(QColor(0, 0, 145));
    bar.SetBorderWidth(2);
    bar.SetPosition(30);
    QImage picture = bar.grab().toImage();
    // Inside the border, the first 30 % is done and the rest is still to do.
    EXPECT_EQ(picture.pixelColor(5, 4), QColor(0, 223, 0));
    EXPECT_EQ(picture.pixelColor(57, 15), QColor(0, 223, 0));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(0, 0, 145));
    EXPECT_EQ(picture.pixelColor(63, 4), QColor(0, 0, 145));
    EXPECT_EQ(picture.pixelColor(190, 10), QColor(0, 0, 145));

    // The caption with "30 %" is drawn in the middle: pixels of another colour there.
    bar.SetInfoText("Searching");
    QImage withText = bar.grab().toImage();
    int text = 0;
    for (int x = 40; x < 160; ++x)
        for (int y = 3; y < 17; ++y)
            text += withText.pixelColor(x, y) != picture.pixelColor(x, y);
    EXPECT_GT(text, 30);
    bar.SetShowPercentage(false);
    EXPECT_EQ(bar.grab().toImage().pixelColor(100, 10), QColor(0, 0, 145));
}

} // namespace
