// TMyLabel: a label that reports the mouse entering and leaving it, and clicks.
#pragma once

#include <QLabel>

#include <functional>

class TMyLabel : public QLabel {
public:
    using QLabel::QLabel;

    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
