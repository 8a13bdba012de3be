// A full save of the settings model: every key rewrites the settings file once.
#include "Settings/QorvaSettings.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

static void BM_SettingsSave(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "qorva-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Set before TSettings is built and loaded; the last argument 1 replaces any value already in
    // the environment.
    setenv("QORVA_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    TSettings settings(folder + "/QorvaPlayer.ini");
    settings.Load();
    TBookmarkData bookmark;
    bookmark.Films = "/media/films/one.avi\r\n/media/films/two.avi\r\n";
    // Every bookmark slot gets the same two films before timing starts, so each timed Save runs
    // with all bookmarks filled.
    for (int i = 0; i < BookmarkCount; ++i)
        settings.SaveBookmark(i, bookmark);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.Save());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
