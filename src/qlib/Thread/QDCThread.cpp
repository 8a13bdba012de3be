// TQDCThread: the base of the player's worker threads.
#include "qlib/Thread/QDCThread.h"

#include "qlib/Trace.h"

#include <chrono>
#include <cxxabi.h>
#include <typeinfo>
#include <unistd.h>

namespace {

const std::thread::id MainThreadId = std::this_thread::get_id();

uint32_t TickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

TQDCThread::TQDCThread() = default;

TQDCThread::~TQDCThread()
{
    StopAndJoin();
    CurrentState = tsGone;
}

void TQDCThread::StopAndJoin()
{
    if (!Thread.joinable())
        return;
    if (!Ended())
        TraceFormat("[TQDCThread.Destroy] Thread %d is still running", ThreadId());
    Stop();
    Thread.join();
}

uint8_t TQDCThread::State() const
{
    uint8_t state = CurrentState.load();
    if (state == tsFinished && Ended())
        return tsGone;
    return state;
}

void TQDCThread::Wake(bool yieldAfterwards)
{
    WakeEvent.Set();
    if (yieldAfterwards)
        std::this_thread::yield();
}

void TQDCThread::Stop()
{
    TerminateRequested = true;
    TerminateEvent.Set();
}

bool TQDCThread::EnsureRunning()
{
    uint8_t state = State();
    if (state == tsFinished || state == tsGone)
        return false;
    if (!Thread.joinable())
        Thread = std::thread(&TQDCThread::Body, this);
    return true;
}

std::string TQDCThread::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : mangled;
}

void TQDCThread::ReportException(const std::string& message, bool& continueRunning)
{
    if (OnException)
        OnException(*this, message, continueRunning);
}

void TQDCThread::SetState(uint8_t state)
{
    if (CurrentState.exchange(state) == state)
        return;
    if (OnStateChange)
        OnStateChange(*this);
    if (state == tsFinished && OnFinished)
        OnFinished(*this);
}

void TQDCThread::Body()
{
    Tid = int(gettid());
    SetState(tsRunning);
    while (!Terminated()) {
        try {
            WorkStep();
        } catch (const std::exception& error) {
            TraceFormat("[%s.Execute] Thread %d Exception: %s", ClassName().c_str(), ThreadId(), error.what());
            bool continueRunning = KeepRunningAfterException;
            ReportException(error.what(), continueRunning);
            if (!continueRunning)
                RequestTermination();
        }
    }
    try {
        AfterLoop();
    } catch (const std::exception& error) {
        TraceFormat("[%s.Execute] Thread %d Exception: %s", ClassName().c_str(), ThreadId(), error.what());
    }
    SetState(tsFinished);
    ThreadEnded = true;
    // Given up by CloseThread: nobody else frees this object. Nothing may touch it after this.
    if (Orphaned.exchange(true))
        delete this;
}

void TQDCThread::CloseThread(std::unique_ptr<TQDCThread>& thread, int timeoutMs)
{
    if (!thread)
        return;
    uint32_t start = TickCount();
    thread->EnsureRunning();
    thread->Stop();
    std::this_thread::yield();
    // Each round polls every millisecond until the thread ended or the timeout passed; a
    // thread whose heartbeat moved during a round gets another round of at least 100 ms, so
    // that a busy machine does not make a working thread look stuck.
    auto pollRound = [&] {
        uint32_t roundStart = TickCount();
        do
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!thread->Ended() && (TickCount() - start < uint32_t(timeoutMs) || TickCount() - roundStart < 100));
    };
    uint32_t beat;
    do {
        beat = thread->Heartbeat();
        pollRound();
    } while (!thread->Ended() && beat != thread->Heartbeat());
    if (!thread->Ended() && ProcessPendingMessages) {
        ProcessPendingMessages();
        pollRound();
    }
    // A thread that never started has nothing to wait for.
    if (thread->Ended() || !thread->Thread.joinable()) {
        thread.reset();
        return;
    }
    TraceFormat("Closing Thread %d %s TIMEOUT: %d/%d", thread->ThreadId(), thread->ClassName().c_str(), timeoutMs,
                int(TickCount() - start));
    // A thread cannot be killed safely: detach it and leave its object to it.
    thread->Thread.detach();
    TQDCThread* orphan = thread.release();
    if (orphan->Orphaned.exchange(true))  // it ended meanwhile
        delete orphan;
}

bool TQDCThread::IsMainThread()
{
    return std::this_thread::get_id() == MainThreadId;
}
