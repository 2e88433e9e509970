#include "bench/support/GeneratedPlay.h"
#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Script.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

const DisplayDevice kProjector{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2};
const TextStyle kStyle{u"Helvetica-Bold", 64, 1.2, 4, std::nullopt};

// Cutting the whole play with the real font of the default device and style. Compare with
// BM_ShapePlayTextOnce: the goal is at most ten times that. Each speech is shaped once and its
// candidate lines read off that shaping; measured in Release about 31 ms against 8 ms (ratio
// about 4). Shaping every candidate line alone took about 344 ms (ratio about 42).
void BM_MakeTitlesRealFont(benchmark::State& state)
{
    const auto blocks = parseScript(bench::generatedPlay());
    const auto context = deviceMeasureContext(kProjector, kStyle, 6.0);
    size_t titles = 0;
    for (auto _ : state) {
        auto result = makeTitles(blocks, context);
        titles = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["titles"] = static_cast<double>(titles);
}
BENCHMARK(BM_MakeTitlesRealFont)->Unit(benchmark::kMillisecond);

// The text of every speech of the same play shaped once, as one string, in the same face.
void BM_ShapePlayTextOnce(benchmark::State& state)
{
    std::u16string text;
    for (const auto& block : parseScript(bench::generatedPlay())) {
        text += block.text;
        text += u' ';
    }
    const auto font = makeFont(kStyle.fontName, kStyle.fontSizePx);
    for (auto _ : state) benchmark::DoNotOptimize(textWidth(text, font));
    state.counters["codeUnits"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ShapePlayTextOnce)->Unit(benchmark::kMillisecond);

} // namespace
