// Running a call on the main thread from a worker and waiting for it, the way the worker
// threads hand window work over (a wait a stopping thread can cancel).
#pragma once

#include "Subtitles/SubtitleThread.h"
#include "qlib/Thread/Event.h"

#include <QObject>

#include <functional>

// Runs call in context's thread (directly when that is this one) and waits until it ran or
// cancel is signalled. Nothing runs once context is gone.
void RunOnMainThread(QObject* context, const std::function<void()>& call, TEvent* cancel);

// A TSubtitleThread::RunOnMainThread bound to context.
TSubtitleThread::TMainThreadRunner MainThreadRunner(QObject* context);
