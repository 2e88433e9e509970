/*
 * Times the import of two generated play layouts; each play is built before the timed loop and the
 * counters are worked out after it, so only the conversion is measured.
 */
#include "bench/support/ImportPlays.h"
#include "engine/Import.h"
#include "engine/Script.h"

#include <benchmark/benchmark.h>

namespace {

// The import must grow linearly with the text: compare the 1x and 4x runs.
void runImport(benchmark::State& state, const std::u16string& play)
{
    // Declared outside the loop because the speech count parses the last run's result.
    std::u16string script;
    for (auto _ : state) {
        script = lumetra::importPlainText(play);
        benchmark::DoNotOptimize(script);
    }
    size_t words = 0;
    // A word counts at its first character, so "To be\nor" gives 3 and repeated spaces add none.
    for (size_t i = 0; i < play.size(); ++i)
        if (play[i] != u' ' && play[i] != u'\n' && (i == 0 || play[i - 1] == u' ' || play[i - 1] == u'\n')) ++words;
    state.counters["words"] = static_cast<double>(words);
    state.counters["speeches"] = static_cast<double>(lumetra::parseScript(script).size());
    // Two bytes per char16_t: the rate is of UTF-16 in memory.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(play.size() * 2));
}

void BM_ImportColonPlay(benchmark::State& state)
{
    runImport(state, lumetra::bench::generatedColonPlay(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ImportColonPlay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ImportOwnLinePlay(benchmark::State& state)
{
    runImport(state, lumetra::bench::generatedOwnLinePlay(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ImportOwnLinePlay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
