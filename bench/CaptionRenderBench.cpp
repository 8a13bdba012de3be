// Drawing a two-line caption and building its window shape on a 1920-pixel screen, whole and
// in its two halves (text with outline, shape from the bitmap).
#include "Subtitles/Rendering/CaptionBitmap.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

const char CaptionText[] = "Nie wiem, co się stało tamtej nocy,\nale wszyscy o tym mówią.";

// state.range(0) is the benchmark argument, 26 or 48, used as the font size. The border defaults
// to 1.
TCaptionFont FontOfSize(const benchmark::State& state, int border = 1)
{
    TCaptionFont font;
    font.Size = int(state.range(0));
    font.Border = border;
    return font;
}

void PrepareCaption(benchmark::State& state)
{
    TCaptionFont font = FontOfSize(state);
    // Each iteration allocates a fresh 1920×1080 bitmap, so allocation counts in the timing.
    for (auto _ : state) {
        TMyDIB bitmap(1920, 1080);
        DrawCaptionBitmap(bitmap, CaptionText, font);
        // DoNotOptimize keeps the built region from being discarded.
        benchmark::DoNotOptimize(BuildRegionFromBitmap(bitmap));
    }
}

void TextOnly(benchmark::State& state)
{
    // Border 0, unlike the other two cases.
    TCaptionFont font = FontOfSize(state, 0);
    for (auto _ : state) {
        TMyDIB bitmap(1920, 1080);
        DrawCaptionBitmap(bitmap, CaptionText, font);
    }
}

void RegionOnly(benchmark::State& state)
{
    // Drawn once outside the timed loop, so only region building is measured.
    TMyDIB bitmap(1920, 1080);
    DrawCaptionBitmap(bitmap, CaptionText, FontOfSize(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildRegionFromBitmap(bitmap));
}

} // namespace

BENCHMARK(PrepareCaption)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(TextOnly)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionOnly)->Arg(26)->Arg(48)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Offscreen platform and application are created before Initialize, which consumes the
    // benchmark flags.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
