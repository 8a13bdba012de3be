// TEventQueue: the graph's events on their way from the streaming threads to the owner's
// thread, where the dispatcher calls the owner's notification once per batch.
#pragma once

#include "Platform/Media/MediaGraph.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The queue outlives the graph while calls posted through the dispatcher are pending.
struct TEventQueue {
    std::mutex Lock;
    std::deque<TGraphEvent> Events;
    std::function<void()> Notify;
    TDispatcher Dispatcher;
    bool Posted = false;
    bool Closed = false;

    static void Deliver(const std::shared_ptr<TEventQueue>& queue)
    {
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> guard(queue->Lock);
            queue->Posted = false;
            if (queue->Closed || queue->Events.empty())
                return;
            notify = queue->Notify;
        }
        if (notify)
            notify();
    }

    static void Push(const std::shared_ptr<TEventQueue>& queue, TGraphEvent event)
    {
        TDispatcher dispatcher;
        {
            std::lock_guard<std::mutex> guard(queue->Lock);
            if (queue->Closed)
                return;
            queue->Events.push_back(std::move(event));
            if (queue->Posted || !queue->Dispatcher)
                return;
            queue->Posted = true;
            dispatcher = queue->Dispatcher;
        }
        dispatcher([queue] { Deliver(queue); });
    }
};
