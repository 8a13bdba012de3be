// 1,000 sequential small requests over one kept-alive connection, the way the banner manager
// fetches; bench/http-compare.sh starts the server and sets QORVA_BENCH_URL.
#include "qlib/Http/HttpRequest.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void BM_ThousandKeptAliveRequests(benchmark::State& state)
{
    const char* url = std::getenv("QORVA_BENCH_URL");
    if (!url) {
        state.SkipWithError("QORVA_BENCH_URL is not set (run bench/http-compare.sh)");
        return;
    }
    THttpRequest request;
    request.OutputData.Values[THttpOutputData::hConnection] = "keep-alive";
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            if (!request.SendUrlRequest(url, true))
                state.SkipWithError("a request failed");
}
BENCHMARK(BM_ThousandKeptAliveRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
