// Reading every key of a 200-key settings file, the way a settings load does: open the
// file, then the ten bookmark sections and the options one key after another.
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using TKeys = std::vector<std::pair<std::string, std::string>>;  // section, key

// 1 header entry + 10 bookmarks of 12 keys + 79 options = 200 keys.
std::string MakeSettingsFile(TKeys& keys)
{
    std::string text = "[About Player]\r\nQorva=Qorva Player - Configuration File\r\n";
    keys.emplace_back("About Player", "Qorva");
    for (int b = 0; b < 10; ++b) {
        std::string section = "Bookmark 0" + std::to_string(b);
        text += "\r\n[" + section + "]\r\n";
        for (int k = 0; k < 12; ++k) {
            std::string key = "BookmarkKey" + std::to_string(k);
            text += key + "=" + std::to_string(b * 100 + k) + "\r\n";
            keys.emplace_back(section, key);
        }
    }
    text += "\r\n[Options]\r\n";
    for (int k = 0; k < 79; ++k) {
        std::string key = "OptionNumber" + std::to_string(k);
        text += key + "=/home/user/Videos/some value " + std::to_string(k) + "\r\n";
        keys.emplace_back("Options", key);
    }
    return text;
}

void BM_ReadEvery200Keys(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "qorva-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = folder + "/QorvaPlayer.ini";
    TKeys keys;
    WriteFileAtomic(path, MakeSettingsFile(keys));
    for (auto _ : state) {
        TQfsIniFile ini(path);
        for (const auto& [section, key] : keys)
            benchmark::DoNotOptimize(ini.ReadString(section, key, ""));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadEvery200Keys)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
