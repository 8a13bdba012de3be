// Parsing a 10 MB install log (one element per installed file, the shape the uninstaller reads)
// and walking it the way a reader does; the time should grow linearly with the size.
#include "qlib/Xml/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string MakeInstallLog(size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<InstallLog>\r\n  <Files>\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "    <File Path=\"$(ProgramFiles)\\Qorva Player\\data\\file" + std::to_string(i) +
                ".dat\" Size=\"" + std::to_string(1000 + i) + "\" Overwritten=\"0\">kept &amp; logged</File>\r\n";
    return text + "  </Files>\r\n</InstallLog>\r\n";
}

void BM_ParseInstallLog(benchmark::State& state)
{
    const std::string log = MakeInstallLog(size_t(state.range(0)) << 20);
    for (auto _ : state) {
        TXML xml(true, false);
        if (!xml.LoadFromString(log))
            state.SkipWithError(xml.LastError.c_str());
        int files = 0;
        xml.GoToChild();
        xml.FindChild("Files", true);
        xml.GoToChild();
        while (xml.FindChild("File", false))
            files += xml.GetAttribute("Path").empty() ? 0 : 1;
        benchmark::DoNotOptimize(files);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
}
BENCHMARK(BM_ParseInstallLog)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
