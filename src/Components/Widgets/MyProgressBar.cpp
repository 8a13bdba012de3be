// The progress bar with its completion estimate.
#include "Components/Widgets/MyProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// The to-do colour is read once from the palette's button colour here, so a later palette change
// does not alter it until SetColorToDo is called.
TMyProgressBar::TMyProgressBar(QWidget* parent) : QWidget(parent)
{
    FColorToDo = palette().color(QPalette::Button);
    resize(100, 20);
    // Everything is painted: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts the clock at construction, so a bar that is never reset still has a start time.
    ResetEstimate();
}

void TMyProgressBar::SetMin(int32_t value)
{
    // The minimum is capped at the maximum and the position is pulled up to it: with max 100 and
    // position 20, SetMin(150) leaves min 100 and position 100.
    FMin = std::min(value, FMax);
    FPosition = std::max(FPosition, FMin);
    update();
}

void TMyProgressBar::SetMax(int32_t value)
{
    // Keeps the range at least one wide: with min 10, SetMax(5) gives max 11, and a position above
    // the new maximum is pulled down to it.
    FMax = value <= FMin ? FMin + 1 : value;
    FPosition = std::min(FPosition, FMax);
    update();
}

void TMyProgressBar::SetPosition(int32_t value)
{
    value = std::clamp(value, FMin, FMax);
    if (value == FPosition)
        return;
    FPosition = value;
    // Returning to the minimum starts a new timing phase; otherwise the label is refreshed only
    // for positions below 4 or divisible by 4, so with min 0 the steps 1, 2, 3, 4, 8 and 12
    // refresh it and 5, 6 and 7 do not.
    if (value == FMin)
        ResetEstimate();
    else if (value % 4 == 0 || value < 4)
        UpdateEstimate();
    update();
    if (OnChangePosition)
        OnChangePosition();
}

void TMyProgressBar::SetInfoText(const QString& text)
{
    if (text == FInfoText)
        return;
    FInfoText = text;
    if (FShowPercentage)
        update();
}

void TMyProgressBar::ResetEstimate()
{
    // The wall-clock start dates the end, while the elapsed time comes from the monotonic
    // QElapsedTimer, so a change of the system clock does not skew the rate.
    FStartTime = QDateTime::currentDateTime();
    FStartTick.start();
    UpdateEstimate();
}

void TMyProgressBar::UpdateEstimate()
{
    if (!FLinkInfoLabel)
        return;
    QDateTime end = EstimatedEnd(FStartTime, FStartTick.elapsed(), FMin, FMax, FPosition);
    FLinkInfoLabel->setText(EstimateText(FTextEndTime, FTextHour, end));
    FLinkInfoLabel->setVisible(true);
}

QDateTime TMyProgressBar::EstimatedEnd(const QDateTime& start, int64_t elapsedMs, int32_t min, int32_t max,
                                       int32_t position)
{
    // Before any progress nothing is known: a guess of a second per step would promise weeks
    // for a range of bytes.
    if (position == min)
        return {};
    int64_t range = int64_t(max) - min;
    // Projects the whole run from the rate so far, in 64 bits so a range near the int32 limits
    // cannot overflow: 30000 ms spent at position 25 of 0..100 gives 120000 ms, so the end is two
    // minutes after the start.
    int64_t total = std::llround(double(elapsedMs) * double(range) / double(int64_t(position) - min));
    return start.addMSecs(std::max<int64_t>(total, 0));
}

QString TMyProgressBar::EstimateText(const QString& textEndTime, const QString& textHour, const QDateTime& end,
                                     const QLocale& locale)
{
    if (!end.isValid())
        return textEndTime;
    // The month stands alone after the day: "20 styczeń 2001", as a calendar page names it.
    QString date = QString::number(end.date().day()) + ' ' +
                   locale.standaloneMonthName(end.date().month(), QLocale::LongFormat) + ' ' +
                   QString::number(end.date().year());
    QString time = QString::asprintf("%d:%02d.%02d", end.time().hour(), end.time().minute(), end.time().second());
    return textEndTime + ' ' + date + " , " + textHour + ' ' + time;
}

double TMyProgressBar::Fraction() const
{
    return FMax == FMin ? 0.0 : double(int64_t(FPosition) - FMin) / double(int64_t(FMax) - FMin);
}

int TMyProgressBar::Percent() const
{
    return int(std::lround(Fraction() * 100));
}

void TMyProgressBar::paintEvent(QPaintEvent*)
{
    // Qt paints into the window's back buffer and shows it in one go: no flicker.
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), FColorToDo);
    // The filled width is the fraction of the full width, then inset by the border on every side:
    // width 100 at 0.37 with border 2 gives a 33-pixel-wide rect from x 2, and near 0 the rect is
    // invalid and nothing is filled.
    QRect done(0, 0, int(std::lround(w * Fraction())), h);
    done.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    if (done.isValid())
        painter.fillRect(done, FColorDone);

    if (FShowPercentage) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, FInfoText + ' ' + QString::number(Percent()) + " %");
    }

    QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    // Lowered puts the dark shade on the top and left, raised the light one.
    if (FStyle == psLowered)
        std::swap(light, dark);
    auto line = [&painter](const QColor& color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    // Outlines a rectangle inset by offset, with the top and left edges in first and the right and
    // bottom in second.
    auto box = [&](int offset, const QColor& first, const QColor& second) {
        int right = w - 1 - offset, bottom = h - 1 - offset;
        line(first, offset, offset, right, offset);
        line(first, offset, offset, offset, bottom);
        line(second, right, offset, right, bottom);
        line(second, offset, bottom, right, bottom);
    };
    switch (FShape) {
    case psBox:
        box(0, light, dark);
        break;
    case psFrame:  // etched: the same box twice, one pixel apart, in swapped colours
        box(0, dark, light);
        box(1, light, dark);
        break;
    case psTopLine:
        // Line shapes draw two adjacent one-pixel lines, the dark one above or left of the light
        // one, with the colours already swapped for psLowered.
        line(dark, 0, 0, w - 1, 0);
        line(light, 0, 1, w - 1, 1);
        break;
    case psBottomLine:
        line(dark, 0, h - 2, w - 1, h - 2);
        line(light, 0, h - 1, w - 1, h - 1);
        break;
    case psLeftLine:
        line(dark, 0, 0, 0, h - 1);
        line(light, 1, 0, 1, h - 1);
        break;
    case psRightLine:
        line(dark, w - 2, 0, w - 2, h - 1);
        line(light, w - 1, 0, w - 1, h - 1);
        break;
    case psSpacer:
        break;
    }
}
