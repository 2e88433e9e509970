// The titles list of a long play: opening it, scrolling it, and one title edited as the operator
// edits it (the text stored as one undo step of the document, the list's reaction, the rows
// painted). The edit's goal is under 5 ms with 5,000 titles; the list opens and scrolls 100,000
// titles laying out only the rows in view. Counters report how many lines were measured for fits
// and how many row heights were laid out, so work that should not happen shows as a number.

#include "app/document/TitleEditing.h"
#include "app/editor/EditView.h"
#include "app/editor/TitleFits.h"
#include "app/editor/TitlesDelegate.h"
#include "app/editor/TitlesModel.h"
#include "app/project/LumetraDocument.h"
#include "bench/support/Application.h"
#include "bench/support/GeneratedPlay.h"
#include "engine/Utilities.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace lumetra;

using bench::ensureApplication;

constexpr int playTitles = 5000;
constexpr double editGoalMs = 5.0;

// Titles cut from the generated play: one or two lines of about 38 characters, a few
// announcements and blackouts among them.
Project largeProject(int count)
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
    p.titles.reserve(size_t(count));
    size_t w = 0;
    auto line = [&] { return bench::lineOfWords(words, w); };
    for (int i = 0; i < count; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.who = i % 17 == 0 ? u"" : (i % 2 ? u"HAMLET" : u"OPHELIA");
        if (i % 97 != 5) {
            std::vector<std::u16string> lines{line()};
            if (i % 3) lines.push_back(line());
            t.lines = lines;
        }
        p.titles.push_back(std::move(t));
    }
    return p;
}

// The list over a document of `count` titles, measured in the real font; every width asked for
// is counted.
struct Bench {
    QTemporaryDir pending;
    LumetraDocument document{std::filesystem::path(pending.path().toStdString())};
    std::shared_ptr<int64_t> measured = std::make_shared<int64_t>(0);
    std::unique_ptr<EditView> view;

    explicit Bench(int count, bool withView = true)
    {
        ensureApplication();
        document.setProject(largeProject(count), QStringLiteral("Import"));
        document.undoStack()->clear();
        if (withView) makeView();
    }

    // The list fits every title as it is built.
    void makeView()
    {
        auto factory = [measured = measured](const ProjectSettings& settings, double minLetterWidthPx) {
            MeasureContext m = deviceMeasureContext(settings.device, settings.style, minLetterWidthPx);
            m.width = [inner = m.width, measured](std::u16string_view s) {
                ++*measured;
                return inner(s);
            };
            return m;
        };
        view = std::make_unique<EditView>(EditView::binding(document), EditView::Callbacks{}, nullptr, factory);
        QObject::connect(&document, &LumetraDocument::projectChanged, view.get(),
                         [this](const ProjectChange& change) { view->projectChanged(change); });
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
    const int count = int(state.range(0));
    int64_t measured = 0, heights = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Bench>(count, false);
        state.ResumeTiming();
        b->makeView();
        b->showAndLayOut();
        measured = *b->measured;
        heights = b->view->rowHeights().measurements();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["titles"] = double(count);
    state.counters["linesMeasured"] = double(measured);
    state.counters["rowHeightsLaidOut"] = double(heights);
}
BENCHMARK(BM_EditorOpen)->Arg(playTitles)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page down at a time from the top, each page painted: what the operator's scrolling costs.
void BM_EditorScrollPage(benchmark::State& state)
{
    const int count = int(state.range(0));
    Bench b(count);
    b.showAndLayOut();
    QScrollBar* bar = b.view->table()->verticalScrollBar();
    const qint64 heightsBefore = b.view->rowHeights().measurements();
    int64_t pages = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) bar->setValue(0);
        bar->setValue(bar->value() + bar->pageStep());
        b.view->table()->viewport()->repaint();
        ++pages;
    }
    state.counters["titles"] = double(count);
    state.counters["rowHeightsPerPage"] =
        double(b.view->rowHeights().measurements() - heightsBefore) / double(std::max<int64_t>(pages, 1));
}
BENCHMARK(BM_EditorScrollPage)->Arg(playTitles)->Arg(100000)->Unit(benchmark::kMicrosecond);

// From the first title to the last and back, as Ctrl+End and Ctrl+Home do.
void BM_EditorJumpToEnd(benchmark::State& state)
{
    const int count = int(state.range(0));
    Bench b(count);
    b.showAndLayOut();
    QScrollBar* bar = b.view->table()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->maximum());
        b.view->table()->viewport()->repaint();
        bar->setValue(0);
        b.view->table()->viewport()->repaint();
    }
    state.counters["titles"] = double(count);
}
BENCHMARK(BM_EditorJumpToEnd)->Arg(100000)->Unit(benchmark::kMillisecond);

