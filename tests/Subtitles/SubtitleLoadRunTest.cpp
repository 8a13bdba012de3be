// Loading subtitle files off the window's thread: the parse's progress and stop, and the
// captions kept so that the same unchanged file is not read again.
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/Formats/SubtitleLines.h"
#include "Subtitles/SubtitleLoadRun.h"
#include "Subtitles/SubtitleLoaderUnit.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/Trace.h"
#include "support/FileTimes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// count SubRip captions "word 1", "word 2", …, three seconds apart.
std::string SubRipText(int count, const std::string& word = "Caption")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        int start = i * 3;
        // Each caption starts at i * 3 seconds and ends half a second later. For i = 1201 the
        // start is 3603 s, printed as 01:00:03,000 --> 01:00:03,500. The hours field is not
        // wrapped, so it keeps counting past 24.
        text += FormatText("%d\r\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\r\n%s %d\r\n\r\n", i + 1, start / 3600,
                           start / 60 % 60, start % 60, start / 3600, start / 60 % 60, start % 60, word.c_str(), i + 1);
    }
    return text;
}

// Writes text into path in place (the inode stays) with one fixed modification time.
void WriteInPlace(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, before the time is
    // set. Setting the same fixed time after every write lets two writes of equal length differ in
    // content alone.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(SetLocalModificationTime(path, 2020, 1, 1, 12, 0, 0));
}

} // namespace

TEST(SubtitleParseProgress, RisesThroughTheFileAndStopsTheParseWhenRefused)
{
    const std::string text = SubRipText(10000);
    TSubtitleLines lines(text);
    std::vector<double> heard;
    int captions = 0;
    TLoadSubtitles context;
    // The comma operator counts the caption and then returns true, which lets the parse go on.
    context.OnCaption = [&](const std::string&, double, double) { return ++captions, true; };
    // Every reported fraction is recorded in order, so the checks below can test that it never
    // falls.
    context.OnProgress = [&](double fraction) { return heard.push_back(fraction), true; };
    ParseSubtitleLines(context, lines, sfSubRip);
    EXPECT_EQ(captions, 10000);
    // Ten thousand captions must give at least three reports. The last one need not be exactly 1,
    // only above 0.7 and not above 1.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_GT(heard.front(), 0);
    EXPECT_LE(heard.back(), 1);
    EXPECT_GT(heard.back(), 0.7);

    captions = 0;
    // This callback agrees while the fraction is below 0.3 and refuses from then on.
    context.OnProgress = [](double fraction) { return fraction < 0.3; };
    ParseSubtitleLines(context, lines, sfSubRip);
    EXPECT_GT(captions, 0);
    // A refusal near 0.3 should stop the parse near 3000 captions. The 5000 bound leaves slack for
    // how often progress is reported.
    EXPECT_LT(captions, 5000) << "the parse went on after the refusal";
}

TEST(SubtitleLoadRun, ReadsInTheBackgroundAndHandsTheListOverOnce)
{
    TempFolder folder;
    std::string path = folder.Write("big.srt", SubRipText(20000));
    TSubtitleLoadRequest request;
    request.Path = path;
    request.Intellect = TSubtitleIntellectOptions();
    // The test polls Finished before taking the list, because the last argument is true. The cache
    // test below passes false and takes the list at once.
    TSubtitleLoadRun run(request, std::make_unique<TFilmCaptionList>(), std::make_shared<TLoadedSubtitles>(), true);
    // Each poll waits 5 ms, with no time limit, so a run that never finishes hangs the test.
    while (!run.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(run.Loaded());
    // Once finished and loaded, the progress is exactly 1.
    EXPECT_EQ(run.Progress(), 1);
    std::unique_ptr<TFilmCaptionList> list = run.TakeList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 20000);
    EXPECT_EQ(list->FileName, path);
    // The region thread of the handed-over list has already stopped.
    EXPECT_FALSE(list->RegionThreadRunning());
    // A second TakeList gives nothing: the list is handed over only once.
    EXPECT_FALSE(run.TakeList());

    // Given up at once: the destructor stops the reading.
    TSubtitleLoadRun(request, std::make_unique<TFilmCaptionList>(), nullptr, true);
}

