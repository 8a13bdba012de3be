// TDispatcher hands a call to the main thread; TCallLoop is the plain loop that runs such
// calls in programs and tests without a toolkit event loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Runs call on the main thread later (the programs post it to the toolkit's event loop).
using TDispatcher = std::function<void(std::function<void()>)>;

class TCallLoop {
public:
    // The dispatcher to hand to an engine; calls queue here until RunFor runs them.
    TDispatcher Dispatcher()
    {
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> guard(Lock);
            Calls.push_back(std::move(call));
            Wake.notify_one();
        };
    }

    // Runs the calls that arrive within timeoutMs.
    void RunFor(int timeoutMs) { RunUntil([] { return false; }, timeoutMs); }

    // Runs calls until done() holds (checked after each call) or timeoutMs pass; done()'s answer.
    template <class Done>
    bool RunUntil(Done done, int timeoutMs)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> guard(Lock);
        while (!done()) {
            if (!Wake.wait_until(guard, until, [this] { return !Calls.empty(); }))
                return done();
            auto call = std::move(Calls.front());
            Calls.pop_front();
            guard.unlock();
            call();
            guard.lock();
        }
        return true;
    }

private:
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Calls;
};
