// TTasksThread: a worker that runs queued tasks by priority.
#include "qlib/Thread/Tasks/TasksThread.h"

#include "qlib/Trace.h"

#include <algorithm>

TTasksThread::TTasksThread(bool processTasks) : ProcessTasks(processTasks)
{
}

TTasksThread::~TTasksThread()
{
    // Joins before the queue is touched, so that no WorkStep or AfterLoop of the thread runs while
    // the queue is being emptied and its tasks freed.
    StopAndJoin();
    // A loop that ran cleared the queue; one that never ran leaves its tasks to free here.
    ClearAll(false);
}

int TTasksThread::AddTask(std::unique_ptr<TTask> task, int timeoutMs)
{
    // The value 3 matches the queue's lrCancelled, so callers see one code for "cancelled".
    if (CancelAllTask)
        return 3;
    // Clamps the priority to 0..9, so that a task asking for priority 42 is queued, and later
    // removed, at level 9.
    task->Priority = std::min<uint8_t>(task->Priority, PriorityLevels - 1);
    // The terminate event cancels the wait for the queue's lock; on timeout (1) or cancel (3) the
    // unique_ptr still owns the task and frees it on return.
    int result = Queue.Add(task.get(), &TerminateEvent, task->Priority, timeoutMs);
    if (result == 0)
        (void)task.release();
    return result;
}

int TTasksThread::RemoveTask(TTask* task)
{
    return Queue.Remove(task, nullptr, task->Priority, -1);
}

void TTasksThread::Finish(TTask* task, uint8_t code)
{
    // Unlinks the task before SetDone and delete, so the queue never holds a freed pointer while
    // OnDone runs.
    Queue.Remove(task, nullptr, task->Priority, -1);
    task->Result = code;
    task->SetDone();
    delete task;
}

void TTasksThread::WorkStep()
{
    // Index 0 means termination was asked for; a wake-up or a timeout of WaitMs (negative) both
    // count as a step, so an idle thread still beats and polls its queue.
    int signalled = TEvent::WaitAny({&TerminateEvent, &WakeEvent}, WaitMs);
    if (signalled == 0) {
        RequestTermination();
    } else {
        Beat();
        if (ProcessTasks)
            RunQueue();
    }
}

void TTasksThread::RunQueue()
{
    TTask* task = Queue.First(&TerminateEvent, -1);
    TTask* running = nullptr;
    try {
        while (task && !Terminated()) {
            running = task;
            uint8_t code = RunTask(*task);
            running = nullptr;
            if (code == TTask::tcYield) {
                // Only tasks at the same or a higher priority may take over; the yielding task
                // stays at the head of its level, so First finds it again.
                task = Queue.Other(task, task->Priority, 100, &TerminateEvent);
                if (!task)
                    WaitMs = 10;  // the yielding task waits alone: come back to it soon
            } else if (code == TTask::tcWait) {
                task = nullptr;
            } else {
                // Finished or failed; any finish ends the fast polling of a yielding task.
                WaitMs = 1000;
                Finish(task, code);
                task = Queue.First(&TerminateEvent, -1);
            }
            if (code != TTask::tcWait && !task) {
                if (OnQueueEmpty)
                    OnQueueEmpty(*this);
            } else if (CancelAllTask) {
                task = nullptr;
                ClearAll(false);
                CancelAllTask = false;
                if (OnQueueEmpty)
                    OnQueueEmpty(*this);
            }
        }
    } catch (const std::exception& error) {
        TraceFormat("[%s.Execute] Thread %d Exception: %s", ClassName().c_str(), ThreadId(), error.what());
        // The failing task is freed without SetDone, so its OnDone does not fire.
        if (running) {
            Queue.Remove(running, nullptr, running->Priority, -1);
            delete running;
        }
        bool continueRunning = KeepRunningAfterException;
        ReportException(error.what(), continueRunning);
        if (Queue.IsEmpty() && OnQueueEmpty)
            OnQueueEmpty(*this);
        if (!continueRunning)
            RequestTermination();
    }
}

void TTasksThread::ClearAll(bool runRemaining)
{
    std::vector<TTask*> all = Queue.GetAll();
    // GetAll returns level 0 first, so the reverse walk handles the lowest priority first and,
    // within a level, the newest task first. Each Beat lets CloseThread see progress during a long
    // clear.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Beat();
        TTask* task = *it;
        if (!task) {
            TraceLine("[TasksThread.ClearAll] missing task");
            continue;
        }
        if (runRemaining) {
            try {
                task->Result = task->Execute();
            } catch (const std::exception& error) {
                bool continueRunning = true;
                ReportException(std::string("[TasksThread.ClearAll] Error: cannot proceed msg: ") + error.what(),
                                continueRunning);
            }
        }
        task->SetDone();
        delete task;
    }
}
