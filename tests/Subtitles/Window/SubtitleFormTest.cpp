// The subtitle window's caption sequence (blank step between captions, captions not yet
// drawn), the pacing thread driving it, and clearing or closing while both threads run.
#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/Rendering/MakeRegionThread.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/Window/MainThreadCall.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "support/QtTestApp.h"

#include <QElapsedTimer>
#include <QScreen>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr double Day = 86400.0;

class SubtitleWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        TMakeRegionThread::Niceness = 0;  // a loaded machine starves idle threads
    }

    void SetUp() override
    {
        Anchor = new QWidget;
        Anchor->setGeometry(0, 0, 800, 600);
        Anchor->show();
        Form = new TSubtitleForm(Anchor);
        Form->OnCaptionChanged = [this](const std::string& text) { Announced.push_back(text); };
        InstallCaptionRendering(List);
    }

    void TearDown() override
    {
        TQDCThread::CloseThread(Thread, 500);
        List.Clear();
        delete Anchor;  // and the form with it
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window left behind";
    }

    void Add(const std::string& text, double start, double end) { List.AddCaption(text, end / Day, start / Day); }

    bool Showing() const { return Form->isVisible() && !Form->mask().intersected(Form->rect()).isEmpty(); }

    TFilmCaptionList List;
    QWidget* Anchor = nullptr;
    TSubtitleForm* Form = nullptr;
    std::unique_ptr<TSubtitleThread> Thread;
    std::vector<std::string> Announced;
};

} // namespace

TEST_F(SubtitleWindow, BlankStepBetweenCaptionsAndCaptionsNotYetDrawn)
{
    Add("First", 1, 2);
    Add("Second\rof two lines", 2, 3);
    Add("Late", 4, 5);
    List.RebuildCaption(0, true);
    List.RebuildCaption(1, true);
    TFilmCaptionData *first = List.Get(0), *second = List.Get(1), *late = List.Get(2);

    Form->SetFilmCaption(&List, first, false);
    EXPECT_EQ(Form->CurrentCaption(), first);
    EXPECT_TRUE(Showing());
    EXPECT_EQ(first->State() & (csOnScreen | csShown), csOnScreen | csShown);
    QRect bounds = Form->geometry();
    QImage picture = CaptionImage(*first);
    EXPECT_EQ(bounds.size(), picture.size());
    QPoint origin = Anchor->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(bounds.left() - origin.x(), (Form->screen()->size().width() - picture.width()) / 2);
    Form->SetHorizontalOffset(50);
    EXPECT_EQ(Form->geometry().left(), bounds.left() + 50);
    // Every caption ends at the bottom set: a single line where the last of two lines is.
    Form->SetCaptionBottom(500);
    EXPECT_EQ(Form->geometry().bottom() + 1 - origin.y(), 500);

    // The next caption at once: one step with nothing shown, then the caption.
    Form->SetFilmCaption(&List, second, false);
    EXPECT_EQ(Form->CurrentCaption(), nullptr);
    EXPECT_FALSE(Showing());
    Form->SetFilmCaption(&List, second, false);
    EXPECT_EQ(Form->CurrentCaption(), second);
    EXPECT_TRUE(Showing());
    EXPECT_FALSE(first->State() & csOnScreen);
    EXPECT_TRUE(second->State() & csOnScreen);
    EXPECT_GT(Form->geometry().height(), bounds.height() * 3 / 2);
    EXPECT_EQ(Form->geometry().bottom() + 1 - origin.y(), 500);
    // A caption taller than the room above the bottom starts at the top.
    Form->SetCaptionBottom(20);
    EXPECT_EQ(Form->geometry().top() - origin.y(), 0);

    Form->SetFilmCaption(&List, nullptr, false);
    EXPECT_FALSE(Showing());

    // Not drawn yet: skipped, shown once drawn.
    Form->SetFilmCaption(&List, late, false);
    EXPECT_EQ(Form->CurrentCaption(), nullptr);
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(late->State() & csOnScreen);
    PrepareBitmap(*late, false, nullptr);
    Form->SetFilmCaption(&List, late, false);
    EXPECT_EQ(Form->CurrentCaption(), late);
    EXPECT_TRUE(Showing());

    Form->SetFilmCaption(&List, late, true);
    EXPECT_FALSE(late->State() & csOnScreen);
    EXPECT_EQ(Announced, (std::vector<std::string>{"First", "Second\rof two lines", "Late"}));

    // A list that freed its captions: the window forgets them without touching them.
    List.Clear();
    Form->SetFilmCaption(&List, nullptr, true);
    EXPECT_FALSE(Showing());
}

