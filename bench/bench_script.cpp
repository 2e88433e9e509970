#include "bench/support/GeneratedPlay.h"
#include "engine/Script.h"

#include <benchmark/benchmark.h>

namespace {

// Parsing must grow linearly with the text: compare the 1x and 4x runs.
void BM_ParseScript(benchmark::State& state)
{
    const std::u16string play = lumetra::bench::generatedPlay(static_cast<int>(state.range(0)));
    size_t blocks = 0;
    for (auto _ : state) {
        auto result = lumetra::parseScript(play);
        blocks = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["speeches"] = static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(play.size() * 2));
}
BENCHMARK(BM_ParseScript)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
