#include "app/document/TitleMaking.h"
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

// Titles of the whole play made from its script text as an import makes them (makeTitles of
// app/document: the script read into speeches, every speech cut into titles in the real font of
// the default device and style, the list of titles built), against shaping the text of every
// speech once, as one string, with HarfBuzz in the same face (goal: at most twice, shapingRatio).
// The two take turns for 15 rounds, the order swapped each round, so both see the same load; each
// side's figure is the median of its runs' CPU time on this thread. Left out: reading and decoding
// the file, the window's list of titles, and the font's first load (both sides start warm).
void BM_MakeTitlesRealFont(benchmark::State& state)
{
    const std::u16string script = bench::generatedPlay();
    const std::u16string speeches = playSpeechText();
    const auto context = deviceMeasureContext(kProjector, kStyle, 6.0);
    const auto font = makeFont(kStyle.fontName, kStyle.fontSizePx);
    size_t titles = 0;
    std::vector<double> cut, shaped;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const double start = threadMilliseconds();
                if ((turn == 0) == (round % 2 == 0)) {
                    auto result = makeTitles(std::u16string_view(script), context);
                    cut.push_back(threadMilliseconds() - start);
                    titles = result.size();
                    benchmark::DoNotOptimize(result);
                } else {
                    benchmark::DoNotOptimize(textWidth(speeches, font));
                    shaped.push_back(threadMilliseconds() - start);
                }
            }
        }
    }
    state.counters["titles"] = static_cast<double>(titles);
    state.counters["makeTitlesMs"] = median(cut);
    state.counters["shapeOnceMs"] = median(shaped);
    state.counters["shapingRatio"] = median(cut) / median(shaped);
    state.counters["goalRatio"] = 2;
}
BENCHMARK(BM_MakeTitlesRealFont)->Unit(benchmark::kMillisecond)->Iterations(1);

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
