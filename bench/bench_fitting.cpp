#include "bench/support/GeneratedPlay.h"
#include "engine/Fitting.h"

#include <benchmark/benchmark.h>

namespace {

// Cutting a whole play must grow linearly with it: compare the 1x and 4x runs.
void BM_MakeTitles(benchmark::State& state)
{
    const auto blocks = lumetra::parseScript(lumetra::bench::generatedPlay(static_cast<int>(state.range(0))));
    const auto context = lumetra::MeasureContext::forCharacterCount(42, 2);
    size_t titles = 0;
    for (auto _ : state) {
        auto result = lumetra::makeTitles(blocks, context);
        titles = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["speeches"] = static_cast<double>(blocks.size());
    state.counters["titles"] = static_cast<double>(titles);
}
BENCHMARK(BM_MakeTitles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

std::u16string longSpeech()
{
    static const std::u16string vocabulary[] = {u"the",   u"night,", u"falls", u"softly", u"on",   u"us.",
                                                u"and",   u"we",     u"wait;", u"because", u"her",  u"heart",
                                                u"knows", u"what",   u"is",    u"coming\u2014", u"so", u"quiet?"};
    std::u16string speech;
    for (size_t i = 0; i < 150; ++i) {
        if (i) speech += u' ';
        speech += vocabulary[(i * 7 + i / 5) % std::size(vocabulary)];
    }
    return speech;
}

// A device that allows eight lines and a 150-word speech: the layout search must not explode.
void BM_SplitLongSpeechEightLines(benchmark::State& state)
{
    const std::u16string speech = longSpeech();
    const auto context = lumetra::MeasureContext::forCharacterCount(42, 8);
    for (auto _ : state) benchmark::DoNotOptimize(lumetra::splitIntoTitles(speech, context));
}
BENCHMARK(BM_SplitLongSpeechEightLines)->Unit(benchmark::kMillisecond);

// Re-laying the same speech as one title, as an edit does: it fits no eight lines of 42, and
// in eight lines of 110 it fits with room to spare.
void BM_WrapLongSpeechEightLines(benchmark::State& state)
{
    const std::u16string speech = longSpeech();
    const auto context = lumetra::MeasureContext::forCharacterCount(state.range(0), 8);
    for (auto _ : state) benchmark::DoNotOptimize(lumetra::wrapTitle(speech, context));
}
BENCHMARK(BM_WrapLongSpeechEightLines)->Arg(42)->Arg(110)->Unit(benchmark::kMillisecond);

} // namespace
