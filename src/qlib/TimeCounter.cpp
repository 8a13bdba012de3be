// TTimeCounter: the stopwatch of the media frame and the subtitle thread.
#include "qlib/TimeCounter.h"

#include <chrono>
#include <sys/resource.h>

int64_t TTimeCounter::Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TTimeCounter::Start()
{
    Elapsed = 0;
    // Raising priority needs privileges on Linux; without them the stopwatch still works.
    if (RaisePriority)
        setpriority(PRIO_PROCESS, 0, -5);
    StartTime = Now();
}

void TTimeCounter::Stop()
{
    StopTime = Now();
    Elapsed = StopTime - StartTime;
    if (RaisePriority)
        setpriority(PRIO_PROCESS, 0, 0);
}
