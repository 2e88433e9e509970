/*
 * Times encoding a large project into its file form and decoding it again. Each benchmark builds
 * its project and, for reading, the encoded file before the timed loop, so that setup is not
 * counted. Both give throughput in encoded bytes, which makes writing and reading comparable.
 */
#include "app/document/ProjectFile.h"
#include "bench/support/GeneratedPlay.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

// A large show: 5,000 titles of two lines, each translated into four languages.
Project largeProject()
{
    static const std::u16string codes[] = {u"fr", u"de", u"it", u"es"};
    Project p;
    p.scriptName = u"generated.fountain";
    p.scriptText = bench::generatedPlay(1);
    p.titlesLanguage = u"en";
    p.languages.emplace();
    // Each language holds the whole play again, so with the project's own script the text is there
    // five times.
    for (const auto& code : codes) p.languages->push_back({code, u"script-" + code + u".docx", p.scriptText, std::nullopt});
    for (int i = 0; i < 5000; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.act = u"ACT " + utf16(std::to_string(i / 1000 + 1));
        // Scenes count on across acts: title 1000 opens ACT 2 with SCENE 11, and the last title is
        // in SCENE 50.
        t.scene = u"SCENE " + utf16(std::to_string(i / 100 + 1));
        t.who = i % 7 == 0 ? u"" : u"HAMLET";
        t.speech = i / 2;
        const std::u16string n = utf16(std::to_string(i));
        t.lines = {u"To be, or not to be, that is the question " + n, u"whether 'tis nobler in the mind to suffer"};
        t.translations.emplace();
        for (const auto& code : codes)
            (*t.translations)[code] = {u"Être ou ne pas être, c'est là la question " + n,
                                       u"Y a-t-il plus de noblesse d'âme à subir"};
        p.titles.push_back(std::move(t));
    }
    return p;
}

void BM_WriteProject(benchmark::State& state)
{
    const Project project = largeProject();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string file = encodeProject(project);
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state)
{
    const std::string file = encodeProject(largeProject());
    for (auto _ : state) {
        Project project = decodeProject(file);
        // The project is declared inside the loop, so destroying its 5,000 titles is timed along
        // with decoding.
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

} // namespace
