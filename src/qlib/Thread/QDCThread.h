// TQDCThread: the base of the player's worker threads — terminate and wake events, a
// heartbeat, a state, exception containment and a bounded shutdown (CloseThread).
#pragma once

#include "qlib/Thread/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TQDCThread {
public:
    enum : uint8_t { tsCreated = 1, tsRunning = 2, tsFinished = 3, tsGone = 4 };

    using TNotifyEvent = std::function<void(TQDCThread& sender)>;
    // message, and whether the thread goes on (preset to KeepRunningAfterException).
    using TExceptionEvent = std::function<void(TQDCThread& sender, const std::string& message, bool& continueRunning)>;

    // The thread starts on EnsureRunning (a C++ object can only run its overrides once fully
    // constructed, so every thread is created suspended).
    TQDCThread();
    virtual ~TQDCThread();
    TQDCThread(const TQDCThread&) = delete;
    TQDCThread& operator=(const TQDCThread&) = delete;

    uint8_t State() const;
    uint32_t Heartbeat() const { return HeartbeatCount.load(); }
    void Beat() { HeartbeatCount.fetch_add(1); }

    virtual void Wake(bool yieldAfterwards = false);
    virtual void Stop();  // requests termination and sets the terminate event
    bool EnsureRunning(); // starts the thread unless it already ran; true while running
    bool Terminated() const { return TerminateRequested.load(); }
    bool Ended() const { return ThreadEnded.load(); }
    int ThreadId() const { return Tid.load(); }
    std::string ClassName() const;

    void ReportException(const std::string& message, bool& continueRunning);

    // Stops thread and waits up to timeoutMs (longer while its heartbeat keeps changing).
    // An ended thread is freed; one that does not end is detached — never killed — and frees
    // its object itself once it ends. The variable is cleared either way.
    static void CloseThread(std::unique_ptr<TQDCThread>& thread, int timeoutMs);
    template <typename Derived>
    static void CloseThread(std::unique_ptr<Derived>& thread, int timeoutMs)
    {
        std::unique_ptr<TQDCThread> base(thread.release());
        CloseThread(base, timeoutMs);
    }

    static bool IsMainThread();
    // Lets a GUI program process pending window messages once while CloseThread waits.
    static inline std::function<void()> ProcessPendingMessages;

    bool KeepRunningAfterException = false;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnFinished;
    TExceptionEvent OnException;

protected:
    // One step of the thread's work; called until termination is requested.
    virtual void WorkStep() = 0;
    // Runs on the thread once the loop has ended, also when it never stepped.
    virtual void AfterLoop() {}
    void RequestTermination() { TerminateRequested = true; }
    // Derived destructors call this first: the thread must not run overrides of a class
    // that is being destroyed.
    void StopAndJoin();

    TEvent TerminateEvent{true, false};
    TEvent WakeEvent{false, false};

private:
    void Body();
    void SetState(uint8_t state);

    std::thread Thread;
    std::atomic<uint32_t> HeartbeatCount{0};
    std::atomic<uint8_t> CurrentState{tsCreated};
    std::atomic<bool> TerminateRequested{false};
    std::atomic<bool> ThreadEnded{false};
    std::atomic<int> Tid{0};
    // Set by CloseThread when it gives up and by the thread when it ends: the second frees it.
    std::atomic<bool> Orphaned{false};
};
