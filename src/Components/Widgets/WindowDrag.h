// Moving a top-level window with the mouse: the window follows the pointer exactly, by the
// pointer's distance from where the button went down.
#pragma once

#include <QPoint>
#include <QWidget>

class TWindowDrag {
public:
    void Start(QWidget* window, QPoint pointer)
    {
        FWindow = window;
        FPointerStart = pointer;
        FWindowStart = window->pos();
        FMoved = false;
    }

    // Moves the window for the pointer at its global position; false while no drag runs. The
    // distance from the start is used, not the sum of steps: a window manager applies moves
    // later, so pos() lags behind and summed steps overshoot.
    bool Follow(QPoint pointer)
    {
        if (!FWindow)
            return false;
        FMoved = FMoved || pointer != FPointerStart;
        FWindow->move(FWindowStart + (pointer - FPointerStart));
        return true;
    }

    void End() { FWindow = nullptr; }
    bool Active() const { return FWindow != nullptr; }
    // The pointer left its start point since Start: a drag, not a click.
    bool Moved() const { return FMoved; }

private:
    QWidget* FWindow = nullptr;
    QPoint FPointerStart, FWindowStart;
    bool FMoved = false;
};
