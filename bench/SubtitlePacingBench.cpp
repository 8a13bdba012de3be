// Transparent subtitles over a 2-hour film of 1,500 captions: the pacing thread's share of one
// core, and the resident memory of the caption machinery above the empty state.
#include "QtBenchmarkMain.h"
#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/Window/MainThreadCall.h"
#include "Subtitles/Window/SubtitleForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

constexpr double Day = 86400.0;
constexpr double FilmSeconds = 2 * 3600;
constexpr int CaptionCount = 1500;

// Nanoseconds thread tid has run (the scheduler's own account).
double RunNanoseconds(int tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double ns = 0;
    stat >> ns;
    return ns;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Plays the film at speed × real time for seconds of wall time, starting at film second from.
void PlayFilm(benchmark::State& state, double speed, double seconds, double from)
{
    QWidget video;
    video.setGeometry(0, 0, 1280, 720);
    video.show();
    auto* window = new TSubtitleForm(&video);
    QApplication::processEvents();
    double emptyMegabytes = ResidentMegabytes();

    auto list = std::make_unique<TFilmCaptionList>();
    InstallCaptionRendering(*list);
    double step = FilmSeconds / CaptionCount;
    for (int i = 0; i < CaptionCount; ++i)
        list->AddCaption("Caption " + std::to_string(i) + ": nobody knows what happened that night,\rbut everybody talks about it.",
                         (i * step + 3) / Day, i * step / Day);
    list->StartRegionThread();

    auto thread = std::make_unique<TSubtitleThread>(window, 40);
    thread->RunOnMainThread = MainThreadRunner(window);
    QElapsedTimer clock;
    clock.start();
    thread->Link(list.get(), [&] { return from + clock.elapsed() / 1000.0 * speed; }, true);
    QApplication::processEvents();
    double startNs = RunNanoseconds(thread->ThreadId());
    double mainStartNs = RunNanoseconds(gettid());
    double peakMegabytes = 0;
    for (auto _ : state) {
        while (clock.elapsed() < seconds * 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            usleep(5000);
            peakMegabytes = std::max(peakMegabytes, ResidentMegabytes());
        }
    }
    double wallNs = clock.elapsed() * 1e6;
    state.counters["pacing_cpu_percent"] = 100 * (RunNanoseconds(thread->ThreadId()) - startNs) / wallNs;
    state.counters["main_cpu_percent"] = 100 * (RunNanoseconds(gettid()) - mainStartNs) / wallNs;
    state.counters["film_seconds_played"] = seconds * speed;
    state.counters["rss_above_empty_mb"] = peakMegabytes - emptyMegabytes;
    TQDCThread::CloseThread(thread, 500);
    list.reset();
}

// Real time over a stretch of the film's middle.
void PacingRealTime(benchmark::State& state)
{
    PlayFilm(state, 1, 30, 3600);
}
BENCHMARK(PacingRealTime)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The whole film, 120 times too fast: every caption passes through the machinery.
void WholeFilmFast(benchmark::State& state)
{
    PlayFilm(state, 120, FilmSeconds / 120, 0);
}
BENCHMARK(WholeFilmFast)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

QORVA_QT_BENCHMARK_MAIN()
