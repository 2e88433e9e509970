/*
 * Times dividing one long text over a list of weighted titles, with text and weights built before
 * the timed loop.
 */
#include "engine/Resplit.h"

#include <benchmark/benchmark.h>

namespace {

std::u16string speech(size_t words)
{
    static const std::u16string vocabulary[] = {u"the",   u"night,", u"falls", u"softly", u"on",   u"us.",
                                                u"and",   u"we",     u"wait;", u"because", u"her",  u"heart",
                                                u"knows", u"what",   u"is",    u"coming\u2014", u"so", u"quiet?"};
    std::u16string text;
    for (size_t i = 0; i < words; ++i) {
        if (i) text += u' ';
        text += vocabulary[(i * 7 + i / 5) % std::size(vocabulary)];
    }
    return text;
}

// A long speech divided over many titles, as re-splitting a translated monologue does: words x titles.
void BM_ResplitText(benchmark::State& state)
{
    const std::u16string text = speech(static_cast<size_t>(state.range(0)));
    std::vector<int64_t> weights(static_cast<size_t>(state.range(1)));
    // Uneven weights from 40 to 76, repeating every 13 titles, so the shares are not all equal.
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = 40 + static_cast<int64_t>(i % 13) * 3;
    for (auto _ : state) benchmark::DoNotOptimize(lumetra::resplitText(text, weights));
}
// The first and last runs both average 20 words a title at four times the size, which shows
// growth; the middle one averages only 2.
BENCHMARK(BM_ResplitText)->Args({2000, 100})->Args({2000, 1000})->Args({8000, 400})->Unit(benchmark::kMillisecond);

} // namespace
