// The most work lost when the application is killed (kill -9) while the operator edits without a
// pause: copies of the document are taken with the real delay, an edit lands every 200 ms, and
// the process dies at moments spread over the autosave cycle. What the copy left on disk holds is
// compared with the moment of the kill. Each run is its own process; they run side by side.
// And what a copy costs: the time the autosave holds the GUI thread with a 5,000-title project in
// four languages (goal: under 5 ms, every 5 s while the operator edits), beside the whole copy
// (encoding and writing it to the disk), which runs on a worker.

#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentPrompter.h"
#include "app/platform/RecoveryStore.h"

#include "bench/support/GeneratedPlay.h"
#include "engine/Text.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

char programPath[4096];
constexpr int editEveryMs = 200;

struct NoPrompter : lumetra::DocumentPrompter {
    SaveAnswer askSaveChanges(lumetra::Document&) override { return SaveAnswer::cancel; }
    QString chooseSavePath(lumetra::Document&, const QString&) override { return {}; }
    QStringList chooseFilesToOpen(const QString&) override { return {}; }
    bool confirmRevert(lumetra::Document&) override { return false; }
    bool offerRecovery(const QStringList&) override { return false; }
    void showError(const QString&, const QString&) override {}
};

// The child: edits one document steadily, each edit naming the moment it was made, until killed.
// Starting takes a while on a busy machine: the work lost is counted from the first edit.
int editUntilKilled(const QString& folder)
{
    QDir().mkpath(folder);
    NoPrompter prompter;
    lumetra::DocumentController::Options options;
    options.factory = [] { return std::make_unique<lumetra::LumetraDocument>(); };
    options.recoveryFolder = folder;
    lumetra::DocumentController controller(prompter, options);
    auto* document = static_cast<lumetra::LumetraDocument*>(controller.newDocument());
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&] {
        // The moment editing began, for the case of a kill before any copy.
        if (document->revision() == 0) {
            QFile first(folder + QStringLiteral("/first"));
            if (first.open(QIODevice::WriteOnly)) first.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
        }
        lumetra::Project project = document->project();
        project.scriptName = QString::number(QDateTime::currentMSecsSinceEpoch()).toStdU16String();
        document->setProject(std::move(project), QStringLiteral("Typing"));
    });
    edits.start(editEveryMs);
    return QCoreApplication::exec();
}

// The moment of the last edit the copy in `folder` holds; 0 when there is none.
qint64 copiedEdit(const QString& folder)
{
    lumetra::RecoveryStore store(folder);
    qint64 latest = 0;
    for (const auto& copy : store.entries()) {
        QFile file(copy.dataPath);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        try {
            const auto project = lumetra::decodeProject(std::string_view(bytes.constData(), size_t(bytes.size())));
            latest = std::max(latest, QString::fromStdU16String(project.scriptName.value_or(u"0")).toLongLong());
        } catch (const std::exception&) {
        }
    }
    return latest;
}

