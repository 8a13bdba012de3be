/*
 * Loads one subtitle file into a caption list, either on its own thread or before the constructor
 * returns, and reports progress, finish and result through atomics that other threads may read.
 * Run first asks the shared TLoadedSubtitles for a copy, which it gives only when the request
 * matches and the file's stamp is unchanged. Otherwise Run reads the file, optionally runs
 * TSubtitleIntellect on it, and stores a copy back. The cache holds its own list behind FLock, so
 * captions are copied in and out, never shared. TakeList hands the list over only after Finished.
 */
#include "Subtitles/SubtitleLoadRun.h"

#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"


namespace {

// The share of the progress bar the reading takes when the intelligence runs after it.
constexpr double ReadingShare = 0.8;

bool SameReading(const TSubtitleLoadRequest& a, const TSubtitleLoadRequest& b)
{
    // A request that differs in any field that shapes the reading misses the cache.
    return a.Path == b.Path && a.DefaultDuration == b.DefaultDuration && a.FrameRate == b.FrameRate &&
           a.Intellect == b.Intellect;
}

// to becomes a copy of from's captions and of what was learnt reading its file.
void CopyCaptions(const TFilmCaptionList& from, TFilmCaptionList& to)
{
    to.Clear();
    from.Lock();
    for (int i = 0; i < from.Count(); ++i)
        to.Insert(i, from.Get(i));
    to.FileName = from.FileName;
    to.Format = from.Format;
    to.Encoding = from.Encoding;
    to.ExtensionIndex = from.ExtensionIndex;
    to.FrameRate = from.FrameRate;
    to.DefaultDuration = from.DefaultDuration;
    from.Unlock();
    to.UpdateMaxLineCount();
}

} // namespace

bool TLoadedSubtitles::CopyTo(const TSubtitleLoadRequest& request, TFilmCaptionList& list)
{
    std::lock_guard guard(FLock);
    // An empty stamp never matches, so a file FileStamp cannot describe is always read anew; a
    // stamp differing from the kept one means the file changed since Keep.
    if (!FList || !SameReading(request, FRequest) || FStamp.empty() || FileStamp(request.Path) != FStamp)
        return false;
    CopyCaptions(*FList, list);
    return true;
}

void TLoadedSubtitles::Keep(const TSubtitleLoadRequest& request, const std::string& fileStamp, const TFilmCaptionList& list)
{
    // The copy is filled before FLock is taken, so the lock covers only the swap; Transparent is
    // cleared as in Run, so no region thread starts while it is filled.
    auto copy = std::make_unique<TFilmCaptionList>();
    copy->Transparent = false;
    CopyCaptions(list, *copy);
    std::lock_guard guard(FLock);
    FList = std::move(copy);
    FRequest = request;
    FStamp = fileStamp;
}

TSubtitleLoadRun::TSubtitleLoadRun(TSubtitleLoadRequest request, std::unique_ptr<TFilmCaptionList> list,
                                   std::shared_ptr<TLoadedSubtitles> kept, bool inBackground)
    : FRequest(std::move(request)), FList(std::move(list)), FKept(std::move(kept))
{
    // Without a thread, Run has finished when the constructor returns, so Finished is already
    // true.
    if (inBackground)
        FThread = std::thread([this] { Run(); });
    else
        Run();
}

TSubtitleLoadRun::~TSubtitleLoadRun()
{
    // Set before the join so that the reading's next progress callback returns false and stops it.
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

std::unique_ptr<TFilmCaptionList> TSubtitleLoadRun::TakeList()
{
    // Before Finished the list stays with the running thread; after one hand-over FList is empty
    // and later calls return null.
    return Finished() ? std::move(FList) : nullptr;
}

void TSubtitleLoadRun::Run()
{
    // The list must not start its region thread while it is filled here.
    const bool transparent = FList->Transparent;
    FList->Transparent = false;
    try {
        if (FKept && FKept->CopyTo(FRequest, *FList)) {
            FLoaded = FList->Count() > 0;
        } else {
            // With intelligence the reading fills only 0..0.8 of the bar: half read shows 0.4, and
            // the analysis jumps it to 1 at the end.
            const double readingShare = FRequest.Intellect ? ReadingShare : 1.0;
            // Taken before reading, so a file changed during the read is kept under its older
            // stamp and read again next time.
            const std::string stamp = FileStamp(FRequest.Path);
            FLoaded = FList->LoadFromFile(FRequest.Path, true, FRequest.DefaultDuration, FRequest.FrameRate,
                                          [this, readingShare](double fraction) {
                                              FProgress = fraction * readingShare;
                                              return !FCancel.load();
                                          });
            if (FLoaded && FRequest.Intellect && !FCancel) {
                TSubtitleIntellect intellect(FList.get());
                // The request's options overwrite only the options base of the intellect.
                static_cast<TSubtitleIntellectOptions&>(intellect) = *FRequest.Intellect;
                intellect.Analyse();
            }
            // A cancelled run keeps nothing, so a half-read list never reaches the cache.
            if (!FCancel && FKept)
                FKept->Keep(FRequest, stamp, *FList);
        }
    } catch (const std::exception& error) {
        TraceFormat("[TSubtitleLoadRun] %s: %s", FRequest.Path.c_str(), error.what());
        // Any exception leaves an empty list rather than a half-filled one.
        FList->Clear();
        FLoaded = false;
    }
    // Transparent is restored and progress set to 1 before FFinished, also after a failure or
    // cancel, so a reader that sees Finished sees the list settled.
    FList->Transparent = transparent;
    FProgress = 1;
    FFinished = true;
}
