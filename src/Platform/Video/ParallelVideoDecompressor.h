// Decoding of one video stream on several threads for AVI repair: each thread decodes whole
// groups of pictures (a group starts at a key frame), so every frame's verdict stays its own.
#pragma once

#include "Platform/Video/VideoDecompressor.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TParallelVideoDecompressor {
public:
    using TFailure = TVideoDecompressor::TFailure;

    // As TVideoDecompressor::Open; threads 0 means one per core. Codecs whose key frames do
    // not start afresh get one thread, which still decodes beside the caller.
    static std::unique_ptr<TParallelVideoDecompressor> Open(std::span<const uint8_t> bitmapInfo, std::string& error,
                                                            unsigned threads = 0);
    // Stops the threads; frames still queued are not decoded.
    ~TParallelVideoDecompressor();
    TParallelVideoDecompressor(const TParallelVideoDecompressor&) = delete;
    TParallelVideoDecompressor& operator=(const TParallelVideoDecompressor&) = delete;

    // Queues a copy of the next frame; keyFrame lets another thread take over from here. Adds
    // to failures the verdicts that came back meanwhile, on this or any earlier frame.
    void Decompress(std::span<const uint8_t> frame, int64_t tag, bool keyFrame, std::vector<TFailure>& failures);
    // Waits until every queued frame is decoded and adds the remaining verdicts.
    void Finish(std::vector<TFailure>& failures);

    std::string CodecName() const;
    unsigned ThreadCount() const { return unsigned(Workers.size()); }

private:
    struct TJob {
        std::vector<uint8_t> Frame;
        int64_t Tag;
        bool StartsGroup;
    };
    struct TWorker {
        std::unique_ptr<TVideoDecompressor> Decoder;
        std::deque<TJob> Jobs;
        size_t QueuedBytes = 0;
        std::condition_variable Wake;
        std::thread Thread;
    };

    TParallelVideoDecompressor() = default;
    void Work(TWorker& worker);
    void TakeFailures(std::vector<TFailure>& failures);
    void Stop(bool discardQueued);

    std::vector<std::unique_ptr<TWorker>> Workers;
    TWorker* Current = nullptr;  // the worker of the group being queued
    std::mutex Lock;             // the queues, the failures and the flags
    std::condition_variable Room;  // a queue has room again
    std::vector<TFailure> Failures;
    bool Ending = false, Discarding = false;
};
