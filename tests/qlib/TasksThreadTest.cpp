/*
 * Tests TTasksThread, which runs queued TTask objects by priority, together with the shutdown of
 * its base TQDCThread and the TPriorityTSList that holds the queue. Each test adds tasks, starts
 * the worker with EnsureRunning, wakes it, and then uses WaitFor to wait for effects, because the
 * work happens on another thread. The code a task's Execute returns decides what happens next:
 * tcDone ends it and calls OnDone, tcYield asks for a quick rerun, and tcWait parks it until the
 * next Wake. CloseThread stops the worker and nulls the owning pointer, and it keeps waiting while
 * the thread keeps beating.
 */
#include "qlib/Thread/Tasks/ExecuteFileTask.h"
#include "qlib/Thread/Tasks/TasksThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A task that returns the codes it is given, one per run, then 2; records every run.
struct TScriptedTask : TTask {
    // Runs and Freed are optional counters owned by the test. The destructor sets Freed so a test
    // can see that the worker deleted the task.
    TScriptedTask(std::vector<uint8_t> codes, std::atomic<int>* runs = nullptr, bool* freed = nullptr)
        : Codes(std::move(codes)), Runs(runs), Freed(freed) {}
    ~TScriptedTask() override { if (Freed) *Freed = true; }
    uint8_t Execute() override
    {
        if (Runs)
            ++*Runs;
        // After the scripted codes are used up, every further run returns tcDone.
        return Next < Codes.size() ? Codes[Next++] : uint8_t(tcDone);
    }
    std::vector<uint8_t> Codes;
    size_t Next = 0;
    std::atomic<int>* Runs;
    bool* Freed;
};

struct TWaitingTask : TTask {
    // Wraps a lambda so a test can block, throw or record something inside Execute.
    explicit TWaitingTask(std::function<uint8_t()> body) : Body(std::move(body)) {}
    uint8_t Execute() override { return Body(); }
    std::function<uint8_t()> Body;
};