// One title's text typed and stored, as the inline field's commit does: the project copied with
// the new text, the undo step, the list's reaction and the rows painted.
void BM_EditorEditOneTitle(benchmark::State& state)
{
    Bench b(playTitles);
    b.showAndLayOut();
    b.view->table()->scrollTo(b.view->model()->index(playTitles / 2, int(Column::title)),
                              QAbstractItemView::PositionAtCenter);
    b.view->table()->viewport()->repaint();
    const int64_t measuredBefore = *b.measured;
    const qint64 heightsBefore = b.view->rowHeights().measurements();
    int64_t edits = 0;
    for (auto _ : state) {
        const MeasureContext& measure = *b.view->titleFits().measure();
        Project changed = b.document.project();
        setText(changed, u"An edit of one title, number " + utf16(std::to_string(edits++)), playTitles / 2,
                std::nullopt, measure);
        b.document.setProject(std::move(changed), QStringLiteral("Edit Title"));
        QCoreApplication::processEvents(); // the batched row change and its height
        b.view->table()->viewport()->repaint();
    }
    state.counters["titles"] = double(playTitles);
    state.counters["goalMs"] = editGoalMs;
    state.counters["linesMeasuredPerEdit"] =
        benchmark::Counter(double(*b.measured - measuredBefore), benchmark::Counter::kAvgIterations);
    state.counters["rowHeightsPerEdit"] = benchmark::Counter(
        double(b.view->rowHeights().measurements() - heightsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorEditOneTitle)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The parts of the reaction to a change that moves titles, each over all 5,000 titles.
void BM_EditorRecomputeFits(benchmark::State& state)
{
    Bench b(playTitles);
    TitleFits fits;
    fits.recompute(b.document.project(), std::nullopt, 6.0);
    for (auto _ : state) {
        fits.recompute(b.document.project(), std::nullopt, 6.0);
        benchmark::DoNotOptimize(fits.tooLongCount());
    }
}
BENCHMARK(BM_EditorRecomputeFits)->Unit(benchmark::kMicrosecond);

void BM_EditorRowsAndCounts(benchmark::State& state)
{
    Bench b(playTitles);
    for (auto _ : state) {
        std::vector<TitleRow> rows;
        const Titles& titles = b.document.project().titles;
        rows.reserve(titles.size());
        for (size_t i = 0; i < titles.size(); ++i) rows.push_back(makeTitleRow(titles, i, std::nullopt, b.view->titleFits()));
        benchmark::DoNotOptimize(rows.data());
        TitleCounter counter; // a fresh one walks every title, as titleCounts does
        benchmark::DoNotOptimize(counter.count(b.document.project(), std::nullopt, b.view->titleFits()));
    }
}
BENCHMARK(BM_EditorRowsAndCounts)->Unit(benchmark::kMicrosecond);

} // namespace

#include "app/editor/InlineTitleField.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/window/WindowController.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

// A play of 5,000 titles as an import leaves it: the script text kept, each title tied to its
// speech, so the window's spoken script has the whole play to follow.
Project importedPlay()
{
    Project p = largeProject(playTitles);
    p.scriptText = bench::generatedPlay(1);
    for (size_t i = 0; i < p.titles.size(); ++i) p.titles[i].speech = int64_t(i / 4);
    return p;
}

// The whole window's path for one title typed in place: the text typed into the inline field,
// Return committing it, and everything the window does before it is painted again (the document's
// undo step, the list, the show's titles, the spoken script, the window's render).
void BM_WindowEditOneTitle(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir folder;
    LumetraApp::Options options;
    options.recoveryFolder = folder.filePath(QStringLiteral("recovery"));
    options.instanceName = folder.filePath(QStringLiteral("socket"));
    options.autosaveDelayMs = -1;
    LumetraApp app(options);
    app.start({});
    auto* document = static_cast<LumetraDocument*>(app.controller().documents().front());
    DocumentWindow* window = app.windowOf(document);
    document->setProject(importedPlay(), QStringLiteral("Import"));
    window->show();
    // Waits for the window's background work without QThreadPool::waitForDone, which also ends
    // every idle thread of the pool: the app keeps them, and the timed paint would start them again.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            while (QThreadPool::globalInstance()->activeThreadCount() > 0) {
                QThread::yieldCurrentThread();
                QCoreApplication::processEvents();
            }
        }
    };
    settle();
    EditView* list = window->editView();
    const Uuid edited = document->project().titles[playTitles / 2].id;
    list->table()->scrollTo(list->model()->index(playTitles / 2, int(Column::title)), QAbstractItemView::PositionAtCenter);
    window->repaint();
    int64_t edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list->beginEditing(edited);
        InlineTitleField* field = list->field();
        if (!field) {
            state.SkipWithError("no inline field");
            break;
        }
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Typed in place, edit %1").arg(++edits));
        settle();
        state.ResumeTiming();
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents(); // the batched row change, the window's reaction
        window->repaint();
    }
    if (document->undoStack()->undoText() != QStringLiteral("Edit Title")) state.SkipWithError("the edit was not stored");
    state.counters["titles"] = double(playTitles);
    state.counters["goalMs"] = editGoalMs;
}
BENCHMARK(BM_WindowEditOneTitle)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The copy of the whole project every edit makes (the document keeps values, never changes one
// in place). Versions share their titles and scripts, so this stays a few pointers.
void BM_EditorProjectCopy(benchmark::State& state)
{
    const Project play = importedPlay();
    // Kept, as the undo steps keep every version: each copy takes memory the process has not used.
    std::vector<Project> kept;
    for (auto _ : state) {
        kept.push_back(play);
        benchmark::DoNotOptimize(kept.back().titles);
    }
    state.counters["titles"] = double(playTitles);
}
BENCHMARK(BM_EditorProjectCopy)->Unit(benchmark::kMillisecond);

} // namespace
