// Titles edited and deleted at the operator's desk, through the real application on a real X
// server: a private Xvfb under openbox is started here, the application (LumetraApp, as the
// `lumetra` binary runs it) opens its project files through its own open path and shows their
// windows, and the pointer and keys come through XTest, sent from a thread of their own.
//
// Measured: the CPU time of the application's GUI thread (CLOCK_THREAD_CPUTIME_ID) from the first
// event sent until the application is idle again: what was asked for is done and no event at all
// reached the application for 1.3 s (longer than any of its own delays, so a spelling check that
// waits a second after a change, and its run over the titles, are counted). Work of other threads
// (an autosave's encoding, a pairing in the background) is left out, as is the GUI thread's
// handling of a result that comes back later than that; so are the time spent waiting and the X
// server's own work.
//
// - BM_DeskEditOneTitle: a double click on a title in the middle of the list, the text replaced
//   by typed keys (Ctrl+A, then 17 letters 25 ms apart, each one repainted), Return. The sizes take
//   turns round by round (1,000, 5,000 and 50,000 titles cut from a generated play, as an import
//   makes them); the counters give the median of each. The goal is the commit's, Return until idle
//   (the undo step, the list, the window, the spelling check it sets off): at most 3 ms at 5,000
//   titles, and at 50,000 titles at most 1.3 times the figure at 1,000. The double click
//   (openMs) and each typed key (keyMs) are reported beside it.
// - BM_DeskDeleteAndUndo: a title selected, the Delete key, then Ctrl+Z, in the largest project the
//   application opens (100,000 titles, a file just under 100 MB: three languages and their
//   scripts) and, taking turns with it, in the play of 1,000 titles. Goal: each under 100 ms.
//
// The cursor does not blink (a desktop setting): its repaints every half second are no part of an
// edit. Spelling uses the system's English dictionary, as a user's machine has it.

#include "app/document/ProjectFile.h"
#include "app/document/TitleMaking.h"
#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/TitlesModel.h"
#include "app/project/LumetraDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "bench/support/DeskInput.h"
#include "bench/support/GeneratedPlay.h"
#include "engine/fonts/Fonts.h"
#include "tests/support/PrivateFolders.h"
#include "tests/support/RealX.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;
using bench::DeskInput;

constexpr int quietMs = 1300;
constexpr double editGoalMs = 3.0;
constexpr double editGoalRatio = 1.3;
constexpr double deleteGoalMs = 100.0;
const std::vector<size_t> editSizes{1000, 5000, 50000};
constexpr size_t referenceSize = 1000;
constexpr int typedKeys = 18; // Ctrl+A and 17 letters

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every event the application's thread delivers, but those of the settling's own timer.
class EventCount : public QObject {
public:
    QObject* own = nullptr;
    quint64 events = 0;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (watched != own) ++events;
        return false;
    }
};

// The titles of `count`, cut from as many copies of the generated play as they take, as an import
// cuts them (the script kept, each title tied to its speech).
Project play(size_t count)
{
    const ProjectSettings& settings = ProjectSettings::defaultSettings();
    const MeasureContext measure = deviceMeasureContext(settings.device, settings.style, 6.0);
    for (int copies = 1;; copies *= 2) {
        std::u16string text = bench::generatedPlay(copies);
        const Titles titles = makeTitles(text, measure, count);
        if (titles.size() < count) continue;
        Project p;
        p.titles = Titles(std::vector<TitleItem>(titles.begin(), titles.begin() + std::ptrdiff_t(count)));
        p.scriptText = PackedText(std::move(text));
        p.scriptName = u"Play.txt";
        return p;
    }
}