template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 3000ms)
{
    // Polls every millisecond until the predicate holds. It returns false if the limit passes
    // first, so callers can assert on the result instead of hanging.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

TEST(TasksThread, RunsByPriorityAndReportsDone)
{
    auto worker = std::make_unique<TTasksThread>();
    std::mutex lock;
    std::vector<int> order;
    // The tasks are queued before the thread starts, so all four are waiting at once. AddTask
    // returns 0 when it accepts a task.
    for (int priority : {5, 0, 9, 0}) {
        auto task = std::make_unique<TWaitingTask>([&, priority] {
            std::lock_guard guard(lock);
            order.push_back(priority);
            return TTask::tcDone;
        });
        task->Priority = uint8_t(priority);
        task->OnDone = [](TTask& done) { EXPECT_EQ(done.Result, TTask::tcDone); };
        ASSERT_EQ(worker->AddTask(std::move(task), 100), 0);
    }
    worker->EnsureRunning();
    worker->Wake();
    ASSERT_TRUE(WaitFor([&] { std::lock_guard guard(lock); return order.size() == 4; }));
    // Lower Priority values run first, and both tasks with priority 0 run.
    EXPECT_EQ(order, (std::vector<int>{0, 0, 5, 9}));
    // CloseThread takes the owning pointer and leaves it null.
    TQDCThread::CloseThread(worker, 2000);
    EXPECT_EQ(worker, nullptr);
}

TEST(TasksThread, YieldingTaskAloneIsRerunQuickly)
{
    auto worker = std::make_unique<TTasksThread>();
    std::atomic<int> runs = 0;
    worker->AddTask(std::make_unique<TScriptedTask>(std::vector<uint8_t>(1000, TTask::tcYield), &runs), 100);
    worker->EnsureRunning();
    worker->Wake();
    // A one-second poll would give a single run; the 10 ms poll gives many.
    EXPECT_TRUE(WaitFor([&] { return runs >= 5; }, 900ms));
    TQDCThread::CloseThread(worker, 2000);
}

TEST(TasksThread, WaitingTaskRunsAgainOnlyAfterWake)
{
    auto worker = std::make_unique<TTasksThread>();
    std::atomic<int> runs = 0;
    worker->AddTask(std::make_unique<TScriptedTask>(std::vector<uint8_t>{TTask::tcWait, TTask::tcWait}, &runs), 100);
    worker->EnsureRunning();
    worker->Wake();
    // tcWait parks the task: 200 ms pass with no second run, which comes only after the next Wake.
    ASSERT_TRUE(WaitFor([&] { return runs == 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(runs, 1);
    worker->Wake();
    EXPECT_TRUE(WaitFor([&] { return runs == 2; }));
    TQDCThread::CloseThread(worker, 2000);
}

TEST(TasksThread, CancelAllRefusesAndDropsTasks)
{
    TTasksThread worker;
    // With CancelAllTask set, AddTask refuses with 3 and destroys the task at once, as freed
    // shows.
    worker.CancelAllTask = true;
    bool freed = false;
    EXPECT_EQ(worker.AddTask(std::make_unique<TScriptedTask>(std::vector<uint8_t>{}, nullptr, &freed), 100), 3);
    EXPECT_TRUE(freed);
}

TEST(TasksThread, QueuedTasksRunOnceMoreAtStop)
{
    // Wake is never called, yet CloseThread runs each of the three queued tasks once and calls its
    // OnDone.
    auto worker = std::make_unique<TTasksThread>(false);  // takes no tasks while running
    std::atomic<int> runs = 0, done = 0;
    for (int i = 0; i < 3; ++i) {
        auto task = std::make_unique<TScriptedTask>(std::vector<uint8_t>{}, &runs);
        task->OnDone = [&](TTask&) { ++done; };
        worker->AddTask(std::move(task), 100);
    }
    worker->EnsureRunning();
    TQDCThread::CloseThread(worker, 2000);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(done, 3);
}

TEST(TasksThread, ExceptionStopsThreadUnlessAllowed)
{
    // The same throwing task runs once under each setting, and OnException must report its message
    // both times.
    for (bool keepRunning : {false, true}) {
        auto worker = std::make_unique<TTasksThread>();
        worker->KeepRunningAfterException = keepRunning;
        std::atomic<int> reported = 0;
        worker->OnException = [&](TQDCThread&, const std::string& message, bool&) {
            EXPECT_EQ(message, "boom");
            ++reported;
        };
        worker->AddTask(std::make_unique<TWaitingTask>([]() -> uint8_t { throw std::runtime_error("boom"); }), 100);
        worker->EnsureRunning();
        worker->Wake();
        ASSERT_TRUE(WaitFor([&] { return reported == 1; }));
        // A short pause gives a stopping thread time to reach tsFinished before its state is read.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(worker->State() >= TQDCThread::tsFinished, !keepRunning) << keepRunning;
        TQDCThread::CloseThread(worker, 2000);
    }
}

TEST(QDCThread, CloseWaitsWhileHeartbeatChanges)
{
    auto worker = std::make_unique<TTasksThread>();
    TTasksThread* raw = worker.get();
    auto started = std::chrono::steady_clock::now();
    std::atomic<bool> running = false;
    // Busy for 600 ms but beating: the 200 ms close timeout is extended.
    worker->AddTask(std::make_unique<TWaitingTask>([&] {
        running = true;
        for (auto end = std::chrono::steady_clock::now() + 600ms; std::chrono::steady_clock::now() < end;) {
            raw->Beat();
            std::this_thread::yield();
        }
        return TTask::tcDone;
    }), 100);
    worker->EnsureRunning();
    worker->Wake();
    // The close starts only once the task is inside its loop, so the timeout is measured against a
    // busy thread.
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    TQDCThread::CloseThread(worker, 200);
    EXPECT_EQ(worker, nullptr);
    // At least 550 ms elapsed shows that CloseThread waited for the 600 ms task instead of giving
    // up at 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 550ms);
}

TEST(QDCThread, StuckThreadIsDetachedAndFreesItselfOnceDone)
{
    // Tells when the thread's object is freed.
    struct TWatchedThread : TTasksThread {
        // The destructor reports when the detached thread finally deletes its own object.
        std::atomic<bool>* Freed = nullptr;
        ~TWatchedThread() override { *Freed = true; }
    };
    std::atomic<bool> release = false, running = false, freed = false;
    auto worker = std::make_unique<TWatchedThread>();
    worker->Freed = &freed;
    TTasksThread* raw = worker.get();
    worker->AddTask(std::make_unique<TWaitingTask>([&] {
        running = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        return TTask::tcDone;
    }), 100);
    worker->EnsureRunning();
    worker->Wake();
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    // The task ignores the close and never beats, so after 50 ms the thread is detached: the
    // pointer is nulled, but the object stays alive.
    TQDCThread::CloseThread(worker, 50);
    EXPECT_EQ(worker, nullptr);
    EXPECT_FALSE(raw->Ended());  // detached and still alive
    EXPECT_FALSE(freed);
    // Once the task is released, the detached thread ends and frees itself, and the destructor
    // sets freed.
    release = true;
    EXPECT_TRUE(WaitFor([&] { return freed.load(); }));
}

TEST(PriorityTSList, GetAllGivesUpUnderContention)
{
    TPriorityTSList<int> list(10);
    int a = 1, b = 2;
    list.Add(&a, nullptr, 3, 100);
    list.Add(&b, nullptr, 0, 100);
    // The main thread holds the list lock, so GetAll called from another thread returns an empty
    // vector instead of waiting.
    ASSERT_TRUE(list.Lock(100));
    std::vector<int*> during;
    std::thread([&] { during = list.GetAll(); }).join();
    EXPECT_TRUE(during.empty());
    TEvent cancel(true, true);
    // An Add whose cancel event is already signaled returns 3.
    EXPECT_EQ(list.Add(&a, &cancel, 0, 100), 3);
    EXPECT_EQ(list.Add(&a, nullptr, 0, 10), 1);
    list.Unlock();
    EXPECT_EQ(list.Other(&b, 9, 100, nullptr), &a);
    EXPECT_EQ(list.Remove(&a, nullptr, 5, 100), 4);
    // GetAll returns the remaining items and empties the list. b, added with priority 0, comes
    // ahead of a.
    EXPECT_EQ(list.GetAll(), (std::vector<int*>{&b, &a}));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ExecuteFileTask, ReportsFailureToStart)
{
    // A program that cannot be started still ends the task with tcDone, so only Failed tells the
    // two cases apart.
    TExecuteFileTask good("true", {}), missing("/no/such/program", {});
    EXPECT_EQ(good.Execute(), TTask::tcDone);
    EXPECT_FALSE(good.Failed);
    EXPECT_EQ(missing.Execute(), TTask::tcDone);
    EXPECT_TRUE(missing.Failed);
}
