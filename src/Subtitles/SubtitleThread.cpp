// The pacing thread of transparent subtitles.
#include "Subtitles/SubtitleThread.h"

#include "qlib/Trace.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Interval is at least 1 ms. A zero or negative intervalMs would otherwise give WorkStep a zero
// wait, or -1, which means waiting until woken.
TSubtitleThread::TSubtitleThread(TCaptionDisplay* display, int intervalMs)
    : Interval(std::max(intervalMs, 1)), FDisplay(display)
{
    EnsureRunning();
}

TSubtitleThread::~TSubtitleThread()
{
    StopAndJoin();
}

bool TSubtitleThread::Link(TFilmCaptionList* list, TPositionSource position, bool activate)
{
    // Pausing first lets the step in progress finish and empties the display before the links
    // change.
    SetActive(false);
    {
        std::lock_guard guard(FLinkLock);
        FList = list;
        FPosition = std::move(position);
    }
    // Resumes only when a list was given and the position function is not empty. The return
    // reports whether that succeeded.
    SetActive(activate && list && FPosition);
    return activate ? Active() : true;
}

void TSubtitleThread::SetActive(bool on)
{
    if (on) {
        // Turning on does nothing once the thread has left the created and running states.
        if (State() != tsRunning && State() != tsCreated)
            return;
        FActive = true;
        Wake();
        return;
    }
    FActive = false;
    // Waits for the running step so that the empty caption staged below is not overwritten by that
    // step's own caption.
    WaitIdle(1000);
    if (!FDisplay)
        return;
    {
        std::lock_guard guard(FLinkLock);
        if (FList)
            FList->Lock();
        FDisplay->StageFilmCaption(FList, nullptr, true);
        if (FList)
            FList->Unlock();
    }
    FDisplay->ApplyStaged(nullptr);
}

void TSubtitleThread::Stop()
{
    // Taking FStepGate blocks until the step in progress releases it. After Stop, Terminated()
    // makes any later step return before touching the display or list.
    TQDCThread::Stop();  // first: cancels a step's wait for the main thread
    std::lock_guard gate(FStepGate);
}

void TSubtitleThread::WaitIdle(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool main = IsMainThread();
    while (!Ended() && State() == tsRunning && !Terminated()) {
        // On the main thread the wait is cut into 1 ms slices and messages are pumped between
        // them, because the step may be blocked in RunOnMainThread waiting for this very thread.
        if (FIdleEvent.Wait(main ? 1 : 5))
            return;
        // The step may be waiting for the main thread.
        if (main && ProcessPendingMessages)
            ProcessPendingMessages();
        if (std::chrono::steady_clock::now() >= until)
            return;
    }
}

void TSubtitleThread::WorkStep()
{
    if (!FStarted) {
        FStarted = true;
        setpriority(PRIO_PROCESS, id_t(gettid()), 1);  // a little below normal
    }
    bool linked;
    {
        std::lock_guard guard(FLinkLock);
        linked = FList != nullptr;
    }
    // Inactive or unlinked: waits with no timeout until woken. Otherwise the step repeats every
    // Interval ms.
    int timeout = FActive && linked ? Interval : -1;
    // Set only while the thread waits between steps; WaitIdle watches this.
    FIdleEvent.Set();
    int woken = TEvent::WaitAny({&TerminateEvent, &WakeEvent}, timeout);
    FIdleEvent.Reset();
    // Index 0 is TerminateEvent, the first event in the list.
    if (woken == 0) {
        RequestTermination();
        return;
    }
    Beat();
    std::lock_guard gate(FStepGate);
    if (!FActive || Terminated())
        return;
    UpdateFilmCaption();
    FTickSum += Interval;
    // Example: with Interval 40, FTickSum reaches 240 after six steps, which is at least 223, so
    // OnTick runs every sixth step. The remainder is discarded, not carried over.
    if (FTickSum >= TickInterval) {
        FTickSum = 0;
        if (FActive && OnTick) {
            if (RunOnMainThread)
                RunOnMainThread(OnTick, &TerminateEvent);
            else
                OnTick();
        }
    }
}

void TSubtitleThread::UpdateFilmCaption()
{
    {
        std::lock_guard guard(FLinkLock);
        if (!FList)
            return;
        if (!FDisplay || !FPosition) {
            TraceLine("[TSubtitleThread.UpdateFilmCaption] (FLinkSubtitleForm = nil) or (FLinkFilmCaptionList = nil) or "
                      "(FLinkPlayerFrame = nil)");
            return;
        }
        double position = FPosition();
        FList->Lock();
        // Releases the list lock if the lookup or staging throws, then passes the exception on.
        try {
            TFilmCaptionData* caption = FList->GetCaptionAt(position);
            FDisplay->StageFilmCaption(FList, caption, false);
        } catch (...) {
            FList->Unlock();
            throw;
        }
        FList->Unlock();
    }
    // Applied after both locks are released. TerminateEvent lets Stop cancel a wait for the main
    // thread.
    FDisplay->ApplyStaged(&TerminateEvent);
}