// The largest project that opens: 100,000 titles with as many languages (every title translated,
// each language with its script) as keep the file under 100 MB.
Project largestProject(size_t& fileBytes)
{
    Project p = play(maxProjectTitles);
    fileBytes = encodeProject(p).size();
    const std::u16string codes[] = {u"de", u"fr", u"it", u"es", u"nl", u"pt"};
    for (const std::u16string& code : codes) {
        Project more = p;
        if (!more.languages) more.languages.emplace();
        more.languages->push_back({code, u"Play " + code + u".txt", p.scriptText, u"DeepL"});
        for (auto it = more.titles.begin(); it != more.titles.end(); ++it) it->setLines(it->lines, code);
        const size_t bytes = encodeProject(more).size();
        if (bytes > maxProjectFileBytes) break;
        p = std::move(more);
        fileBytes = bytes;
    }
    return p;
}

struct Window {
    size_t titles = 0;
    LumetraDocument* document = nullptr;
    DocumentWindow* window = nullptr;
    int edits = 0;
};

// The desk: the X server, the application and its windows, made once for both benchmarks.
struct Desk {
    QTemporaryDir home;
    QTemporaryDir files;
    std::unique_ptr<testing::RealX> server;
    std::unique_ptr<QApplication> qapp;
    std::unique_ptr<DeskInput> input;
    EventCount counter;
    std::unique_ptr<LumetraApp> app;
    std::map<size_t, Window> windows; // by title count
    size_t largestBytes = 0;
    QString error;

