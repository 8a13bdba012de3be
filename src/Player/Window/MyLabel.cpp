// The hover label.
#include "Player/Window/MyLabel.h"

#include <QMouseEvent>

void TMyLabel::enterEvent(QEnterEvent* event)
{
    // The base handler runs first and then the optional callback.
    QLabel::enterEvent(event);
    if (OnEnter)
        OnEnter();
}

void TMyLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (OnExit)
        OnExit();
}

void TMyLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A left-button release counts as a click only inside the label's rect, so releasing outside
    // it cancels, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}
