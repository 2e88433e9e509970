#include "bench/support/GeneratedPlay.h"
#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Script.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using namespace lumetra;

const DisplayDevice kProjector{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2};
const TextStyle kStyle{u"Helvetica-Bold", 64, 1.2, 4, std::nullopt};

// The text of every speech of the play, as one string.
std::u16string playSpeechText()
{
    std::u16string text;
    for (const auto& block : parseScript(bench::generatedPlay())) {
        text += block.text;
        text += u' ';
    }
    return text;
}

// CPU time of this thread in milliseconds: the two sides of the ratio compare under the same load.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of a few runs of shaping the play's text once, in milliseconds of CPU time.
double shapeOnceMilliseconds()
{
    const std::u16string text = playSpeechText();
    const auto font = makeFont(kStyle.fontName, kStyle.fontSizePx);
    std::vector<double> runs;
    for (int run = 0; run < 11; ++run) {
        const double start = threadMilliseconds();
        benchmark::DoNotOptimize(textWidth(text, font));
        runs.push_back(threadMilliseconds() - start);
    }
    return median(runs);
}

// Cutting the whole play into titles with the real font of the default device and style, against
// shaping the play's text once with HarfBuzz (BM_ShapePlayTextOnce, also measured here as
// shapeOnceMs; both the median CPU time of their runs): the goal is at most twice that
// (shapingRatio <= 2). Each speech is shaped once and
// its candidate lines read off that shaping. Shaping every candidate line alone took about 42
// times the shaping once.
void BM_MakeTitlesRealFont(benchmark::State& state)
{
    const auto blocks = parseScript(bench::generatedPlay());
    const auto context = deviceMeasureContext(kProjector, kStyle, 6.0);
    size_t titles = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        const double start = threadMilliseconds();
        auto result = makeTitles(blocks, context);
        runs.push_back(threadMilliseconds() - start);
        titles = result.size();
        benchmark::DoNotOptimize(result);
    }
    const double shaping = shapeOnceMilliseconds();
    state.counters["titles"] = static_cast<double>(titles);
    state.counters["makeTitlesMs"] = median(runs);
    state.counters["shapeOnceMs"] = shaping;
    state.counters["shapingRatio"] = median(runs) / shaping;
}
BENCHMARK(BM_MakeTitlesRealFont)->Unit(benchmark::kMillisecond);

// The text of every speech of the same play shaped once, as one string, in the same face.
void BM_ShapePlayTextOnce(benchmark::State& state)
{
    const std::u16string text = playSpeechText();
    const auto font = makeFont(kStyle.fontName, kStyle.fontSizePx);
    for (auto _ : state) benchmark::DoNotOptimize(textWidth(text, font));
    state.counters["codeUnits"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ShapePlayTextOnce)->Unit(benchmark::kMillisecond);

} // namespace