    Desk()
    {
        testing::usePrivateFolders(home, "/usr/share/hunspell");
        server = std::make_unique<testing::RealX>(testing::RealX::Kind::desk);
        if (server->display().isEmpty()) {
            error = QStringLiteral("no X server: ") + server->error();
            return;
        }
        ::setenv("DISPLAY", server->display().constData(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.filePath("no-session-bus")).toLocal8Bit().constData(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "lumetra";
        static char* argv[] = {name, nullptr};
        qapp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Lumetra"));
        QApplication::setOrganizationName(QStringLiteral("Lumetra"));
        QApplication::setCursorFlashTime(0);
        input = std::make_unique<DeskInput>(server->display());
        if (!input->ok()) {
            error = QStringLiteral("no XTest connection");
            return;
        }

        std::vector<size_t> sizes = editSizes;
        QStringList paths;
        auto write = [&](size_t titles, const Project& project) {
            const QString path = files.filePath(QStringLiteral("play %1.lumetra").arg(titles));
            QFile file(path);
            const std::string bytes = encodeProject(project);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                error = QStringLiteral("could not write ") + path;
            paths << path;
        };
        for (size_t titles : sizes) write(titles, play(titles));
        write(maxProjectTitles, largestProject(largestBytes));
        sizes.push_back(maxProjectTitles);

        LumetraApp::Options options;
        options.recoveryFolder = home.filePath(QStringLiteral("recovery"));
        options.instanceName = home.filePath(QStringLiteral("socket"));
        app = std::make_unique<LumetraApp>(options);
        app->start(paths);
        const auto documents = app->controller().documents();
        if (documents.size() != sizes.size()) {
            error = QStringLiteral("the projects did not open");
            return;
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            Window& w = windows[sizes[i]];
            w.titles = sizes[i];
            w.document = static_cast<LumetraDocument*>(documents[i]);
            w.window = app->windowOf(documents[i]);
        }
        qapp->installEventFilter(&counter);
        settle([] { return true; }, quietMs, 120000);
    }

    ~Desk()
    {
        if (qapp) qapp->removeEventFilter(&counter);
        input.reset();
        // The application and its windows go before the QApplication, the X server last.
        app.reset();
        qapp.reset();
        server.reset();
    }

    // Runs the event loop until `done` holds, the thread pool is idle and no event came for
    // `quiet` ms; false when that takes longer than `timeoutMs`.
    bool settle(const std::function<bool()>& done, int quiet, int timeoutMs)
    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        counter.own = &timer;
        quint64 seen = counter.events;
        QElapsedTimer clock;
        clock.start();
        bool settled = false;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (counter.events == seen && done()) {
                settled = true;
                loop.quit();
            } else if (clock.elapsed() > timeoutMs) {
                loop.quit();
            } else {
                seen = counter.events;
                timer.start(quiet);
            }
        });
        timer.start(quiet);
        loop.exec();
        counter.own = nullptr;
        return settled;
    }

    // The GUI thread's CPU time for `steps` sent and what they cause, in ms; negative when the
    // application did not get to `done`.
    double measure(std::vector<bench::DeskStep> steps, const std::function<bool()>& done)
    {
        const double before = threadCpuMs();
        input->send(std::move(steps));
        const bool settled = settle(done, quietMs, 60000);
        const double after = threadCpuMs();
        input->finish();
        return settled ? after - before : -1;
    }

    // The window in front with the keyboard, the list at `index` in the middle of its view.
    bool bringForward(Window& w, size_t index)
    {
        QWidget* window = w.window;
        window->raise();
        window->activateWindow();
        EditView* list = w.window->editView();
        const Uuid id = w.document->project().titles[index].id;
        list->table()->scrollTo(list->model()->index(list->model()->rowOf(id), int(Column::title)),
                                QAbstractItemView::PositionAtCenter);
        return settle([&] { return QApplication::activeWindow() == window && window->windowHandle()->isExposed(); }, 200,
                      10000);
    }

    // The centre of a title's text cell, in root coordinates.
    QPoint cellOf(Window& w, size_t index)
    {
        EditView* list = w.window->editView();
        const Uuid id = w.document->project().titles[index].id;
        const QModelIndex cell = list->model()->index(list->model()->rowOf(id), int(Column::title));
        return list->table()->viewport()->mapToGlobal(list->table()->visualRect(cell).center());
    }

    void select(Window& w, size_t index)
    {
        EditView* list = w.window->editView();
        const Uuid id = w.document->project().titles[index].id;
        list->table()->selectionModel()->setCurrentIndex(list->model()->index(list->model()->rowOf(id), int(Column::title)),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->table()->setFocus(Qt::OtherFocusReason);
    }

    struct Edit {
        double open = -1, type = -1, commit = -1;
        double total() const { return open < 0 || type < 0 || commit < 0 ? -1 : open + type + commit; }
    };

    // One title of the middle of the list: double click, Ctrl+A and new text typed, Return.
    Edit edit(Window& w)
    {
        Edit e;
        const size_t index = w.titles / 2;
        if (!bringForward(w, index)) return e;
        select(w, index - 1);
        if (!settle([] { return true; }, 200, 10000)) return e;
        EditView* list = w.window->editView();
        e.open = measure(DeskInput::doubleClick(cellOf(w, index)), [&] {
            return list->field() && list->field()->hasFocus();
        });
        if (e.open < 0) return e;
        // Letters only, different each time, so every edit changes the title.
        const char letter = char('a' + w.edits++ % 26);
        const std::string text = std::string("edited in place ") + letter;
        static_assert(sizeof("edited in place x") == typedKeys);
        std::vector<bench::DeskStep> typing = DeskInput::press("a", "Control_L");
        for (const auto& step : DeskInput::type(text, 25)) typing.push_back(step);
        e.type = measure(typing, [&] { return list->field() && list->field()->text() == QString::fromStdString(text); });
        if (e.type < 0) return e;
        QUndoStack* undo = w.document->undoStack();
        const int steps = undo->index();
        e.commit = measure(DeskInput::press("Return"), [&] {
            return !list->field() && undo->index() == steps + 1 && undo->undoText() == QStringLiteral("Edit Title");
        });
        return e;
    }

    struct DeleteUndo {
        double remove = -1, undo = -1;
    };

    DeleteUndo deleteAndUndo(Window& w)
    {
        DeleteUndo d;
        const size_t index = w.titles / 2;
        if (!bringForward(w, index)) return d;
        select(w, index);
        if (!settle([] { return true; }, 200, 10000)) return d;
        QUndoStack* undo = w.document->undoStack();
        const int steps = undo->index();
        const size_t count = w.document->project().titles.size();
        d.remove = measure(DeskInput::press("Delete"), [&] {
            return w.document->project().titles.size() == count - 1 && undo->index() == steps + 1;
        });
        if (d.remove < 0) return d;
        d.undo = measure(DeskInput::press("z", "Control_L"), [&] {
            return w.document->project().titles.size() == count && undo->index() == steps;
        });
        return d;
    }
};

