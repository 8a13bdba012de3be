// The region thread: draws captions' bitmaps and builds their window shapes ahead of the play
// position at idle priority, a few per wake, and frees them again far behind it.
#pragma once

#include "Subtitles/TextCaptionList.h"
#include "qlib/QCSSync.h"
#include "qlib/Thread/QDCThread.h"

#include <atomic>
#include <mutex>

class TMakeRegionThread final : public TQDCThread {
public:
    static constexpr int RoundBudget = 15;    // captions worked per wake
    static constexpr int ReleaseBehind = 30;  // captions this far behind give up their drawing
    static constexpr int DefaultWait = 141;   // ms between the captions of one wake
    // How far below normal the threads run: idle, so that drawing never takes time from
    // playback. Tests run them at normal priority, since a loaded machine starves idle threads.
    static inline std::atomic<int> Niceness{19};

    // Starts at once; waitMs is the pause between two captions while busy.
    TMakeRegionThread(TFilmCaptionList& list, const TCaptionFont& font, int waitMs = DefaultWait);
    ~TMakeRegionThread() override;

    // Starts over at index; with rebuildAll every caption but keep is drawn again.
    void Restart(int index, bool rebuildAll, int keep);
    // Works from index on.
    void WakeAt(int index);
    void SetFont(const TCaptionFont& font);
    // Whoever stops the thread is about to free the list: this also waits for the step in
    // progress, and no later step touches the list.
    void Stop() override;
    int CurrentIndex() const { return FCurrentIndex.load(); }
    bool Busy() const { return FBusy.load(); }

protected:
    void WorkStep() override;

private:
    // Takes the list lock unless termination is requested meanwhile.
    bool LockList();
    void SetBusy(bool busy);
    // One caption's work, under the list lock; its index or -1 when there was nothing to do.
    int WorkCurrent(bool& taller);

    TFilmCaptionList& FList;
    std::mutex FStepGate;  // held through every step that uses FList
    TQCSSync FFontLock{"MRT"};
    TCaptionFont FFont;
    const int FWait;
    std::atomic<int> FCurrentIndex{0};
    std::atomic<int> FRequestedIndex{-1};
    std::atomic<bool> FBusy{false};
    bool FStarted = false;
    bool FIdleRound = false;  // the last round found nothing to do
    int FBudget = 0;
};

// The caption list's handle on its region thread; freeing it stops the thread (500 ms) and
// makes sure the thread no longer touches the list, even when it had to be left running.
class TRegionWorker : public TCaptionRegionWorker {
public:
    TRegionWorker(TFilmCaptionList& list, const TCaptionFont& font, int waitMs = TMakeRegionThread::DefaultWait);
    ~TRegionWorker() override;
    void Restart(int index, bool rebuildAll, int keep) override { FThread->Restart(index, rebuildAll, keep); }
    void Wake(int index) override { FThread->WakeAt(index); }
    void SetFont(const TCaptionFont& font) override { FThread->SetFont(font); }
    bool Running() const override { return FThread && !FThread->Ended(); }
    TMakeRegionThread& Thread() { return *FThread; }

private:
    std::unique_ptr<TMakeRegionThread> FThread;
};
