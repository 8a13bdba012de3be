// The control panel's skin work: applying a whole skin to the panel (goal under 30 ms),
// building the panel's shape from its picture (under 5 ms), and one second of a playing
// film for the panel — a new time label and the slider moved (goal under 0.5 % of a core,
// so under 5 ms per second).
#include "QtBenchmarkMain.h"
#include "Components/Widgets/RegionedControls.h"
#include "Components/SkinPainting.h"
#include "Player/Window/PlayerControlWindow.h"
#include "Platform/System.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

std::vector<std::string> ShippedSkins() { return {ExecutableFolder() + "Skins"}; }

void ApplySkinToPanel(benchmark::State& state)
{
    TPlayerControl panel(nullptr, ShippedSkins());
    panel.show();
    bool daylight = false;
    panel.LoadSkin("<<Base Skin>>");
    for (auto _ : state) {
        daylight = !daylight;
        panel.LoadSkin(daylight ? "Daylight" : "<<Base Skin>>");
        QApplication::processEvents();  // the repaint the change causes
    }
}

void PanelShape(benchmark::State& state)
{
    TPlayerControl panel(nullptr, ShippedSkins());
    panel.LoadSkin(state.range(0) ? "Daylight" : "<<Base Skin>>");
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionFromRects(GetNewRegion(panel.Face())));
}

void PanelSecondOfPlayback(benchmark::State& state)
{
    TPlayerControl panel(nullptr, ShippedSkins());
    panel.show();
    panel.LoadSkin("<<Base Skin>>");
    panel.SliderBackground->SetMaxPos(360000);
    int second = 0;
    for (auto _ : state) {
        ++second;
        panel.SetTimeLabel("0:00:" + std::to_string(10 + second % 50) + " / 1:00:00");
        panel.SliderBackground->SetPositionNoMove(second * 100 % 360000);
        QApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(ApplySkinToPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelShape)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelSecondOfPlayback)->Unit(benchmark::kMicrosecond);

QORVA_QT_BENCHMARK_MAIN()
