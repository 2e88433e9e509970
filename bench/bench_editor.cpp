// The titles list with a 3,000-title project: opening it, scrolling from top to bottom, and the
// reaction to an edit of one title. Counters report how many lines were measured for fits and
// how many row heights were laid out, so work that should not happen shows as a number.

#include "app/editor/EditView.h"
#include "app/editor/TitleFits.h"
#include "app/editor/TitlesDelegate.h"
#include "app/editor/TitlesModel.h"
#include "bench/support/Application.h"
#include "bench/support/GeneratedPlay.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <cstdlib>
#include <memory>

namespace {

using namespace lumetra;

using bench::ensureApplication;

// 3,000 titles cut from the generated play: one or two lines of about 38 characters, a few
// announcements and blackouts among them.
Project largeProject()
{
    const std::u16string play = bench::generatedPlay(1);
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : play) {
        if (c == u' ' || c == u'\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    Project p;
    size_t w = 0;
    auto line = [&] {
        std::u16string out;
        while (out.size() < 34) {
            if (!out.empty()) out += u' ';
            out += words[w++ % words.size()];
        }
        return out;
    };
    for (int i = 0; i < 3000; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.who = i % 17 == 0 ? u"" : (i % 2 ? u"HAMLET" : u"OPHELIA");
        if (i % 97 != 5) {
            t.lines.push_back(line());
            if (i % 3) t.lines.push_back(line());
        }
        p.titles.push_back(std::move(t));
    }
    return p;
}

struct Bench {
    Project project = largeProject();
    std::shared_ptr<int64_t> measured = std::make_shared<int64_t>(0);
    std::unique_ptr<EditView> view;

    Bench()
    {
        ensureApplication();
        auto factory = [measured = measured](const ProjectSettings& settings, double minLetterWidthPx) {
            MeasureContext m = deviceMeasureContext(settings.device, settings.style, minLetterWidthPx);
            m.width = [inner = m.width, measured](std::u16string_view s) {
                ++*measured;
                return inner(s);
            };
            return m;
        };
        view = std::make_unique<EditView>(ProjectBinding{[this]() -> const Project& { return project; }, {}},
                                          EditView::Callbacks{}, nullptr, factory);
        view->resize(1000, 700);
    }

    void showAndLayOut()
    {
        view->show();
        QCoreApplication::processEvents();
        view->layoutRowHeights();
        view->table()->viewport()->repaint();
    }
};

void BM_EditorOpen(benchmark::State& state)
{
    int64_t measured = 0, heights = 0;
    for (auto _ : state) {
        Bench b;
        b.showAndLayOut();
        measured = *b.measured;
        heights = b.view->rowHeights().measurements();
        state.PauseTiming();
        b.view.reset();
        state.ResumeTiming();
    }
    state.counters["linesMeasured"] = double(measured);
    state.counters["rowHeightsLaidOut"] = double(heights);
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

void BM_EditorScrollTopToBottom(benchmark::State& state)
{
    Bench b;
    b.showAndLayOut();
    QScrollBar* bar = b.view->table()->verticalScrollBar();
    const int64_t measuredBefore = *b.measured;
    const qint64 heightsBefore = b.view->rowHeights().measurements();
    int64_t pages = 0;
    for (auto _ : state) {
        bar->setValue(0);
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            b.view->table()->viewport()->repaint();
            ++pages;
        }
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.counters["linesMeasured"] = double(*b.measured - measuredBefore);
    state.counters["rowHeightsLaidOut"] = double(b.view->rowHeights().measurements() - heightsBefore);
}
BENCHMARK(BM_EditorScrollTopToBottom)->Unit(benchmark::kMillisecond);

void BM_EditorEditOneTitle(benchmark::State& state)
{
    Bench b;
    b.showAndLayOut();
    const int64_t measuredBefore = *b.measured;
    const qint64 heightsBefore = b.view->rowHeights().measurements();
    int64_t edits = 0;
    for (auto _ : state) {
        TitleItem& t = b.project.titles[1500];
        t.lines = {u"An edit of one title, number " + utf16(std::to_string(edits++))};
        b.view->projectChanged();
        QCoreApplication::processEvents(); // the batched row change and its height
        b.view->table()->viewport()->repaint();
    }
    state.counters["linesMeasuredPerEdit"] =
        benchmark::Counter(double(*b.measured - measuredBefore), benchmark::Counter::kAvgIterations);
    state.counters["rowHeightsPerEdit"] = benchmark::Counter(
        double(b.view->rowHeights().measurements() - heightsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorEditOneTitle)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The parts of the reaction to one edit, each over all 3,000 titles.
void BM_EditorRecomputeFits(benchmark::State& state)
{
    Bench b;
    TitleFits fits;
    fits.recompute(b.project, std::nullopt, 6.0);
    for (auto _ : state) {
        fits.recompute(b.project, std::nullopt, 6.0);
        benchmark::DoNotOptimize(fits.fits().size());
    }
}
BENCHMARK(BM_EditorRecomputeFits)->Unit(benchmark::kMicrosecond);

void BM_EditorRowsAndCounts(benchmark::State& state)
{
    Bench b;
    for (auto _ : state) {
        std::vector<TitleRow> rows;
        rows.reserve(b.project.titles.size());
        for (const TitleItem& t : b.project.titles) rows.push_back(makeTitleRow(t, std::nullopt, b.view->titleFits()));
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(titleCounts(b.project, std::nullopt, b.view->titleFits().fits()));
    }
}
BENCHMARK(BM_EditorRowsAndCounts)->Unit(benchmark::kMicrosecond);

} // namespace
