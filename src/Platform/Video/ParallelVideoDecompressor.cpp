// Decoding one video stream on several threads, a group of pictures at a time.
#include "Platform/Video/ParallelVideoDecompressor.h"

#include <algorithm>

namespace {

// What one thread may have queued: about a group of pictures of a DVD-sized film, so that the
// next group can go to another thread while this one decodes.
constexpr size_t QueueLimitBytes = 32 << 20;

} // namespace

// Opens one decoder first and asks it whether key frames start afresh; if they do not, the stream
// stays on a single thread. Asking for 0 threads gives one per core, and at least one even when
// hardware_concurrency reports 0.
std::unique_ptr<TParallelVideoDecompressor> TParallelVideoDecompressor::Open(std::span<const uint8_t> bitmapInfo,
                                                                             std::string& error, unsigned threads)
{
    std::unique_ptr<TParallelVideoDecompressor> pool(new TParallelVideoDecompressor);
    auto first = TVideoDecompressor::Open(bitmapInfo, error);
    if (!first)
        return nullptr;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // A codec whose later frames can refer back across a key frame has to be decoded as one
    // unbroken stream by one decoder, so the thread count drops to one.
    if (!first->KeyFramesStartAfresh())
        threads = 1;
    pool->Workers.push_back(std::make_unique<TWorker>());
    pool->Workers[0]->Decoder = std::move(first);
    // If opening an extra decoder fails, no further workers are added; the pool keeps the ones it
    // already has, and always has at least the first.
    for (unsigned i = 1; i < threads; ++i) {
        auto decoder = TVideoDecompressor::Open(bitmapInfo, error);
        if (!decoder)
            break;
        pool->Workers.push_back(std::make_unique<TWorker>());
        pool->Workers.back()->Decoder = std::move(decoder);
    }
    // Errors from extra decoders that failed to open are dropped, because the pool can already run
    // on the workers it has.
    error.clear();
    for (auto& worker : pool->Workers)
        worker->Thread = std::thread([raw = pool.get(), w = worker.get()] { raw->Work(*w); });
    // Frames queued before the first key frame go to the first worker.
    pool->Current = pool->Workers[0].get();
    return pool;
}

TParallelVideoDecompressor::~TParallelVideoDecompressor()
{
    // Frames still queued are discarded, so destruction does not wait for them to be decoded.
    Stop(true);
}

// The flags are set under Lock so a worker waiting on Wake sees them when it wakes. Room is
// notified too, so a caller blocked on a full queue in Decompress also wakes.
void TParallelVideoDecompressor::Stop(bool discardQueued)
{
    {
        std::lock_guard guard(Lock);
        Ending = true;
        Discarding = discardQueued;
    }
    Room.notify_all();
    for (auto& worker : Workers) {
        worker->Wake.notify_all();
        if (worker->Thread.joinable())
            worker->Thread.join();
    }
}

void TParallelVideoDecompressor::Work(TWorker& worker)
{
    std::vector<TFailure> found;
    for (;;) {
        TJob job;
        {
            std::unique_lock guard(Lock);
            // A worker sleeps until its own queue has a job or the pool is ending.
            worker.Wake.wait(guard, [&] { return !worker.Jobs.empty() || Ending; });
            // When discarding, the worker leaves even with jobs still queued. Otherwise it keeps
            // draining its queue after Ending and leaves only once the queue is empty.
            if (Discarding || worker.Jobs.empty())
                break;
            job = std::move(worker.Jobs.front());
            worker.Jobs.pop_front();
            // Bytes are counted off when a job is taken, not when it is decoded, so a blocked
            // caller can queue again while this frame decodes.
            worker.QueuedBytes -= job.Frame.size();
        }
        Room.notify_all();
        try {
            // A group starts from a clean decoder; the pictures the last group held back are told first.
            if (job.StartsGroup)
                worker.Decoder->Finish(found);
            worker.Decoder->Decompress(job.Frame, job.Tag, found);
        } catch (const std::exception&) {
            // An exception from the decoder becomes a failure on this frame's tag with code -1,
            // and decoding goes on with the next job.
            found.push_back({job.Tag, -1});
        }
        // Verdicts are gathered in a local vector and moved into the shared list under Lock, one
        // job at a time; the local vector is then cleared and reused.
        if (!found.empty()) {
            std::lock_guard guard(Lock);
            Failures.insert(Failures.end(), found.begin(), found.end());
            found.clear();
        }
    }
    // After the last job, the held-back pictures of the final group are drained. This is skipped
    // when discarding.
    if (!Discarding) {
        worker.Decoder->Finish(found);
        std::lock_guard guard(Lock);
        Failures.insert(Failures.end(), found.begin(), found.end());
    }
}

void TParallelVideoDecompressor::Decompress(std::span<const uint8_t> frame, int64_t tag, bool keyFrame,
                                            std::vector<TFailure>& failures)
{
    if (!frame.empty()) {
        std::unique_lock guard(Lock);
        // With a single worker no job ever marks a group start, so its decoder is never reset
        // partway through the stream.
        bool startsGroup = keyFrame && Workers.size() > 1;
        if (startsGroup)  // the next group goes to the thread with the least left to do
            Current = std::min_element(Workers.begin(), Workers.end(), [](const auto& a, const auto& b) {
                          return a->QueuedBytes < b->QueuedBytes;
                      })->get();
        TWorker& worker = *Current;
        // Back-pressure: the caller blocks while the chosen worker has 32 MiB or more queued. The
        // check comes before the add, so one frame can push a queue past the limit.
        Room.wait(guard, [&] { return worker.QueuedBytes < QueueLimitBytes; });
        // The frame is copied, because the caller's span need not outlive this call.
        worker.Jobs.push_back({{frame.begin(), frame.end()}, tag, startsGroup});
        worker.QueuedBytes += frame.size();
        worker.Wake.notify_one();
    }
    // Verdicts are collected even for an empty frame, which queues nothing.
    TakeFailures(failures);
}

void TParallelVideoDecompressor::TakeFailures(std::vector<TFailure>& failures)
{
    std::lock_guard guard(Lock);
    failures.insert(failures.end(), Failures.begin(), Failures.end());
    Failures.clear();
}

void TParallelVideoDecompressor::Finish(std::vector<TFailure>& failures)
{
    // Stop(false) lets every worker drain its queue and its decoder. Joining the threads in Stop
    // ensures all verdicts are in Failures before they are taken.
    Stop(false);
    TakeFailures(failures);
}

std::string TParallelVideoDecompressor::CodecName() const
{
    // All decoders are opened from the same bitmapInfo, so the first one's codec name stands for
    // the whole pool.
    return Workers.front()->Decoder->CodecName();
}
