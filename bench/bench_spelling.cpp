// The spelling pass of a window over a 5,000-title project: every title's text through the
// checker, as the background count and the spelling filter run it. Cold: a checker with an empty
// cache (its dictionary loaded); cached: the same pass again, answered from the cache. Counters
// report how many texts reached the dictionary and how many titles were flagged.

#include "app/editor/SpellChecker.h"
#include "app/window/Correction.h"
#include "bench/support/GeneratedPlay.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace lumetra;

// 5,000 titles of one or two lines cut from the generated play's speeches; every 40th has a typo.
Project spellingProject()
{
    const std::u16string play = bench::generatedPlay(1);
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : play) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
        if (letter) {
            word += c;
        } else if (!word.empty()) {
            // Speaker names in capitals stay out of the speeches.
            if (word.size() < 2 || !(word[1] >= u'A' && word[1] <= u'Z')) words.push_back(std::move(word));
            word.clear();
        }
    }
    Project p;
    p.titlesLanguage = u"en";
    size_t w = 0;
    auto line = [&] { return bench::lineOfWords(words, w); };
    for (int i = 0; i < 5000; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.who = i % 2 ? u"HAMLET" : u"OPHELIA";
        std::vector<std::u16string> lines{line()};
        if (i % 3) lines.push_back(line());
        if (i % 40 == 0) lines.back() += u" nihgt";
        t.lines = lines;
        p.titles.push_back(std::move(t));
    }
    return p;
}

const Project& project()
{
    static const Project p = spellingProject();
    return p;
}

std::unique_ptr<SpellChecker> loadedChecker()
{
    auto checker = std::make_unique<SpellChecker>(std::vector<std::filesystem::path>{LUMETRA_DICTIONARIES});
    checker->hasSpellingIssue(u"night", u"en", {}); // loads the dictionary
    return checker;
}

const MeasureContext& measure()
{
    static const MeasureContext m = MeasureContext::forCharacterCount(40, 2);
    return m;
}

void BM_SpellingPassCold(benchmark::State& state)
{
    size_t flagged = 0;
    int64_t checked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<SpellChecker> checker = loadedChecker();
        const int64_t before = checker->checks();
        state.ResumeTiming();
        flagged = correctionList(project(), CorrectionMode::spelling, std::nullopt, measure(), *checker).size();
        checked = checker->checks() - before;
        state.PauseTiming();
        checker.reset();
        state.ResumeTiming();
    }
    state.counters["textsChecked"] = double(checked);
    state.counters["flagged"] = double(flagged);
}
BENCHMARK(BM_SpellingPassCold)->Unit(benchmark::kMillisecond);

void BM_SpellingPassCached(benchmark::State& state)
{
    std::unique_ptr<SpellChecker> checker = loadedChecker();
    correctionList(project(), CorrectionMode::spelling, std::nullopt, measure(), *checker);
    const int64_t before = checker->checks();
    size_t flagged = 0;
    for (auto _ : state)
        flagged = correctionList(project(), CorrectionMode::spelling, std::nullopt, measure(), *checker).size();
    state.counters["textsChecked"] = double(checker->checks() - before);
    state.counters["flagged"] = double(flagged);
}
BENCHMARK(BM_SpellingPassCached)->Unit(benchmark::kMillisecond);

} // namespace
