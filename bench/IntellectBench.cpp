// Subtitle intelligence on 60,000 captions: a film-like list, and a list where every caption
// is a duplicate (each one deleted, the worst case for the list).
#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/TextCaptionList.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

constexpr int CaptionCount = 60000;

void FillFilmLike(TFilmCaptionList& list)
{
    for (int i = 0; i < CaptionCount; ++i) {
        double start = i * 2.5 + (i % 7) * 0.1;
        std::string text = i % 3 ? "Short line " + std::to_string(i)
                                 : "A longer first line of caption " + std::to_string(i) + "\r|and its second line";
        if (i % 50 == 0)
            text.clear();
        list.AddCaption(text, (start + 1.0 + i % 4) / 86400, start / 86400);
    }
}

void FillDuplicates(TFilmCaptionList& list)
{
    for (int i = 0; i < CaptionCount; ++i)
        list.AddCaption("Same text", 11.0 / 86400, 10.0 / 86400);
}

template <void (*Fill)(TFilmCaptionList&)>
void BM_Analyse(benchmark::State& state)
{
    std::unique_ptr<TFilmCaptionList> list;
    for (auto _ : state) {
        state.PauseTiming();
        list = std::make_unique<TFilmCaptionList>();  // the old list is freed outside the timing
        list->Transparent = false;
        Fill(*list);
        state.ResumeTiming();
        TSubtitleIntellect(list.get()).Analyse();
        benchmark::DoNotOptimize(list->Count());
    }
    state.SetItemsProcessed(state.iterations() * CaptionCount);
}

} // namespace

BENCHMARK(BM_Analyse<FillFilmLike>)->Name("Analyse/FilmLike60000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analyse<FillDuplicates>)->Name("Analyse/AllDuplicates60000")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
