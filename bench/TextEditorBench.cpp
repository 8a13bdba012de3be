// The subtitle editor on long lists: attaching a list of 100,000 captions and drawing the
// grid (the fill a user waits for), and moving a caption from the end to the start.
#include "QtBenchmarkMain.h"
#include "Subtitles/Window/TextEditorWindow.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <string>

namespace {

void Fill(TFilmCaptionList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.AddCaption("Caption " + std::to_string(i) + ": nobody knows what happened that night", -1,
                        i * 2.0 / 86400);
}

void AttachAndDraw(benchmark::State& state)
{
    TFilmCaptionList list;
    Fill(list, int(state.range(0)));
    TTextEditorForm form;
    form.show();
    for (auto _ : state) {
        form.AttachList(&list, true);
        form.Select(int(state.range(0)) - 1);
        form.Grid->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(AttachAndDraw)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void MoveLastToFirst(benchmark::State& state)
{
    TFilmCaptionList list;
    Fill(list, int(state.range(0)));
    const int last = int(state.range(0)) - 1;
    for (auto _ : state) {
        MoveCaptionTo(list, last, 0);
        MoveCaptionTo(list, 0, last * 2.0);
    }
}
BENCHMARK(MoveLastToFirst)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

QORVA_QT_BENCHMARK_MAIN();
