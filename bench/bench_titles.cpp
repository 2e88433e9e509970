#include "app/document/ProjectLanguages.h"
#include "app/document/TitleMaking.h"
#include "bench/support/GeneratedPlay.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

namespace {

// The settings' font on the device, at the default narrowest letter width.
lumetra::MeasureContext measure(const lumetra::ProjectSettings& settings)
{
    return lumetra::deviceMeasureContext(settings.device, settings.style, 6.0);
}

// A show of about 5,000 titles (the generated play twice over) with three languages whose
// scripts have the same speeches, every title carrying a text in each.
const lumetra::Project& bigProject()
{
    static const lumetra::Project project = [] {
        lumetra::Project p;
        p.scriptText = lumetra::bench::generatedPlay(2);
        p.titles = lumetra::makeTitles(lumetra::PackedText::Utf16(p.scriptText), measure(p.settings));
        p.languages.emplace();
        for (const char16_t* code : {u"fr", u"de", u"it"}) {
            lumetra::TitleLanguage language;
            language.code = code;
            language.scriptText = p.scriptText;
            p.languages->push_back(std::move(language));
        }
        lumetra::realignAllLanguages(p, measure(p.settings));
        return p;
    }();
    return project;
}

// Measured in Release: about 0.2 s with each speech shaped once and its candidate lines read off
// that shaping, about 1.8 s when every candidate line was shaped alone.
void BM_RemakeTitles(benchmark::State& state)
{
    const lumetra::Project& project = bigProject();
    lumetra::ProjectSettings settings = project.settings;
    settings.device.maxLines = 3; // new settings: every speech is cut again differently
    const lumetra::MeasureContext context = measure(settings);
    size_t titles = 0;
    for (auto _ : state) {
        auto result = lumetra::remakeTitles(project.titles, lumetra::PackedText::Utf16(project.scriptText), context);
        titles = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["titles"] = static_cast<double>(project.titles.size());
    state.counters["remade"] = static_cast<double>(titles);
}
BENCHMARK(BM_RemakeTitles)->Unit(benchmark::kMillisecond);

void BM_RealignAllLanguages(benchmark::State& state)
{
    const lumetra::Project& project = bigProject();
    const lumetra::MeasureContext context = measure(project.settings);
    for (auto _ : state) {
        lumetra::Project copy = project;
        lumetra::realignAllLanguages(copy, context);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["titles"] = static_cast<double>(project.titles.size());
}
BENCHMARK(BM_RealignAllLanguages)->Unit(benchmark::kMillisecond);

} // namespace