TEST(LoadedSubtitles, TheSameUnchangedFileReadTheSameWayIsNotReadAgain)
{
    // Each row changes one thing between two loads. Only the row that changes nothing expects the
    // kept captions.
    const struct {
        const char* Change;
        bool ReadAgain;
    } cases[] = {
        {"nothing", false},
        {"modification time", true},
        {"frame rate", true},
        {"intelligence options", true},
        {"caption duration", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Change);
        TempFolder folder;
        std::string path = folder / "film.srt";
        WriteInPlace(path, SubRipText(3, "Before"));
        // The kept captions are shared by both loads of one row. Each row starts with an empty
        // store and a fresh folder.
        auto kept = std::make_shared<TLoadedSubtitles>();
        TSubtitleLoadRequest request;
        request.Path = path;
        request.FrameRate = 25;
        request.Intellect = TSubtitleIntellectOptions();
        // The load runs with false and the list is taken at once. The lambda returns the first
        // caption's text, or an empty string when nothing was loaded.
        auto firstText = [&](const TSubtitleLoadRequest& asked) {
            TSubtitleLoadRun run(asked, std::make_unique<TFilmCaptionList>(), kept, false);
            std::unique_ptr<TFilmCaptionList> list = run.TakeList();
            return list && list->Count() > 0 ? list->Get(0)->GetText() : std::string();
        };
        ASSERT_EQ(firstText(request), "Before 1");

        // "Behind" is as long as "Before", and WriteInPlace sets the same time again. Size and
        // time stay the same, so only reading the file shows the new text.
        WriteInPlace(path, SubRipText(3, "Behind"));  // as long: only a reading shows it
        const std::string change = row.Change;
        if (change == "modification time")
            ASSERT_TRUE(SetLocalModificationTime(path, 2021, 1, 1, 12, 0, 0));
        else if (change == "frame rate")
            request.FrameRate = 24;
        else if (change == "intelligence options")
            request.Intellect->MinTextDuration = 2;
        else if (change == "caption duration")
            request.DefaultDuration = 3;
        // A change of time, frame rate, intelligence options or default duration must force a new
        // read.
        EXPECT_EQ(firstText(request), row.ReadAgain ? "Behind 1" : "Before 1");
    }
}

TEST(SubtitleLoader, SearchAgainMeasuresOnlyFilesThatChanged)
{
    TempFolder folder;
    std::string film = folder.Write("film.avi", "");
    std::string subtitles = folder / "film.srt";
    // The only caption ends at 00:01:40, so the measured latest time is 100 s.
    WriteInPlace(subtitles, "1\r\n00:00:01,000 --> 00:01:40,000\r\nText\r\n\r\n");
    TSubtitleLoader loader;
    loader.Search(film, 25, 100);
    ASSERT_EQ(loader.SelectedCandidates().size(), 1u);
    EXPECT_EQ(loader.SelectedCandidates()[0].LatestTime, 100);

    // The new end, 00:03:20, is 200 s. The text is the same length and gets the same time, so the
    // kept measurement of 100 is expected to stay.
    WriteInPlace(subtitles, "1\r\n00:00:01,000 --> 00:03:20,000\r\nText\r\n\r\n");
    loader.Search(film, 25, 100);
    EXPECT_EQ(loader.SelectedCandidates()[0].LatestTime, 100) << "measured again though unchanged on disk";
    // With the new modification time, the next search measures the file again and finds 200.
    ASSERT_TRUE(SetLocalModificationTime(subtitles, 2021, 1, 1, 12, 0, 0));
    loader.Search(film, 25, 100);
    EXPECT_EQ(loader.SelectedCandidates()[0].LatestTime, 200);
}
