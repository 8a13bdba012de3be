// TDiscNavigator: the disc side of the media graph. It owns the disc lock, follows where the
// disc is, keeps the user's stream choices over the disc's own, ends the still-picture wait
// before a jump, and mends the disc bin's audio and subpicture streams.
#pragma once

#include "Platform/Media/EventQueue.h"
#include "Platform/Media/GstHandles.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TDiscNavigator {
public:
    explicit TDiscNavigator(std::shared_ptr<TEventQueue> queue) : Queue(std::move(queue)) {}
    TDiscNavigator(const TDiscNavigator&) = delete;
    TDiscNavigator& operator=(const TDiscNavigator&) = delete;

    // Before the disc's render: what the disc source reads.
    void Begin(const std::string& device);
    // After it: the sink whose tags tell where the picture is (nullptr: any), each title's chapters.
    void SetPictureSink(GstElement* sink) { PictureSink = sink; }
    void SetChapters(std::vector<int> chapters) { Chapters = std::move(chapters); }
    bool Active() const { return Active_; }
    // The pipeline is gone: every disc fact and choice is dropped.
    void Forget();

    // From the pipeline's callbacks.
    void SetupSource(GstElement* source);
    void WatchElement(GstElement* element);  // every element added to the pipeline
    void HandleTags(GstMessage* message);
    void HandleNavigation(GstMessage* message);

    // Takes event; upstream events go to the disc source itself.
    bool Send(GstEvent* event);
    // A jump in the disc source's own "title" or "chapter" units (numbers from 1).
    bool Jump(const char* unit, int number);
    bool PlayTitle(int title);
    bool SelectAudio(GstElement* pipeline, int stream);
    bool SelectSubpicture(GstElement* pipeline, int stream, bool shown);
    bool Location(int& title, int& chapter) const;
    void Subpicture(int& stream, bool& shown) const;
    int Audio() const;

private:
    std::shared_ptr<TEventQueue> Queue;
    std::atomic<bool> Active_{false};
    std::string Device;
    GstElement* PictureSink = nullptr;  // compared only, not owned
    std::vector<int> Chapters;          // each title's chapters (from title 1); empty when unknown

    mutable std::mutex Lock;  // guards the fields below
    TElementRef Source;       // the disc source, while a disc plays
    std::vector<TEventRef> Pending;  // stream choices sent before the next block
    int AudioMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // logical stream -> the disc's stream
    int AudioFormat[8] = {};
    int SubpictureMap[32] = {};
    int AudioChoice = -1, SubpictureChoice = -1, ShownChoice = -1;  // the user's (-1: the disc's)
    int AudioNow = -1, SubpictureNow = -1;
    bool SubpictureShownNow = false;
    int TitleNow = -1, ChapterNow = -1, DomainNow = 0;
    bool SourceStill = false;  // the disc source waits at a still picture
    int SourceFlushes = 0;     // flushes that left the disc source
    std::chrono::steady_clock::time_point LastTick;

    static GstPadProbeReturn OnDiscData(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void TakeDiscEvent(GstPadProbeInfo* info, const GstStructure* structure);
    void NoteSourceEvent(GstEvent* event);
    void EndStillBeforeJump();
    GstEvent* AudioEvent(int logical);
    GstEvent* SubpictureEvent(int logical, bool shown);
    std::string AudioPadName(int logical);
    std::string SubpicturePadName(int logical);
};
