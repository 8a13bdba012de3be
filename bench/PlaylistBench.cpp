// The playlist with 10,000 entries in its window: loading them, scrolling the list from end
// to end and sorting it must each stay under 100 ms (no visible pause); sorting a million
// entries and reading an M3U of a million lines are measured beside them.
#include "QtBenchmarkMain.h"
#include "Playlist/M3UFile.h"
#include "Playlist/Window/PlayListWindow.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("/media/films/collection " + std::to_string(i % 97) + "/film number " + std::to_string(i) + ".avi");
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

void LoadTenThousand(benchmark::State& state)
{
    TListViewPlayList model;
    TPlaylist window(model, nullptr);
    window.show();
    const std::vector<std::string> names = Names(10000);
    for (auto _ : state) {
        model.AddFiles(names, nullptr, false, true);
        QApplication::processEvents();  // the list shows them
    }
}

void ScrollTenThousand(benchmark::State& state)
{
    TListViewPlayList model;
    TPlaylist window(model, nullptr);
    window.show();
    model.AddFiles(Names(10000), nullptr, false, true);
    QApplication::processEvents();
    QTableView& list = *window.ListView();
    bool down = false;
    for (auto _ : state) {
        down = !down;
        down ? list.scrollToBottom() : list.scrollToTop();
        list.viewport()->repaint();
    }
}

// A–Z on count entries in the window, until the list is painted again.
void SortEntries(benchmark::State& state, int count)
{
    TListViewPlayList model;
    TPlaylist window(model, nullptr);
    window.show();
    const std::vector<std::string> names = Names(count);
    for (auto _ : state) {
        state.PauseTiming();
        model.AddFiles(names, nullptr, false, true);
        QApplication::processEvents();
        state.ResumeTiming();
        window.SortByName();
        window.ListView()->viewport()->repaint();
    }
}

void SortTenThousand(benchmark::State& state)
{
    SortEntries(state, 10000);
}

// A–Z on a million entries: the window stands still for this long.
void SortMillion(benchmark::State& state)
{
    SortEntries(state, 1000000);
}

void ReadMillionLineM3U(benchmark::State& state)
{
    std::string text = "#EXTM3U\r\n";
    for (int i = 1; i < 1000000; ++i)
        text += "/gone/film " + std::to_string(i) + ".avi\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseM3U(text, ""));
}

}  // namespace

BENCHMARK(LoadTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(SortTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(SortMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadMillionLineM3U)->Unit(benchmark::kMillisecond);

QORVA_QT_BENCHMARK_MAIN();
