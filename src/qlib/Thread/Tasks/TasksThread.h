// TTasksThread: a worker that runs TTask objects from a ten-level priority queue one after
// another, polling once a second when idle.
#pragma once

#include "qlib/Thread/QDCThread.h"
#include "qlib/Thread/Tasks/PriorityTSList.h"
#include "qlib/Thread/Tasks/Task.h"

#include <atomic>
#include <memory>

class TTasksThread : public TQDCThread {
public:
    static constexpr size_t PriorityLevels = 10;

    // processTasks false: the thread only wakes and beats. Call EnsureRunning to start it.
    explicit TTasksThread(bool processTasks = true);
    ~TTasksThread() override;

    // Queues task at its Priority; the thread owns it from now on (also when refused, it is
    // freed then). 3 when CancelAllTask is pending. Wake the thread to start it at once.
    int AddTask(std::unique_ptr<TTask> task, int timeoutMs);
    // Unlinks a queued task; on success the caller owns it again.
    int RemoveTask(TTask* task);
    // Empties the queue; with runRemaining every task is executed once more; each gets
    // Done (firing OnDone) and is freed.
    void ClearAll(bool runRemaining);

    // Set from any thread: the worker drops every queued task at its next step.
    std::atomic<bool> CancelAllTask{false};
    const bool ProcessTasks;
    std::function<void(TTasksThread&)> OnQueueEmpty;

protected:
    void WorkStep() override;
    void AfterLoop() override { ClearAll(true); }
    virtual uint8_t RunTask(TTask& task) { return task.Execute(); }

private:
    void Finish(TTask* task, uint8_t code);
    void RunQueue();

    TPriorityTSList<TTask> Queue{PriorityLevels};
    int WaitMs = 1000;
};