std::unique_ptr<Desk> made;

Desk& desk()
{
    if (!made) made = std::make_unique<Desk>();
    return *made;
}

void BM_DeskEditOneTitle(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.error.isEmpty()) {
        state.SkipWithError(d.error.toStdString().c_str());
        return;
    }
    // Each window's first edit makes what an edit reuses (the field's fonts, the dictionary).
    for (size_t titles : editSizes) d.edit(d.windows[titles]);
    std::map<size_t, std::vector<double>> opens, typings, commits;
    for (auto _ : state) {
        double at5000 = 0;
        for (size_t titles : editSizes) {
            const Desk::Edit e = d.edit(d.windows[titles]);
            if (e.total() < 0) {
                std::fprintf(stderr, "%zu titles: the edit did not come through (%g %g %g)\n", titles, e.open, e.type,
                             e.commit);
                state.SkipWithError("an edit did not come through");
                return;
            }
            opens[titles].push_back(e.open);
            typings[titles].push_back(e.type / double(typedKeys));
            commits[titles].push_back(e.commit);
            if (titles == 5000) at5000 = e.commit;
        }
        state.SetIterationTime(at5000 / 1e3);
    }
    for (size_t titles : editSizes) {
        const std::string n = std::to_string(titles);
        state.counters["commitMs_" + n] = median(commits[titles]);
        state.counters["openMs_" + n] = median(opens[titles]);
        state.counters["keyMs_" + n] = median(typings[titles]);
    }
    const double reference = median(commits[referenceSize]);
    state.counters["ratio_50000"] = reference > 0 ? median(commits[50000]) / reference : 0;
    state.counters["goalMs_5000"] = editGoalMs;
    state.counters["goalRatio"] = editGoalRatio;
}
BENCHMARK(BM_DeskEditOneTitle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

void BM_DeskDeleteAndUndo(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.error.isEmpty()) {
        state.SkipWithError(d.error.toStdString().c_str());
        return;
    }
    const std::vector<size_t> sizes{referenceSize, maxProjectTitles};
    std::map<size_t, std::vector<double>> removes, undos;
    for (auto _ : state) {
        double largest = 0;
        for (size_t titles : sizes) {
            const Desk::DeleteUndo r = d.deleteAndUndo(d.windows[titles]);
            if (r.remove < 0 || r.undo < 0) {
                std::fprintf(stderr, "%zu titles: the %s did not come through\n", titles, r.remove < 0 ? "deletion" : "undo");
                state.SkipWithError("a deletion or its undo did not come through");
                return;
            }
            removes[titles].push_back(r.remove);
            undos[titles].push_back(r.undo);
            if (titles == maxProjectTitles) largest = std::max(r.remove, r.undo);
        }
        state.SetIterationTime(largest / 1e3);
    }
    for (size_t titles : sizes) {
        const std::string n = std::to_string(titles);
        state.counters["deleteMs_" + n] = median(removes[titles]);
        state.counters["undoMs_" + n] = median(undos[titles]);
    }
    state.counters["fileMB_100000"] = double(d.largestBytes) / double(1 << 20);
    state.counters["goalMs"] = deleteGoalMs;
}
BENCHMARK(BM_DeskDeleteAndUndo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

// The desk goes after the last benchmark, before the program's static objects: the application,
// the QApplication and then the X server, in that order.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    made.reset();
    benchmark::Shutdown();
    return 0;
}
