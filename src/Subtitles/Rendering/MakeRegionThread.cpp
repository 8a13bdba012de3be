// The region thread: captions drawn ahead of the play position, freed far behind it.
#include "Subtitles/Rendering/MakeRegionThread.h"

#include "Subtitles/Rendering/CaptionRegion.h"
#include "qlib/Thread/Event.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

bool NeedsRebuild(const TFilmCaptionData& caption)
{
    // PrepareBitmap and Restart set NeedsRebuild under the caption's lock, so it is read under
    // that lock too.
    std::lock_guard guard(caption.CaptionLock());
    return caption.NeedsRebuild;
}

} // namespace

TMakeRegionThread::TMakeRegionThread(TFilmCaptionList& list, const TCaptionFont& font, int waitMs)
    : FList(list), FFont(font), FWait(waitMs)
{
    // The thread runs from construction, and its first WorkStep sets it up.
    EnsureRunning();
}

TMakeRegionThread::~TMakeRegionThread()
{
    StopAndJoin();
}

void TMakeRegionThread::Restart(int index, bool rebuildAll, int keep)
{
    if (rebuildAll) {
        // Every caption except keep loses its ready state and is drawn again; keep holds on to its
        // drawing.
        FList.Lock();
        for (int i = 0; TFilmCaptionData* caption = FList.Get(i); ++i) {
            if (i == keep)
                continue;
            std::lock_guard guard(caption->CaptionLock());
            caption->NeedsRebuild = true;
            caption->ClearState(csRegionReady | csOnScreen);
        }
        FList.Unlock();
    }
    // A negative index means 0, and WorkCurrent takes up the request on its next step.
    FRequestedIndex = std::max(index, 0);
    Wake();
}

void TMakeRegionThread::WakeAt(int index)
{
    FRequestedIndex = std::max(index, 0);
    Wake();
}

void TMakeRegionThread::SetFont(const TCaptionFont& font)
{
    std::lock_guard guard(FFontLock);
    FFont = font;
}

void TMakeRegionThread::Stop()
{
    TQDCThread::Stop();  // first: a step waiting for the list lock gives up
    // Taking the gate and releasing it at once waits for the step in progress, because WorkStep
    // holds the gate while it uses the list.
    std::lock_guard gate(FStepGate);
}

bool TMakeRegionThread::LockList()
{
    // Never block on the list: whoever stops this thread may hold the lock while waiting.
    while (!FList.TryLock()) {
        if (Terminated())
            return false;
        usleep(1000);
    }
    return true;
}

void TMakeRegionThread::SetBusy(bool busy)
{
    // The callback runs only when the busy state actually flips.
    if (FBusy.exchange(busy) == busy)
        return;
    if (FList.OnRegionBusyChanged)
        FList.OnRegionBusyChanged(FList, busy);
}

int TMakeRegionThread::WorkCurrent(bool& taller)
{
    int count = FList.Count();
    if (count == 0)
        return -1;
    // exchange consumes the request, so each request is acted on once. An index past the end
    // starts over at 0.
    int requested = FRequestedIndex.exchange(-1);
    if (requested >= 0) {
        FCurrentIndex = requested < count ? requested : 0;
        FBudget = RoundBudget;
        // Captions that are ready cost a budget step each, and are no longer queued.
        while (FBudget > 0) {
            TFilmCaptionData* caption = FList.Get(FCurrentIndex);
            if (!(caption->State() & csRegionReady) || NeedsRebuild(*caption))
                break;
            caption->ClearState(csQueued);
            --FBudget;
            FCurrentIndex = FCurrentIndex + 1 < count ? FCurrentIndex + 1 : 0;
        }
    }
    // Keeps an index from an earlier step inside the list.
    if (FCurrentIndex >= count)
        FCurrentIndex = 0;
    int index = FCurrentIndex;
    TFilmCaptionData* caption = FBudget > 0 ? FList.Get(index) : nullptr;
    if (!caption)
        return -1;
    uint32_t state = caption->State();
    bool needsRebuild = NeedsRebuild(*caption);
    // A caption that is ready, current and not queued leaves nothing to do.
    if ((state & csRegionReady) && !needsRebuild && !(state & csQueued))
        return -1;

    caption->SetState(csInWork);
    if (needsRebuild || !(state & csRegionReady)) {
        TCaptionFont font;
        {
            // The font is copied under FFontLock, so a SetFont call during the drawing does not
            // change it.
            std::lock_guard guard(FFontLock);
            font = FFont;
        }
        PrepareBitmap(*caption, true, &font);
        int height = CaptionBitmapHeight(*caption);
        int tallest = FList.MaxBitmapHeight.load();
        // Raises MaxBitmapHeight to height unless another thread has raised it at least as high; a
        // failed exchange reloads tallest. taller is true only when this thread's raise succeeded.
        while (height > tallest && !FList.MaxBitmapHeight.compare_exchange_weak(tallest, height))
            ;
        taller = height > tallest;
    }
    if (FBudget > 0)
        EnsureRegion(*caption);
    // Everything from 30 behind back gives up its drawing, not only the caption exactly 30
    // behind: after a seek the thread skips ahead and would never pass those again.
    for (int behind = index - ReleaseBehind; behind >= 0; --behind) {
        TFilmCaptionData* old = FList.Get(behind);
        ReleaseRegions(*old, true);
        old->ClearState(csOnScreen);
    }
    return index;
}

