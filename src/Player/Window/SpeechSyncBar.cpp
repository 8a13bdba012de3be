/*
 * Shows a small frameless strip centred just under the top of the window it is given, without
 * taking the focus. ShowProgress sets the text and a bar filled to a fraction and leaves the strip
 * up. ShowMessage hides the bar and starts a single-shot timer whose timeout hides the strip. Both
 * calls end in Place, so each one also follows the window if it moved or was resized.
 */
#include "Player/Window/SpeechSyncBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

constexpr int MessageMilliseconds = 6000;
constexpr int BarWidth = 420;

}  // namespace

TSpeechSyncBar::TSpeechSyncBar(QWidget* over)
    : QWidget(over, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FOver(over)
{
    setObjectName("SpeechSyncBar");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    FText = new QLabel(this);
    FProgress = new QProgressBar(this);
    FProgress->setRange(0, 1000);
    FProgress->setTextVisible(false);
    layout->addWidget(FText, 1);
    layout->addWidget(FProgress);
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    connect(FHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TSpeechSyncBar::ShowProgress(const QString& text, double fraction)
{
    // Stops the timeout of a message shown before, so progress that arrives soon after a message
    // is not hidden by that message's timer.
    FHideTimer->stop();
    FText->setText(text);
    // The bar's range is 0..1000, so a fraction of 0.25 sets 250.
    FProgress->setValue(int(fraction * 1000));
    FProgress->show();
    Place();
}

void TSpeechSyncBar::ShowMessage(const QString& text)
{
    FText->setText(text);
    FProgress->hide();
    Place();
    FHideTimer->start(MessageMilliseconds);
}

QString TSpeechSyncBar::Message() const
{
    return isVisible() ? FText->text() : QString();
}

void TSpeechSyncBar::Place()
{
    // The width is the window's width less 20, kept between 200 and 420: a 1000 px window gives
    // 420 and a 150 px one gives 200.
    resize(std::min(BarWidth, std::max(FOver->width() - 20, 200)), sizeHint().height());
    // at the top: the captions have the bottom
    const QPoint top = FOver->mapToGlobal(QPoint(FOver->width() / 2, 0));
    move(top.x() - width() / 2, top.y() + 12);
    show();
    raise();
}
