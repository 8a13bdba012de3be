// Parsing a 10 MB install log (one element per installed file, the shape the uninstaller reads)
// and walking it the way a reader does; the time should grow linearly with the size. With
// pugixml installed the same walk runs on it, for the comparison that keeps our reader.
#include "qlib/Xml/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string>
#ifdef QORVA_BENCH_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

std::string MakeInstallLog(size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<InstallLog>\r\n  <Files>\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "    <File Path=\"$(ProgramFiles)\\Qorva Player\\data\\file" + std::to_string(i) +
                ".dat\" Size=\"" + std::to_string(1000 + i) + "\" Overwritten=\"0\">kept &amp; logged</File>\r\n";
    return text + "  </Files>\r\n</InstallLog>\r\n";
}

// Heap bytes in use, to count what a parsed document holds.
double HeapInUse()
{
    return double(mallinfo2().uordblks);
}

void BM_ParseInstallLog(benchmark::State& state)
{
    const std::string log = MakeInstallLog(size_t(state.range(0)) << 20);
    double documentBytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        TXML xml(true, false);
        if (!xml.LoadFromString(log))
            state.SkipWithError(xml.LastError.c_str());
        documentBytes = HeapInUse() - before;
        int files = 0;
        xml.GoToChild();
        xml.FindChild("Files", true);
        xml.GoToChild();
        while (xml.FindChild("File", false))
            files += xml.GetAttribute("Path").empty() ? 0 : 1;
        benchmark::DoNotOptimize(files);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
    state.counters["document_MB"] = documentBytes / (1 << 20);
}
BENCHMARK(BM_ParseInstallLog)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

#ifdef QORVA_BENCH_PUGIXML
void BM_PugixmlInstallLog(benchmark::State& state)
{
    const std::string log = MakeInstallLog(size_t(state.range(0)) << 20);
    double documentBytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        pugi::xml_document document;
        if (!document.load_buffer(log.data(), log.size()))
            state.SkipWithError("pugixml refused the log");
        documentBytes = HeapInUse() - before;
        int files = 0;
        for (pugi::xml_node file : document.child("InstallLog").child("Files").children("File"))
            files += *file.attribute("Path").value() ? 1 : 0;
        benchmark::DoNotOptimize(files);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
    state.counters["document_MB"] = documentBytes / (1 << 20);
}
BENCHMARK(BM_PugixmlInstallLog)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
