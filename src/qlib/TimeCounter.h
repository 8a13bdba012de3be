// TTimeCounter: the stopwatch of the media frame and the subtitle thread, in milliseconds.
#pragma once

#include <cstdint>

class TTimeCounter {
public:
    // Milliseconds of a monotonic high-resolution clock.
    static int64_t Now();

    // Clears Elapsed, raises the process priority when RaisePriority, notes the start.
    void Start();
    // Elapsed = Now() - StartTime; returns the priority to normal when RaisePriority.
    void Stop();

    int64_t StartTime = 0;
    int64_t StopTime = 0;
    int64_t Elapsed = 0;
    bool RaisePriority = false;
};
