/*
 * Gives the link label a small font in the palette's highlight colour and a hand cursor,
 * underlines it while hovered and opens its address on a left-button release.
 */
#include "Installer/Window/URLPanel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TURLPanel::TURLPanel(const QString& address, QWidget* parent)
    : QLabel(parent), FAddress(address)
{
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Highlight));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
    adjustSize();
}

void TURLPanel::SetUnderline(bool on)
{
    QFont underlined = font();
    underlined.setUnderline(on);
    setFont(underlined);
}

void TURLPanel::enterEvent(QEnterEvent*)
{
    SetUnderline(true);
}

void TURLPanel::leaveEvent(QEvent*)
{
    SetUnderline(false);
}

void TURLPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release dragged outside the label, or an empty address, opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !FAddress.isEmpty())
        QDesktopServices::openUrl(QUrl(FAddress));
}
