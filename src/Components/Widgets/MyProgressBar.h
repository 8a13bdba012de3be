// A progress bar that prints its caption and percentage inside the bar and keeps a linked
// label showing when the operation will end, extrapolated from the time spent so far.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

enum TProgressShape { psBox, psFrame, psTopLine, psBottomLine, psLeftLine, psRightLine, psSpacer };
enum TProgressStyle { psLowered, psRaised };

class TMyProgressBar : public QWidget {
public:
    explicit TMyProgressBar(QWidget* parent = nullptr);

    QColor ColorDone() const { return FColorDone; }
    void SetColorDone(const QColor& color) { Store(FColorDone, color); }
    QColor ColorToDo() const { return FColorToDo; }
    void SetColorToDo(const QColor& color) { Store(FColorToDo, color); }
    // Kept for the designer; the frame itself is drawn in the palette's light and dark shades.
    QColor ColorFrame() const { return FColorFrame; }
    void SetColorFrame(const QColor& color) { Store(FColorFrame, color); }
    // Inset of the filled part on every side, in pixels.
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(uint8_t width) { Store(FBorderWidth, int(width)); }
    bool ShowPercentage() const { return FShowPercentage; }
    void SetShowPercentage(bool show) { Store(FShowPercentage, show); }
    TProgressShape Shape() const { return FShape; }
    void SetShape(TProgressShape shape) { Store(FShape, shape); }
    TProgressStyle Style() const { return FStyle; }
    void SetStyle(TProgressStyle style) { Store(FStyle, style); }

    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    int32_t Position() const { return FPosition; }
    // A minimum at or above the maximum becomes the maximum; the position follows into range.
    void SetMin(int32_t value);
    // A maximum at or below the minimum becomes minimum + 1; the position follows into range.
    void SetMax(int32_t value);
    // Clamped to [Min, Max]; back at Min restarts the estimate.
    void SetPosition(int32_t value);
    int32_t Step() const { return FStep; }
    void SetStep(int32_t step) { FStep = step < 1 ? 1 : step; }
    void StepIt() { SetPosition(FPosition + FStep); }

    // Drawn before the percentage.
    QString InfoText() const { return FInfoText; }
    void SetInfoText(const QString& text);
    // The word between the date and the time of the estimate.
    void SetTextHour(const QString& text) { FTextHour = text; }
    // What the estimate starts with.
    void SetTextEndTime(const QString& text) { FTextEndTime = text; }
    void SetLinkInfoLabel(QLabel* label) { FLinkInfoLabel = label; }

    // A new phase: the estimate starts counting from now.
    void ResetEstimate();
    // The linked label's text for the current position.
    void UpdateEstimate();
    // Whole percent done, 0 when Min = Max.
    int Percent() const;

    // When the work will end, given when it started, how long it has run and how far it is;
    // invalid while nothing is done.
    static QDateTime EstimatedEnd(const QDateTime& start, int64_t elapsedMs, int32_t min, int32_t max, int32_t position);
    // textEndTime, a blank, then the end as "20 styczeń 2001 , godz. 19:33.48" in the locale
    // (textEndTime alone while the end is not known).
    static QString EstimateText(const QString& textEndTime, const QString& textHour, const QDateTime& end,
                                const QLocale& locale = QLocale());

    std::function<void()> OnChangePosition;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {100, 20}; }
    QSize minimumSizeHint() const override { return {10, 4}; }

private:
    template <typename T>
    void Store(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        update();
    }
    double Fraction() const;

    QColor FColorDone = Qt::darkCyan;
    QColor FColorToDo;
    QColor FColorFrame;
    int FBorderWidth = 0;
    bool FShowPercentage = true;
    TProgressShape FShape = psBox;
    TProgressStyle FStyle = psLowered;
    int32_t FMin = 0, FMax = 100, FPosition = 0, FStep = 1;
    QString FInfoText;
    QString FTextHour = QStringLiteral("godz.");
    QString FTextEndTime = QStringLiteral("Przewidywany czas zakończenia operacji: ");
    QPointer<QLabel> FLinkInfoLabel;
    QDateTime FStartTime;
    QElapsedTimer FStartTick;
};
