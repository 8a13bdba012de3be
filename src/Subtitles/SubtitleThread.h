// The pacing thread of transparent subtitles: every few tens of milliseconds it asks the
// caption list which caption is due at the player's position and hands it to the display.
#pragma once

#include "Subtitles/TextCaptionList.h"
#include "qlib/Thread/Event.h"
#include "qlib/Thread/QDCThread.h"

#include <atomic>
#include <functional>
#include <mutex>

// Where captions are shown (the subtitle window). A change comes in two calls: Stage under
// the list lock, which may touch the caption, then Apply with no lock held, which does the
// window work (on the main thread, waiting for it unless cancel is signalled first).
class TCaptionDisplay {
public:
    virtual ~TCaptionDisplay() = default;
    // caption nullptr: nothing due. list: the caption's list (nullptr when none is linked).
    virtual void StageFilmCaption(const TFilmCaptionList* list, TFilmCaptionData* caption, bool clearOnScreen) = 0;
    virtual void ApplyStaged(TEvent* cancel) = 0;
};

class TSubtitleThread final : public TQDCThread {
public:
    // The player frame's file position in seconds.
    using TPositionSource = std::function<double()>;
    // Runs a call on the main thread and waits for it, unless cancel is signalled first.
    using TMainThreadRunner = std::function<void(const std::function<void()>& call, TEvent* cancel)>;

    static constexpr int TickInterval = 223;  // ms between two OnTick calls

    // Starts at once, inactive; display must outlive the thread.
    TSubtitleThread(TCaptionDisplay* display, int intervalMs);
    ~TSubtitleThread() override;

    // Main thread only: pauses, links list and position source, resumes when activate and
    // both are present. Returns Active when activate, else true.
    bool Link(TFilmCaptionList* list, TPositionSource position, bool activate);
    // Off: waits up to a second for the current step, then empties the display.
    void SetActive(bool on);
    bool Active() const { return FActive.load(); }
    // Waits up to ms for the thread to wait for its next step.
    void WaitIdle(int ms);
    // Whoever stops the thread is about to free the display and the list: this also waits for
    // the step in progress (its waits for the main thread give up), and no later step runs.
    // Not while holding the list lock.
    void Stop() override;
    const int Interval;

    // Every 223 ms while active, on the main thread through RunOnMainThread (called directly
    // when that is unset).
    std::function<void()> OnTick;
    TMainThreadRunner RunOnMainThread;

protected:
    void WorkStep() override;

private:
    void UpdateFilmCaption();

    TCaptionDisplay* const FDisplay;
    std::mutex FStepGate;  // held through every step
    std::mutex FLinkLock;  // guards the links; held while a step uses them
    TFilmCaptionList* FList = nullptr;
    TPositionSource FPosition;
    std::atomic<bool> FActive{false};
    TEvent FIdleEvent{true, false};
    int FTickSum = 0;
    bool FStarted = false;
};
