// The structure review's script page over the generated play (thousands of paragraphs): the first
// show, a full reload after a role change, and scrolling from top to bottom. Counters report how
// many row heights were measured, so work that should not happen shows as a number; the slowest
// frame of a scroll is reported beside the mean.

#include "app/structure/ScriptPage.h"
#include "bench/support/Application.h"
#include "bench/support/GeneratedPlay.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdlib>
#include <memory>

namespace {

using namespace lumetra;

using bench::ensureApplication;

// Two copies of the play: about 6,000 paragraphs.
const std::vector<ReviewParagraph>& playParagraphs()
{
    static const std::vector<ReviewParagraph> paragraphs = reviewParagraphs(bench::generatedPlay(2));
    return paragraphs;
}

struct Bench {
    StructureModelObject model;
    std::unique_ptr<ScriptPage> page;

    Bench()
    {
        ensureApplication();
        model.model().setParagraphs(playParagraphs());
        page = std::make_unique<ScriptPage>();
        page->resize(900, 700);
    }

    void show()
    {
        page->setModel(&model);
        page->show();
        QCoreApplication::processEvents();
        page->list()->viewport()->repaint();
    }
};

void BM_StructureFirstShow(benchmark::State& state)
{
    qint64 measured = 0;
    for (auto _ : state) {
        Bench b;
        b.show();
        measured = b.page->heights().measurements();
        state.PauseTiming();
        b.page.reset();
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = double(playParagraphs().size());
    state.counters["heightsMeasured"] = double(measured);
}
BENCHMARK(BM_StructureFirstShow)->Unit(benchmark::kMillisecond);

// A role change from the menu: the model rebuilds, commits, and the page reloads every row.
void BM_StructureReloadAfterChange(benchmark::State& state)
{
    Bench b;
    b.show();
    b.page->list()->verticalScrollBar()->setValue(b.page->list()->verticalScrollBar()->maximum() / 2);
    const qint64 before = b.page->heights().measurements();
    const qint64 reloadsBefore = b.page->reloads();
    const int64_t id = b.model.model().visible()[b.model.model().visible().size() / 2].id;
    bool notSpoken = false;
    for (auto _ : state) {
        notSpoken = !notSpoken;
        b.model.model().applyChange(notSpoken ? ParagraphRole::direction() : ParagraphRole::speech(u"HAMLET"), {id});
        b.page->list()->viewport()->repaint();
    }
    state.counters["reloads"] = benchmark::Counter(double(b.page->reloads() - reloadsBefore), benchmark::Counter::kAvgIterations);
    state.counters["heightsMeasuredPerChange"] =
        benchmark::Counter(double(b.page->heights().measurements() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StructureReloadAfterChange)->Unit(benchmark::kMillisecond);

// One frame per scroll step of three lines' height, as a wheel scrolls, from the top to the bottom.
void BM_StructureScrollTopToBottom(benchmark::State& state)
{
    Bench b;
    b.show();
    QScrollBar* bar = b.page->list()->verticalScrollBar();
    const qint64 before = b.page->heights().measurements();
    int64_t frames = 0;
    qint64 slowestNs = 0;
    qint64 totalNs = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        bar->setValue(0);
        for (int value = 0; value <= bar->maximum(); value += 60) {
            frame.start();
            bar->setValue(value);
            b.page->list()->viewport()->repaint();
            const qint64 ns = frame.nsecsElapsed();
            slowestNs = std::max(slowestNs, ns);
            totalNs += ns;
            ++frames;
        }
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["meanFrameMs"] = frames ? double(totalNs) / double(frames) / 1e6 : 0.0;
    state.counters["slowestFrameMs"] = double(slowestNs) / 1e6;
    state.counters["heightsMeasured"] = double(b.page->heights().measurements() - before);
}
BENCHMARK(BM_StructureScrollTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
