// TEvent: manual- and auto-reset events with a wait for any of several.
#include "qlib/Thread/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// All events share one lock and one condition: waiting for any of several events is then a
// plain predicate wait. The player has a handful of threads, so contention is no concern.
std::mutex EventMutex;
std::condition_variable EventChanged;

} // namespace

TEvent::TEvent(bool manualReset, bool initiallySignalled) : ManualReset(manualReset), Signalled(initiallySignalled)
{
}

void TEvent::Set()
{
    {
        std::lock_guard lock(EventMutex);
        Signalled = true;
    }
    EventChanged.notify_all();
}

void TEvent::Reset()
{
    std::lock_guard lock(EventMutex);
    Signalled = false;
}

bool TEvent::IsSet() const
{
    std::lock_guard lock(EventMutex);
    return Signalled;
}

int TEvent::WaitAny(std::initializer_list<TEvent*> events, int timeoutMs)
{
    std::unique_lock lock(EventMutex);
    int found = -1;
    auto anySignalled = [&] {
        int position = 0;
        for (TEvent* event : events) {
            if (event && event->Signalled) {
                found = position;
                if (!event->ManualReset)
                    event->Signalled = false;
                return true;
            }
            ++position;
        }
        return false;
    };
    if (timeoutMs < 0)
        EventChanged.wait(lock, anySignalled);
    else
        EventChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), anySignalled);
    return found;
}