void BM_WorkLostOnKillDuringSteadyEditing(benchmark::State& state)
{
    // Kill moments from the first edit on, over three autosave cycles, 0.37 s apart, so that some
    // fall just before a copy.
    std::vector<int> killAfterMs;
    for (int ms = 500; ms <= 16000; ms += 370) killAfterMs.push_back(ms);
    double worst = 0, total = 0;
    for (auto _ : state) {
        QTemporaryDir root;
        std::vector<std::unique_ptr<QProcess>> children;
        for (size_t i = 0; i < killAfterMs.size(); ++i) {
            auto child = std::make_unique<QProcess>();
            child->start(QString::fromLocal8Bit(programPath),
                         {QStringLiteral("--edit"), root.filePath(QString::number(i))});
            children.push_back(std::move(child));
        }
        // The moment each child made its first edit, once it has; then the moment it was killed.
        std::vector<qint64> first(children.size(), 0), killed(children.size(), 0);
        const qint64 giveUp = QDateTime::currentMSecsSinceEpoch() + 120'000;
        for (size_t done = 0; done < children.size() && QDateTime::currentMSecsSinceEpoch() < giveUp;) {
            QThread::msleep(5);
            for (size_t i = 0; i < children.size(); ++i) {
                if (first[i] == 0) {
                    QFile file(root.filePath(QString::number(i)) + QStringLiteral("/first"));
                    if (file.open(QIODevice::ReadOnly)) first[i] = file.readAll().toLongLong();
                }
                if (first[i] > 0 && killed[i] == 0 && QDateTime::currentMSecsSinceEpoch() - first[i] >= killAfterMs[i]) {
                    children[i]->kill(); // SIGKILL: nothing runs after it
                    killed[i] = QDateTime::currentMSecsSinceEpoch();
                    ++done;
                }
            }
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (killed[i] == 0) {
                children[i]->kill();
                state.SkipWithError("a child never started editing");
                continue;
            }
            children[i]->waitForFinished(5000);
            const qint64 copied = copiedEdit(root.filePath(QString::number(i)));
            // Without a copy, everything since the first edit is gone.
            const double lost = double(killed[i] - (copied > 0 ? copied : first[i])) / 1000.0;
            if (qEnvironmentVariableIsSet("LUMETRA_BENCH_VERBOSE"))
                std::fprintf(stderr, "killed %d ms after the first edit: %s, %.2f s lost\n", killAfterMs[i],
                             copied > 0 ? "copy" : "no copy", lost);
            worst = std::max(worst, lost);
            total += lost;
        }
    }
    state.counters["mostLostSeconds"] = worst;
    state.counters["meanLostSeconds"] = total / double(killAfterMs.size() * size_t(state.iterations()));
    state.counters["runs"] = double(killAfterMs.size());
}
BENCHMARK(BM_WorkLostOnKillDuringSteadyEditing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 5,000 titles of one or two lines, each translated into four languages.
lumetra::Project playInFourLanguages()
{
    const std::u16string play = lumetra::bench::generatedPlay(1);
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
    lumetra::Project project;
    project.scriptText = play;
    const std::vector<std::u16string> codes{u"fr", u"de", u"es", u"it"};
    project.languages.emplace();
    for (const auto& code : codes) project.languages->push_back({code, std::nullopt, std::nullopt, std::nullopt});
    size_t w = 0;
    for (int i = 0; i < 5000; ++i) {
        lumetra::TitleItem title;
        title.id = lumetra::Uuid::generate();
        title.who = i % 2 ? u"HAMLET" : u"OPHELIA";
        std::vector<std::u16string> own{lumetra::bench::lineOfWords(words, w)};
        if (i % 3) own.push_back(lumetra::bench::lineOfWords(words, w));
        title.lines = own;
        title.speech = i / 3;
        lumetra::Translations translations;
        for (const auto& code : codes) {
            std::vector<std::u16string> lines;
            for (const auto& line : own) lines.push_back(u"[" + code + u"] " + line);
            translations.emplace(code, std::move(lines));
        }
        title.translations = std::move(translations);
        project.titles.push_back(std::move(title));
    }
    return project;
}

struct Autosaving {
    QTemporaryDir folder;
    NoPrompter prompter;
    std::unique_ptr<lumetra::DocumentController> controller;
    lumetra::LumetraDocument* document = nullptr;
    int edits = 0;

    Autosaving()
    {
        lumetra::DocumentController::Options options;
        options.factory = [] { return std::make_unique<lumetra::LumetraDocument>(); };
        options.recoveryFolder = folder.filePath(QStringLiteral("recovery"));
        options.autosaveDelayMs = -1;
        controller = std::make_unique<lumetra::DocumentController>(prompter, options);
        document = static_cast<lumetra::LumetraDocument*>(controller->newDocument());
        document->setProject(playInFourLanguages(), QStringLiteral("Import"));
    }

    // One title typed anew: the document is edited since its last copy.
    void edit()
    {
        lumetra::Project project = document->project();
        project.titles[2500].lines = {u"Typed " + lumetra::utf16(std::to_string(++edits))};
        document->setProject(std::move(project), QStringLiteral("Edit Title"));
    }
};

void BM_AutosaveOnTheGuiThread(benchmark::State& state)
{
    Autosaving a;
    double whole = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.edit();
        state.ResumeTiming();
        a.controller->autosaveNow();
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        a.controller->waitForCopies();
        whole += double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["titles"] = 5000;
    state.counters["languages"] = 4;
    state.counters["goalMs"] = 5;
    state.counters["copyBytes"] = double(a.document->write(lumetra::LumetraDocument::projectContentType()).size());
    // What the worker still had to do once the GUI thread was free again.
    state.counters["workerMs"] = whole / double(state.iterations());
}
// A fixed count: the GUI thread's part is now so small that a time-driven count would wait out the
// worker's write thousands of times.
BENCHMARK(BM_AutosaveOnTheGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

// The whole copy, encoding and writing to the disk, waited for.
void BM_AutosaveWholeCopy(benchmark::State& state)
{
    Autosaving a;
    for (auto _ : state) {
        state.PauseTiming();
        a.edit();
        state.ResumeTiming();
        a.controller->autosaveNow();
        a.controller->waitForCopies();
    }
    state.counters["titles"] = 5000;
    state.counters["languages"] = 4;
}
BENCHMARK(BM_AutosaveWholeCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::strncpy(programPath, argv[0], sizeof programPath - 1);
    QCoreApplication application(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--edit") == 0) return editUntilKilled(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
