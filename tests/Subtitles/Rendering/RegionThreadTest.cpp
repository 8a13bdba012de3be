// The region thread on long caption lists: its budget per wake, drawing ahead of the lookup,
// freeing far behind it, font changes, and bad caption texts.
#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/Rendering/MakeRegionThread.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Turns seconds into the fraction of a day that AddCaption takes for its end and start;
// GetCaptionAt takes plain seconds.
constexpr double Day = 86400.0;

class RegionThread : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        // Every drawn bitmap must fit this 800x600 screen, which
        // BadCaptionTextsDrawWithinTheScreen checks.
        SetCaptionScreenSize(800, 600);
        TMakeRegionThread::Niceness = 0;  // a loaded machine starves idle threads
    }

    // count captions of 2 s, one every 3 s; the region thread pauses waitMs between captions.
    void Fill(int count, int waitMs = 1)
    {
        // Caption i spans 3i to 3i + 2 seconds, so a lookup at 3i + 1 finds caption i and the gaps
        // between captions find none.
        for (int i = 0; i < count; ++i)
            List.AddCaption("Caption number " + std::to_string(i), (3.0 * i + 2) / Day, 3.0 * i / Day);
        // Rendering is installed before the factory is set; the factory gives each new
        // TRegionWorker the list's CaptionFont and this test's pause.
        InstallCaptionRendering(List);
        List.CreateRegionWorker = [waitMs](TFilmCaptionList& list) -> std::unique_ptr<TCaptionRegionWorker> {
            return std::make_unique<TRegionWorker>(list, list.CaptionFont, waitMs);
        };
        // Busy mirrors the thread's busy signal, so the waits below can tell when a wake has
        // finished.
        List.OnRegionBusyChanged = [this](TFilmCaptionList&, bool busy) { Busy = busy; };
    }

    template <typename Condition>
    static bool WaitFor(Condition condition, int ms = 5000)
    {
        // Polls every millisecond and returns false once ms have passed without the condition
        // holding, so a hung thread fails the test instead of stalling it.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<int> Indexes(uint32_t bits)
    {
        std::vector<int> result;
        for (int i = 0; i < List.Count(); ++i)
            if (List.Get(i)->State() & bits)
                result.push_back(i);
        return result;
    }

    int Drawn()
    {
        int drawn = 0;
        // Counts the captions that still hold a drawn bitmap, that is, drawings not yet freed.
        for (int i = 0; i < List.Count(); ++i)
            drawn += CaptionBitmapHeight(*List.Get(i)) > 0;
        return drawn;
    }

    TFilmCaptionList List;
    std::atomic<bool> Busy{false};
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> result;
    for (int i = from; i < to; ++i)
        result.push_back(i);
    return result;
}

} // namespace

TEST_F(RegionThread, DrawsFifteenCaptionsPerWakeThenIdles)
{
    Fill(200);
    List.StartRegionThread();
    ASSERT_TRUE(WaitFor([&] { return List.RegionThreadRunning() && !Busy && List.Get(14)->State() & csRegionReady; }));
    // A single wake draws captions 0 to 14, then stops with nothing left queued or in work.
    EXPECT_EQ(Indexes(csRegionReady), Range(0, 15));
    EXPECT_TRUE(Indexes(csQueued | csInWork).empty());
    EXPECT_GT(List.MaxBitmapHeight.load(), 0);

    // The lookup of a caption far ahead queues it and wakes the thread there.
    EXPECT_EQ(List.GetCaptionAt(3.0 * 100 + 1), List.Get(100));
    // Caption 100 spans 300 to 302 s; the wake that follows draws captions 100 to 114 and frees 0
    // to 14.
    ASSERT_TRUE(WaitFor([&] { return !Busy && List.Get(114)->State() & csRegionReady; }));
    EXPECT_EQ(Indexes(csRegionReady), Range(100, 115)) << "the first ones were far behind";
}

TEST_F(RegionThread, PlayingThroughALongListKeepsFewDrawings)
{
    Fill(1000);
    List.StartRegionThread();
    int most = 0;
    // Steps through all 1000 captions seven at a time, looking each one up one second after its
    // start.
    for (int i = 0; i < 1000; i += 7) {
        TFilmCaptionData* due = nullptr;
        // The lookup queues the caption due; it is there once the thread drew it.
        ASSERT_TRUE(WaitFor([&] { return (due = List.GetCaptionAt(3.0 * i + 1)) && due->State() & csRegionReady; }))
            << i;
        EXPECT_EQ(due, List.Get(i));
        // What the window does with a caption it shows.
        ASSERT_TRUE(TakeRegion(*due));
        due->SetState(csOnScreen | csShown);
        most = std::max(most, Drawn());
    }
    // Fifteen ahead of the position and thirty behind it, give or take a wake.
    EXPECT_LE(most, 2 * TMakeRegionThread::RoundBudget + TMakeRegionThread::ReleaseBehind + 7);
    EXPECT_EQ(CaptionBitmapHeight(*List.Get(0)), 0) << "freed long ago";
}

