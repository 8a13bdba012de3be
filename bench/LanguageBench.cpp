// 10,000 interface-text look-ups with the shipped Polish texts loaded: what the windows pay
// when they re-caption themselves after a language switch.
#include "Platform/System.h"
#include "Settings/BuiltInTexts.h"
#include "Settings/Languages.h"

#include <benchmark/benchmark.h>

// Stops before any timing unless the language file lists languages and, after the switch to
// Polski, reports no missing texts.
static void BM_GetText10000(benchmark::State& state)
{
    TLanguage language(ReadOnlyDataPath(LanguageFileBaseName));
    language.SetLanguage("Polski");
    if (language.MissingCount() != 0 || language.ListLanguages().empty()) {
        state.SkipWithError("the shipped language file is missing or incomplete");
        return;
    }
    auto texts = BuiltInTexts();
    for (auto _ : state) {
        // The index wraps at the size of the built-in list, so with 400 texts each number is asked
        // for 25 times per iteration.
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(language.GetText(texts[i % texts.size()].Number));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GetText10000)->Unit(benchmark::kMicrosecond);

// Odd iterations ask for Polski and even ones for English, so no two calls in a row name the same
// language.
static void BM_SetLanguagePolski(benchmark::State& state)
{
    TLanguage language(ReadOnlyDataPath(LanguageFileBaseName));
    int i = 0;
    for (auto _ : state)
        language.SetLanguage(i++ % 2 ? "Polski" : "English");
}
BENCHMARK(BM_SetLanguagePolski)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
