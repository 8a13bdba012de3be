// TEvent: a manual- or auto-reset event that threads can wait on, alone or several at once
// with a timeout (the wait-for-any that worker loops and cancellable lock waits need).
#pragma once

#include <initializer_list>

class TEvent {
public:
    TEvent(bool manualReset, bool initiallySignalled);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until one of events is signalled and returns its position (an auto-reset event
    // is cleared by the wait that takes it); -1 when timeoutMs passed. timeoutMs < 0: no limit.
    // A null entry never signals.
    static int WaitAny(std::initializer_list<TEvent*> events, int timeoutMs);
    bool Wait(int timeoutMs) { return WaitAny({this}, timeoutMs) == 0; }

private:
    const bool ManualReset;
    bool Signalled;
};
