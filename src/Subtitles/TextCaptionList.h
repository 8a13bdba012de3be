// The captions of the current media, ordered by start time: loading and saving a subtitle file,
// the editor's operations and the lookup "which caption is due at play position t".
#pragma once

#include "Subtitles/CaptionFont.h"
#include "Subtitles/Formats/CaptionLine.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "qlib/QCSSync.h"
#include "qlib/SharedCriticalSection.h"
#include "qlib/TextCodec.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TCaptionLock = TQCSSync;

// Bits of TFilmCaptionData::State, kept for the region thread and the subtitle window.
enum TCaptionState : uint32_t {
    csQueued = 1,       // queued for the region thread
    csInWork = 2,       // the region thread works on it now
    csRegionReady = 4,  // bitmap and region are ready
    csShown = 8,        // has been shown
    csOnScreen = 16,    // on screen now
};


// What the rendering keeps for one caption (bitmap, window regions, region data); the list
// only owns and frees it.
class TCaptionGraphics {
public:
    virtual ~TCaptionGraphics() = default;
};

// One caption. Every accessor takes the caption's lock (one of the list's pool, or its own
// when the caption was made outside a list).
class TFilmCaptionData {
public:
    TFilmCaptionData(const std::string& text, TCaptionLock* lock, double duration, double start);
    TFilmCaptionData(const TFilmCaptionData&) = delete;
    TFilmCaptionData& operator=(const TFilmCaptionData&) = delete;

    // Splits text at CR, takes each line's style codes off and keeps the lines.
    void SetText(const std::string& text);
    std::string GetText() const;  // the lines joined by CR, style codes removed
    std::vector<TFilmCaptionLine> GetLines() const;
    int LineCount() const;

    double StartTime() const;  // seconds from the start of the media
    void SetStartTime(double seconds);
    double Duration() const;   // seconds
    void SetDuration(double seconds);

    // Copies text, lines, start and duration; the copy is not ready for display.
    void AssignFrom(const TFilmCaptionData& other);

    uint32_t State() const;
    void SetState(uint32_t bits);
    void ClearState(uint32_t bits);

    // The lock guarding the fields below (taken after the list lock, never before it).
    TCaptionLock& CaptionLock() const { return *FLock; }
    std::unique_ptr<TCaptionGraphics> Graphics;  // made by the rendering, nullptr until drawn
    bool NeedsRebuild = false;    // the font changed since the bitmap was drawn
    bool Building = false;        // the bitmap is being drawn now
    bool KeepRegionData = false;  // keep the region's rectangles to hand out copies

private:
    friend class TFilmCaptionList;

    void Touch();

    std::unique_ptr<TCaptionLock> FOwnLock;
    TCaptionLock* FLock;
    std::string FText;
    // Flags and colour of each line, empty when no line has any: a long film's plain lines
    // are kept once, in FText, and cut apart only when asked for.
    std::vector<std::pair<uint32_t, uint32_t>> FLineStyles;
    int FLineCount = 0;
    uint32_t FState = 0;  // beside FLineCount: a long film holds many captions
    double FStartTime;
    double FDuration;
    std::atomic<uint64_t>* FListVersion = nullptr;  // bumped when the start changes
};

// The region thread as the caption list drives it; the thread itself comes with the
// rendering and is made through TFilmCaptionList::CreateRegionWorker.
class TCaptionRegionWorker {
public:
    virtual ~TCaptionRegionWorker() = default;  // stops the thread (bounded wait)
    // Starts over at index; with rebuildAll every caption but keep (-1: none) is drawn again.
    virtual void Restart(int index, bool rebuildAll, int keep = -1) = 0;
    // Work from index on (its caption was queued).
    virtual void Wake(int index) = 0;
    virtual void SetFont(const TCaptionFont& font) = 0;
    virtual bool Running() const = 0;
};

class TFilmCaptionList {
public:
    explicit TFilmCaptionList(const TCaptionFont* font = nullptr);
    ~TFilmCaptionList();
    TFilmCaptionList(const TFilmCaptionList&) = delete;
    TFilmCaptionList& operator=(const TFilmCaptionList&) = delete;

    void Clear();
    int Count() const;
    // The caption at index, nullptr outside the range. It stays valid while the list is locked
    // (or until the list is changed).
    TFilmCaptionData* Get(int index) const;
    // Inserts a new caption made from caption's text, start and duration; the index used, or
    // -1 for no caption. index is kept within 0..Count.
    int Insert(int index, const TFilmCaptionData* caption);
    bool Delete(int index);

