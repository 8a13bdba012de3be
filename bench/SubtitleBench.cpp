// Subtitle parsing and lookup on 60,000 captions: loading a SubRip and a MicroDVD file of the
// same size, 1,000,000 lookups while playing forward, and lookups after backward seeks; a file
// near the size cap loaded in the background as the player does it; and
// the tags taken out of a caption line of unclosed brackets, which must grow linearly.
#include "Subtitles/Formats/CaptionLine.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/SubtitleLoadRun.h"
#include "Subtitles/TextCaptionList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int CaptionCount = 60000;
constexpr double Spacing = 3.0;  // seconds from one caption to the next

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("qorva-bench-") + name)).string();
}

// Writes a file of CaptionCount captions once per run; removed at exit.
struct TBenchFile {
    explicit TBenchFile(const char* name, bool subRip) : Path(TempPath(name))
    {
        std::ofstream out(Path, std::ios::binary);
        char block[256];
        for (int i = 0; i < CaptionCount; ++i) {
            int ms = int(i * Spacing * 1000), end = ms + 2000;
            if (subRip)
                std::snprintf(block, sizeof block,
                              "%d\r\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\r\n<i>Caption number %d</i>\r\n"
                              "and its second line\r\n\r\n",
                              i + 1, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, end / 3600000,
                              end / 60000 % 60, end / 1000 % 60, end % 1000, i);
            else
                std::snprintf(block, sizeof block, "{%d}{%d}<i>Caption number %d</i>|and its second line\r\n",
                              ms / 40, end / 40, i);
            out << block;
        }
    }
    ~TBenchFile() { std::filesystem::remove(Path); }
    std::string Path;
};

void Load(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        TFilmCaptionList list;
        list.Transparent = false;
        if (!list.LoadFromFile(path, true, 4.0, 25) || list.Count() != CaptionCount)
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * CaptionCount);
}

void BM_LoadSubRip(benchmark::State& state)
{
    static TBenchFile file("60k.srt", true);
    Load(state, file.Path);
}
BENCHMARK(BM_LoadSubRip)->Unit(benchmark::kMillisecond);

void BM_LoadMicroDVD(benchmark::State& state)
{
    static TBenchFile file("60k.txt", false);
    Load(state, file.Path);
}
BENCHMARK(BM_LoadMicroDVD)->Unit(benchmark::kMillisecond);

void Fill(TFilmCaptionList& list)
{
    list.Transparent = false;
    for (int i = 0; i < CaptionCount; ++i)
        list.AddCaption("Caption " + std::to_string(i), (i * Spacing + 2) / 86400, i * Spacing / 86400);
}

// Playing forward: 1,000,000 lookups spread over the whole film.
void BM_SequentialLookups(benchmark::State& state)
{
    TFilmCaptionList list;
    Fill(list);
    constexpr int Lookups = 1000000;
    const double step = CaptionCount * Spacing / Lookups;
    for (auto _ : state) {
        int shown = 0;
        for (int i = 0; i < Lookups; ++i)
            shown += list.GetCaptionAt(i * step) != nullptr;
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * Lookups);
}
BENCHMARK(BM_SequentialLookups)->Unit(benchmark::kMillisecond);

// Seeking back from near the end, each time a little further back, then playing on a moment.
void BM_BackwardSeeks(benchmark::State& state)
{
    TFilmCaptionList list;
    Fill(list);
    constexpr int Seeks = 10000;
    const double end = CaptionCount * Spacing;
    for (auto _ : state) {
        int shown = 0;
        for (int i = 0; i < Seeks; ++i) {
            double t = end - i * (end / Seeks);
            shown += list.GetCaptionAt(end - 1) != nullptr;
            shown += list.GetCaptionAt(t) != nullptr;
            shown += list.GetCaptionAt(t + 0.04) != nullptr;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * Seeks);
}
BENCHMARK(BM_BackwardSeeks)->Unit(benchmark::kMillisecond);

// A SubRip file just under the size cap, read and analysed in the background as the player
// does it. "longest_pause_ms" is the longest the calling thread (the window's) is kept from its
// events: starting the run, the polls, taking the list and freeing the one before; "cached_ms"
// is a second load of the unchanged file (a film that loops).
void BM_LoadNearTheCapInTheBackground(benchmark::State& state)
{
    static const std::string path = [] {
        std::string name = TempPath("near-cap.srt");
        std::ofstream out(name, std::ios::binary);
        char block[256];
        size_t written = 0;
        for (int i = 0; written + 256 < MaxSubtitleFileSize; ++i) {
            int ms = int(i * Spacing * 1000), end = ms + 2000;
            int length = std::snprintf(block, sizeof block,
                                       "%d\r\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\r\nCaption number %d\r\n\r\n",
                                       i + 1, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, end / 3600000,
                                       end / 60000 % 60, end / 1000 % 60, end % 1000, i);
            out.write(block, length);
            written += size_t(length);
        }
        return name;
    }();
    using Clock = std::chrono::steady_clock;
    auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double longestPause = 0, cached = 0;
    int captions = 0;
    for (auto _ : state) {
        auto kept = std::make_shared<TLoadedSubtitles>();
        std::unique_ptr<TFilmCaptionList> shown = std::make_unique<TFilmCaptionList>();
        for (bool again : {false, true}) {
            TSubtitleLoadRequest request;
            request.Path = path;
            request.FrameRate = 25;
            request.Intellect = TSubtitleIntellectOptions();
            Clock::time_point started = Clock::now();
            auto step = Clock::now();
            TSubtitleLoadRun run(request, std::make_unique<TFilmCaptionList>(), kept, true);
            longestPause = std::max(longestPause, milliseconds(Clock::now() - step));
            while (!run.Finished()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                step = Clock::now();
                benchmark::DoNotOptimize(run.Progress());
                longestPause = std::max(longestPause, milliseconds(Clock::now() - step));
            }
            step = Clock::now();
            shown = run.TakeList();
            shown->UpdateMaxLineCount();
            longestPause = std::max(longestPause, milliseconds(Clock::now() - step));
            captions = shown->Count();
            if (again)
                cached = milliseconds(Clock::now() - started);
        }
        auto step = Clock::now();
        shown.reset();
        longestPause = std::max(longestPause, milliseconds(Clock::now() - step));
    }
    state.counters["longest_pause_ms"] = longestPause;
    state.counters["cached_ms"] = cached;
    state.counters["captions"] = captions;
}
BENCHMARK(BM_LoadNearTheCapInTheBackground)->Unit(benchmark::kMillisecond)->Iterations(3);

// A line of n unclosed "<" (then "{"): each must not search the rest of the line again.
void BM_UnclosedBrackets(benchmark::State& state)
{
    const std::string angles(size_t(state.range(0)), '<'), braces(size_t(state.range(0)), '{');
    for (auto _ : state) {
        TLineStyle style;
        benchmark::DoNotOptimize(ParseLineMarkup(angles, style));
        benchmark::DoNotOptimize(ParseLineMarkup(braces, style));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnclosedBrackets)->RangeMultiplier(4)->Range(1 << 14, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
