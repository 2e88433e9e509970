#include "app/document/SpokenScript.h"
#include "bench/support/GeneratedPlay.h"
#include "engine/Script.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

// The generated play with one title per speech block, each knowing its speech.
Project playWithTitles()
{
    Project p;
    p.scriptText = bench::generatedPlay(1);
    const auto blocks = parseScript(PackedText::Utf16(p.scriptText));
    for (size_t i = 0; i < blocks.size(); ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.who = blocks[i].who;
        t.lines = {blocks[i].text};
        t.speech = int64_t(i);
        p.titles.push_back(std::move(t));
    }
    return p;
}

// A title edited: the texts are unchanged and the analysis comes from the memo.
void BM_SpokenScriptAfterTitleEdit(benchmark::State& state)
{
    Project p = playWithTitles();
    benchmark::DoNotOptimize(SpokenScript(p));
    for (auto _ : state) {
        std::vector<std::u16string> lines = p.titles[10].lines;
        lines[0] += u"!";
        p.titles[10].lines = lines;
        benchmark::DoNotOptimize(SpokenScript(p));
    }
}
BENCHMARK(BM_SpokenScriptAfterTitleEdit)->Unit(benchmark::kMillisecond);

// The script changed: parse, page and alignment run again.
void BM_SpokenScriptAfterScriptEdit(benchmark::State& state)
{
    Project p = playWithTitles();
    int n = 0;
    for (auto _ : state) {
        p.spokenScriptText = p.scriptText.str() + u"\n" + std::u16string(size_t(++n % 50 + 1), u' ');
        benchmark::DoNotOptimize(SpokenScript(p));
    }
}
BENCHMARK(BM_SpokenScriptAfterScriptEdit)->Unit(benchmark::kMillisecond);

} // namespace