    // Clears the list, detects the file's format and reads its captions. True when at least
    // one caption was read. mediaFrameRate below 1 means DefaultFrameRate. progress hears now
    // and then the share of the file read, and stops the reading by answering false.
    bool LoadFromFile(const std::string& path, bool sort, double defaultDuration, double mediaFrameRate,
                      const std::function<bool(double)>& progress = {});
    // The parser's callback: text, end and start in days (NoEndTime when none). False when the
    // caption was dropped (a web address, or over before the film starts).
    bool AddCaption(const std::string& text, double end, double start);
    // Writes the captions in format (the time-coded format when it cannot be written) in the
    // encoding the file was read in (UTF-8 when a character does not fit), through a temporary
    // file. False for an empty path or a failed write; on success FileName and Format follow.
    bool SaveToFile(const std::string& path, TSubtitleFormat format = sfTMPlayer);

    // The caption showing at position (seconds), nullptr between captions.
    TFilmCaptionData* GetCaptionAt(double position);
    // The text of the current caption for the first four seconds after its start, else empty.
    std::string GetTextAt(double position);

    void Sort();                  // by start time; equal starts keep their order
    void Shift(double offset);    // seconds added to every start
    void SwapItems(int a, int b); // swaps the contents; throws std::out_of_range
    void UpdateMaxLineCount();

    void Lock() const { FLock.lock(); }
    void Unlock() const { FLock.unlock(); }
    bool TryLock() const { return FLock.TryEnter(); }

    // Starts the region thread (or sends the running one back to the first caption).
    void StartRegionThread();
    // Stops the region thread, waiting up to 500 ms; call it without holding the list lock.
    void StopRegionThread();
    bool RegionThreadRunning() const;
    // Stores the font and passes it to the region thread; a smaller size lowers
    // MaxBitmapHeight by 16 pixels a point.
    void SetFont(const TCaptionFont& font);
    TCaptionFont GetFont() const;
    // Switching on starts the region thread.
    void SetTransparent(bool on);
    // Draws the caption's bitmap and region now with CaptionFont.
    void RebuildCaption(int index, bool force);
    // The tallest bitmap drawn so far, else the line count times the font size.
    int GetMaxBitmapHeight() const;
    // Raised whenever captions are freed (clear, delete, load): a pointer taken before a
    // change of this count may dangle.
    uint64_t RemovalCount() const { return FRemovals.load(); }
    // Raised by every change of the captions (load, insert, delete, edit, times).
    uint64_t Version() const { return FVersion.load(); }
    // Captions were edited in place (text, start, moved): displays drop what they show and
    // take it anew, as after a removal.
    void Edited()
    {
        ++FRemovals;
        Changed();
    }

    std::string FileName;
    bool Transparent = true;
    bool Modified = false;
    int MaxLineCount = 0;
    std::atomic<int> MaxBitmapHeight{0};
    bool RebuildRequested = false;
    double FrameRate = 25.0;
    int ExtensionIndex = 0;                     // in SubtitleExtensions
    TSubtitleFormat Format = sfTMPlayer;
    TTextEncoding Encoding = TTextEncoding::teUtf8;  // of the file read, used by SaveToFile
    double DefaultDuration = 0;
    double DefaultFrameRate = 25.0;
    TCaptionFont CaptionFont;  // guarded by the list lock; change it through SetFont

    // Hooks of the rendering: the region thread, and drawing one caption (force, font).
    std::function<std::unique_ptr<TCaptionRegionWorker>(TFilmCaptionList&)> CreateRegionWorker;
    std::function<void(TFilmCaptionData&, bool, const TCaptionFont&)> PrepareCaption;
    // Events of the region thread, called on that thread without the list lock held: a
    // caption finished (its index), busy state changed, a bitmap taller than any before.
    std::function<void(TFilmCaptionList&, int)> OnRegionFinished;
    std::function<void(TFilmCaptionList&, bool)> OnRegionBusyChanged;
    std::function<void(TFilmCaptionList&)> OnTallerBitmap;

private:

    // The walk of GetCaptionAt: the current caption's index or -1; examined receives the
    // caption the walk stopped at (-1 for none).
    int FindCurrent(double position, int& examined);
    void RefreshStarts();
    void FeedRegionWorker(int examined, bool showing);
    void Changed() { ++FVersion; }

    mutable TQCSSync FLock{"FCL"};
    TSharedCriticalSection FPool{47, 37};  // each caption takes the section of its index
    std::vector<std::unique_ptr<TFilmCaptionData>> FCaptions;
    double FLastStart = -1;
    int FLastIndex = 0;
    std::atomic<uint64_t> FVersion{0};
    uint64_t FHintVersion = 0;
    // The captions' starts as of FStartsVersion, so that lookups read no caption locks.
    std::vector<double> FStarts;
    uint64_t FStartsVersion = UINT64_MAX;
    bool FSorted = false;
    std::unique_ptr<TCaptionRegionWorker> FRegionWorker;
    std::atomic<uint64_t> FRemovals{0};
    TFilmCaptionData* FLastQueued = nullptr;
};