TEST_F(RegionThread, FontChangeRedrawsFromThePosition)
{
    Fill(60);
    int taller = 0;
    List.OnTallerBitmap = [&](TFilmCaptionList&) { ++taller; };
    List.StartRegionThread();
    ASSERT_TRUE(WaitFor([&] { return !Busy && List.Get(14)->State() & csRegionReady; }));
    int height = CaptionBitmapHeight(*List.Get(5));
    int tallest = List.MaxBitmapHeight.load();

    TCaptionFont font = List.GetFont();
    font.Size = 48;
    List.SetFont(font);
    // Set by hand along with the new font so that the thread redraws; the lookup at 16 s, inside
    // caption 5, then decides where the redraw starts.
    List.RebuildRequested = true;
    List.GetCaptionAt(3.0 * 5 + 1);  // caption 5 is showing: the redraw starts after it
    ASSERT_TRUE(WaitFor([&] { return !Busy && List.Get(19)->State() & csRegionReady; }));
    EXPECT_GT(CaptionBitmapHeight(*List.Get(6)), height);
    // Exactly one budget of fifteen captions, 6 to 20, is redrawn; caption 5 itself is not among
    // them.
    EXPECT_EQ(Indexes(csRegionReady), Range(6, 21));
    EXPECT_GT(List.MaxBitmapHeight.load(), tallest);
    EXPECT_GE(taller, 2);

    // A smaller font lowers the remembered height by 16 pixels a point.
    int before = List.MaxBitmapHeight.load();
    font.Size = 46;
    List.SetFont(font);
    // Going from 48 to 46 is two points, so 32 pixels come off, and the height never goes below 0.
    EXPECT_EQ(List.MaxBitmapHeight.load(), std::max(0, before - 32));
}

TEST_F(RegionThread, BadCaptionTextsDrawWithinTheScreen)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::string FontName;
        int Size;
        bool Visible;
    } cases[] = {
        {"empty", "", "Arial", 24, false},
        {"ampersand", "&", "Arial", 24, true},
        {"long", std::string(5000, 'w'), "Arial", 24, true},
        {"long huge", std::string(5000, 'w'), "Arial", 500, true},
        {"many lines", [] { std::string t; while (t.size() < 5000) t += "długi napis "; return t; }(), "Arial", 24, true},
        {"missing font", "text", "No Such Font 123", 24, true},
        {"size 1", "text", "Arial", 1, true},
        {"size 500", "text\rtwo", "Arial", 500, true},
    };
    for (const Case& c : cases) {
        // Each case is drawn right away by PrepareBitmap with its own font, with no list and no
        // thread.
        TFilmCaptionData caption(c.Text, nullptr, 1, 0);
        TCaptionFont font;
        font.Name = c.FontName;
        font.Size = c.Size;
        PrepareBitmap(caption, true, &font);
        EXPECT_TRUE(caption.State() & csRegionReady) << c.Name;
        QImage picture = CaptionImage(caption);
        EXPECT_LE(picture.width(), 800) << c.Name;
        EXPECT_LE(picture.height(), 600) << c.Name;
        // TakeRegion hands the region over: the ready bit clears and, because KeepRegionData is
        // not set, EnsureRegion has nothing to rebuild from.
        std::optional<QRegion> region = TakeRegion(caption);
        ASSERT_TRUE(region) << c.Name;
        EXPECT_EQ(!region->isEmpty(), c.Visible) << c.Name;
        EXPECT_FALSE(caption.State() & csRegionReady) << c.Name << ": handed over";
        EXPECT_FALSE(EnsureRegion(caption)) << c.Name << ": no data kept";
    }
}

TEST_F(RegionThread, KeptRegionDataHandsOutCopies)
{
    TFilmCaptionData caption("Kept", nullptr, 1, 0);
    // With KeepRegionData set, each TakeRegion returns an equal copy, and the data outlives
    // ReleaseRegions, so EnsureRegion rebuilds the same region.
    caption.KeepRegionData = true;
    PrepareBitmap(caption, false, nullptr);
    std::optional<QRegion> first = TakeRegion(caption), second = TakeRegion(caption);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isEmpty());
    EXPECT_EQ(*first, *second);
    ReleaseRegions(caption, true);
    EXPECT_EQ(EnsureRegion(caption), first) << "rebuilt from the data";
}

TEST_F(RegionThread, ClearWhileTheThreadWorks)
{
    // A pause of 0 keeps the thread drawing, so Clear tends to land while it is at work.
    Fill(3000, 0);
    for (int round = 0; round < 20; ++round) {
        List.StartRegionThread();
        // Each round looks up a caption 100 further on, waking the thread at a new place, then
        // waits 0 to 3 ms before clearing.
        List.GetCaptionAt(3.0 * (round * 100) + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        if (round % 2) {
            List.Lock();  // a caller walking the list may clear it too
            List.Clear();
            List.Unlock();
        } else {
            List.Clear();
        }
        // Clear must have stopped the thread by the time it returns, whichever way it was called.
        EXPECT_FALSE(List.RegionThreadRunning());
        for (int i = 0; i < 3000; ++i)
            List.AddCaption("Again " + std::to_string(i), (3.0 * i + 2) / Day, 3.0 * i / Day);
    }
}

TEST_F(RegionThread, ListFreedDuringAStepWaitsForItAndIsNeverTouchedAgain)
{
    // A step that outlasts the thread's close timeout, as on a starved machine.
    auto list = std::make_unique<TFilmCaptionList>();
    for (int i = 0; i < 40; ++i)
        list->AddCaption("Caption number " + std::to_string(i), (3.0 * i + 2) / Day, 3.0 * i / Day);
    InstallCaptionRendering(*list);
    std::atomic<bool> inStep = false, released = false;
    // Blocks the region thread inside a step until the helper thread sets released.
    list->OnRegionFinished = [&](TFilmCaptionList&, int) {
        inStep = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    list->StartRegionThread();
    ASSERT_TRUE(WaitFor([&] { return inStep.load(); }));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        released = true;
    });
    list.reset();  // the sanitizer reports any later touch of the freed list
    // The destructor must have waited out the blocked step, so released is already set when reset
    // returns, about 800 ms later.
    EXPECT_TRUE(released);
    release.join();
}
