// Loading one subtitle file into a caption list off the window's thread, with the share done
// so far; the captions of the file read last are kept, so the same unchanged file loaded again
// (a film that loops) is copied from memory instead of being read and analysed anew.
#pragma once

#include "Settings/SubtitleIntellectOptions.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TFilmCaptionList;

struct TSubtitleLoadRequest {
    std::string Path;
    double DefaultDuration = 4.0;  // seconds a caption without an end lasts
    double FrameRate = 0;          // the film's; below 1 the list's default
    std::optional<TSubtitleIntellectOptions> Intellect;  // set: the intelligence runs after reading
};

// The captions of the file read last, with what they were read from.
class TLoadedSubtitles {
public:
    // Fills list with the kept captions when they came from request's file as it is now on
    // disk (same size, time and inode) read the same way; false when list was left alone.
    bool CopyTo(const TSubtitleLoadRequest& request, TFilmCaptionList& list);
    // Keeps a copy of list, read for request from the file whose FileStamp was fileStamp.
    void Keep(const TSubtitleLoadRequest& request, const std::string& fileStamp, const TFilmCaptionList& list);

private:
    std::mutex FLock;
    std::unique_ptr<TFilmCaptionList> FList;
    TSubtitleLoadRequest FRequest;
    std::string FStamp;
};

class TSubtitleLoadRun {
public:
    // Reads request's file into list (nobody else may touch it meanwhile): on a thread of its
    // own when inBackground, else before the constructor returns.
    TSubtitleLoadRun(TSubtitleLoadRequest request, std::unique_ptr<TFilmCaptionList> list,
                     std::shared_ptr<TLoadedSubtitles> kept, bool inBackground);
    // Stops the reading (it asks every few thousand captions) and waits for it.
    ~TSubtitleLoadRun();
    TSubtitleLoadRun(const TSubtitleLoadRun&) = delete;
    TSubtitleLoadRun& operator=(const TSubtitleLoadRun&) = delete;

    double Progress() const { return FProgress.load(); }  // 0..1
    bool Finished() const { return FFinished.load(); }
    // Once finished: whether captions were read, and the list, handed over once.
    bool Loaded() const { return FLoaded; }
    std::unique_ptr<TFilmCaptionList> TakeList();
    const std::string& Path() const { return FRequest.Path; }

private:
    void Run();

    TSubtitleLoadRequest FRequest;
    std::unique_ptr<TFilmCaptionList> FList;
    std::shared_ptr<TLoadedSubtitles> FKept;
    std::atomic<double> FProgress{0};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FCancel{false};
    bool FLoaded = false;
    std::thread FThread;
};
