// TTask: one unit of work for a TTasksThread; Execute returns a step code telling the
// worker whether the task is finished.
#pragma once

#include <cstdint>
#include <functional>

class TTask {
public:
    // Step codes of Execute.
    enum : uint8_t {
        tcYield = 0,    // not finished: let another task of the same or higher priority run
        tcWait = 1,     // not finished: take no tasks until the next wake-up
        tcDone = 2,     // finished successfully
        tcFailed = 3,   // failed
        tcFailed2 = 5,  // failed in the second way
    };

    virtual ~TTask() = default;
    virtual uint8_t Execute() { return tcDone; }

    // Sets Done and fires OnDone (on the worker thread).
    void SetDone()
    {
        Done = true;
        if (OnDone)
            OnDone(*this);
    }

    bool Done = false;
    uint8_t Result = 0;
    std::function<void(TTask&)> OnDone;
    uint8_t Priority = 0;  // 0 highest .. 9 lowest
};
