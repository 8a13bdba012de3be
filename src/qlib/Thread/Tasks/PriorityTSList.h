// TPriorityTSList: a thread-safe queue with a fixed number of priority levels (0 highest).
// Every operation takes the queue's lock with a timeout and an optional cancel event.
#pragma once

#include "qlib/Thread/Event.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <deque>
#include <unistd.h>
#include <vector>

template <typename T>
class TPriorityTSList {
public:
    enum TResult { lrOk = 0, lrTimeout = 1, lrCancelled = 3, lrNotFound = 4 };

    explicit TPriorityTSList(size_t levels) : Levels(levels) {}

    TResult Add(T* item, TEvent* cancel, size_t priority, int timeoutMs)
    {
        if (priority >= Levels.size())
            priority = Levels.size() - 1;
        return Locked(cancel, timeoutMs, [&] {
            Levels[priority].push_back(item);
            return lrOk;
        });
    }

    TResult Remove(T* item, TEvent* cancel, size_t priority, int timeoutMs)
    {
        if (priority >= Levels.size())
            return lrNotFound;
        return Locked(cancel, timeoutMs, [&] {
            auto& level = Levels[priority];
            auto it = std::find(level.begin(), level.end(), item);
            if (it == level.end())
                return lrNotFound;
            level.erase(it);
            return lrOk;
        });
    }

    // The head of the highest non-empty level, left in the queue; null when empty.
    T* First(TEvent* cancel, int timeoutMs)
    {
        T* found = nullptr;
        Locked(cancel, timeoutMs, [&] {
            for (auto& level : Levels)
                if (!level.empty()) {
                    found = level.front();
                    break;
                }
            return lrOk;
        });
        return found;
    }

    // The first item of levels 0..upToPriority that is not item; null when none.
    T* Other(T* item, size_t upToPriority, int timeoutMs, TEvent* cancel)
    {
        T* found = nullptr;
        Locked(cancel, timeoutMs, [&] {
            for (size_t p = 0; p <= upToPriority && p < Levels.size() && !found; ++p)
                for (T* candidate : Levels[p])
                    if (candidate != item) {
                        found = candidate;
                        break;
                    }
            return lrOk;
        });
        return found;
    }

    // Removes and returns every item, level 0 first; empty when the lock is not free
    // within 200 ms.
    std::vector<T*> GetAll()
    {
        std::vector<T*> all;
        TResult result = Locked(nullptr, 200, [&] {
            for (auto& level : Levels) {
                all.insert(all.end(), level.begin(), level.end());
                level.clear();
            }
            return lrOk;
        });
        if (result == lrTimeout)
            TraceFormat("[TPriorityTSList.GetAll] in Thread $%.4x - Timeout", unsigned(gettid()));
        return all;
    }

    // Read without the lock: a hint, as for any concurrent queue.
    bool IsEmpty() const
    {
        return std::all_of(Levels.begin(), Levels.end(), [](const auto& level) { return level.empty(); });
    }

    // Holds the lock for the caller (tests use it to show contention).
    bool Lock(int timeoutMs) { return TEvent::WaitAny({&LockEvent}, timeoutMs) == 0; }
    void Unlock() { LockEvent.Set(); }

private:
    template <typename Work>
    TResult Locked(TEvent* cancel, int timeoutMs, Work work)
    {
        int signalled = TEvent::WaitAny({&LockEvent, cancel}, timeoutMs);
        if (signalled < 0)
            return lrTimeout;
        if (signalled != 0)
            return lrCancelled;
        TResult result = work();
        LockEvent.Set();
        return result;
    }

    // An auto-reset event used as the lock so that the wait can be cancelled and timed out.
    TEvent LockEvent{false, true};
    std::vector<std::deque<T*>> Levels;
};