void TMakeRegionThread::WorkStep()
{
    // The first step lowers this thread's priority, checks that the list can be locked and is not
    // empty, and starts a round.
    if (!FStarted) {
        FStarted = true;
        setpriority(PRIO_PROCESS, id_t(gettid()), Niceness.load());  // this thread only
        std::lock_guard gate(FStepGate);
        if (Terminated() || !LockList())
            return RequestTermination();
        bool empty = FList.Count() == 0;
        FList.Unlock();
        if (empty)
            return RequestTermination();
        SetBusy(true);
        FBudget = RoundBudget;
    }
    // When not busy, the thread waits until it is woken. When busy, it waits FWait between
    // captions, and not at all after a round that found nothing.
    int timeout = FBusy ? (FIdleRound ? 0 : FWait) : -1;
    // Index 0 is TerminateEvent.
    if (TEvent::WaitAny({&TerminateEvent, &WakeEvent}, timeout) == 0) {
        RequestTermination();
        return;
    }
    Beat();
    std::lock_guard gate(FStepGate);
    if (Terminated())
        return;
    SetBusy(true);
    // This gives up only when termination was requested while waiting for the lock.
    if (!LockList())
        return;
    bool taller = false;
    int finished;
    bool idle;
    try {
        int count = FList.Count();
        finished = WorkCurrent(taller);
        FIdleRound = finished < 0;
        if (count > 0) {
            // Each step moves on by one caption and spends one budget step, whether or not
            // WorkCurrent did any work.
            FCurrentIndex = FCurrentIndex + 1 < count ? FCurrentIndex + 1 : 0;
            FBudget = std::max(FBudget - 1, 0);
            if (FBudget == 0 || FRequestedIndex >= 0) {
                // Let the lookup queue these again.
                int index = FCurrentIndex;
                // For count 100 and current index 20, this clears captions 19 down to 5.
                for (int i = 0; i < RoundBudget && i < count; ++i) {
                    index = index > 0 ? index - 1 : count - 1;
                    FList.Get(index)->ClearState(csInWork | csQueued);
                }
            }
        } else {
            FBudget = 0;
        }
        // The thread is idle once the round's budget is spent and no new index has been asked for.
        idle = FBudget == 0 && FRequestedIndex < 0;
    } catch (...) {
        // The list is freed before the error leaves the step; otherwise every later LockList would
        // spin until termination.
        FList.Unlock();
        throw;
    }
    FList.Unlock();
    // These callbacks run with the list unlocked.
    if (taller && FList.OnTallerBitmap)
        FList.OnTallerBitmap(FList);
    if (finished >= 0 && FList.OnRegionFinished)
        FList.OnRegionFinished(FList, finished);
    if (idle)
        SetBusy(false);
}

TRegionWorker::TRegionWorker(TFilmCaptionList& list, const TCaptionFont& font, int waitMs)
    : FThread(std::make_unique<TMakeRegionThread>(list, font, waitMs))
{
}

TRegionWorker::~TRegionWorker()
{
    // Waits up to 500 ms for the thread to end.
    TQDCThread::CloseThread(FThread, 500);
}