TEST_F(SubtitleWindow, PacingThreadShowsWhatIsDue)
{
    Add("One", 0.5, 1.5);
    Add("Two", 1.5, 2.5);
    Add("Three", 4, 5);
    std::atomic<double> position{0};
    std::atomic<int> ticks{0};
    Thread = std::make_unique<TSubtitleThread>(Form, 40);
    Thread->RunOnMainThread = MainThreadRunner(Form);
    Thread->OnTick = [&] { ++ticks; };
    List.StartRegionThread();
    EXPECT_TRUE(Thread->Link(&List, [&] { return position.load(); }, true));

    auto shows = [&](int index) { return Form->CurrentCaption() == List.Get(index) && Showing(); };
    position = 1.0;
    EXPECT_TRUE(ProcessUntil([&] { return shows(0); }));
    position = 2.0;
    EXPECT_TRUE(ProcessUntil([&] { return shows(1); }));
    position = 3.0;
    EXPECT_TRUE(ProcessUntil([&] { return !Showing(); }));
    position = 4.5;
    EXPECT_TRUE(ProcessUntil([&] { return shows(2); }));
    EXPECT_TRUE(ProcessUntil([&] { return ticks > 2; }));
    EXPECT_EQ(Announced, (std::vector<std::string>{"One", "Two", "Three"}));

    // Unlinking empties the window.
    EXPECT_TRUE(Thread->Link(nullptr, {}, false));
    EXPECT_FALSE(Thread->Active());
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(List.Get(2)->State() & csOnScreen);
}

TEST_F(SubtitleWindow, ClearingAndClosingWhileBothThreadsRun)
{
    auto fill = [&] {
        for (int i = 0; i < 2000; ++i)
            Add("Caption " + std::to_string(i), 0.2 * i, 0.2 * i + 0.15);
    };
    fill();
    List.CreateRegionWorker = [](TFilmCaptionList& list) -> std::unique_ptr<TCaptionRegionWorker> {
        return std::make_unique<TRegionWorker>(list, list.CaptionFont, 0);
    };
    QElapsedTimer clock;
    clock.start();
    Thread = std::make_unique<TSubtitleThread>(Form, 5);
    Thread->RunOnMainThread = MainThreadRunner(Form);
    Thread->OnTick = [] {};
    List.StartRegionThread();
    // The film runs 20 times too fast.
    ASSERT_TRUE(Thread->Link(&List, [&] { return clock.elapsed() * 0.02; }, true));
    for (int round = 0; round < 15; ++round) {
        ProcessFor(30 + round % 3 * 10);
        List.Clear();
        fill();
        List.StartRegionThread();
    }
    EXPECT_TRUE(ProcessUntil([&] { return Form->CurrentCaption() != nullptr; })) << "still showing captions";
    // Closing mid-film: the thread ends within its wait, the window goes with the anchor.
    TQDCThread::CloseThread(Thread, 500);
    EXPECT_EQ(Thread, nullptr);
}

TEST_F(SubtitleWindow, ClosingWaitsForAStepThatOutlastsTheTimeout)
{
    // A step slower than the close timeout, as on a starved machine: closing waits for it, so
    // freeing the window and the captions right after is safe (the sanitizer reports any later
    // touch).
    Add("Slow", 0.0, 10.0);
    std::atomic<bool> slow = false, inStep = false;
    Thread = std::make_unique<TSubtitleThread>(Form, 5);
    Thread->RunOnMainThread = MainThreadRunner(Form);
    ASSERT_TRUE(Thread->Link(&List, [&] {
        if (slow) {
            inStep = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        }
        return 1.0;
    }, true));
    slow = true;
    ASSERT_TRUE(ProcessUntil([&] { return inStep.load(); }));
    TQDCThread::CloseThread(Thread, 500);
    EXPECT_EQ(Thread, nullptr);
    List.Clear();
    delete Anchor;  // and the form with it
    Anchor = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a thread left running would go on now
}
