// Drawing a two-line caption and building its window shape on a 1920-pixel screen.
#include "Subtitles/Rendering/CaptionBitmap.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

static void PrepareCaption(benchmark::State& state)
{
    TCaptionFont font;
    font.Size = int(state.range(0));
    font.Color = 0x00FF00;
    for (auto _ : state) {
        TMyDIB bitmap(1920, 1080);
        DrawCaptionBitmap(bitmap, "Nie wiem, co się stało tamtej nocy,\nale wszyscy o tym mówią.", font);
        benchmark::DoNotOptimize(BuildRegionFromBitmap(bitmap));
    }
}
BENCHMARK(PrepareCaption)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);


static void RegionOnly(benchmark::State& state)
{
    TCaptionFont font;
    font.Size = int(state.range(0));
    TMyDIB bitmap(1920, 1080);
    DrawCaptionBitmap(bitmap, "Nie wiem, co się stało tamtej nocy,\nale wszyscy o tym mówią.", font);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildRegionFromBitmap(bitmap));
}
static void TextOnly(benchmark::State& state)
{
    TCaptionFont font;
    font.Size = int(state.range(0));
    font.Border = 0;
    for (auto _ : state) {
        TMyDIB bitmap(1920, 1080);
        DrawCaptionBitmap(bitmap, "Nie wiem, co się stało tamtej nocy,\nale wszyscy o tym mówią.", font);
    }
}
BENCHMARK(TextOnly)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);

BENCHMARK(RegionOnly)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
