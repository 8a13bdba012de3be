// Running a call on the main thread from a worker and waiting for it.
#include "Subtitles/Window/MainThreadCall.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <memory>

void RunOnMainThread(QObject* context, const std::function<void()>& call, TEvent* cancel)
{
    if (!context)
        return;
    // On context's own thread the call runs inline, since queuing it and then waiting would block
    // the very event loop that has to run it.
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    // Shared ownership keeps the event alive for the queued lambda even when the wait below ends
    // first through cancel.
    auto done = std::make_shared<TEvent>(true, false);
    QMetaObject::invokeMethod(
        context,
        [call, done] {
            call();
            done->Set();
        },
        Qt::QueuedConnection);
    TEvent::WaitAny({done.get(), cancel}, -1);
}

TSubtitleThread::TMainThreadRunner MainThreadRunner(QObject* context)
{
    // QPointer turns null once context is destroyed, so later calls pass nullptr and return
    // without running anything.
    QPointer<QObject> guarded(context);
    return [guarded](const std::function<void()>& call, TEvent* cancel) { RunOnMainThread(guarded.data(), call, cancel); };
}
