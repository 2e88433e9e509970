// Peak memory of the whole application opening a 21 MB plain-text play, over the text's size
// (goal: at most 10). The application runs offscreen in a fresh process, as a user starts it with
// the file: it opens the text, reads and cuts it as the play's script, and shows the titles. Once
// every job has settled the process reports its peak resident size; the same launch without a
// file gives the idle application's peak, which is taken off. Both launches alternate, so the
// machine's load weighs on both alike. A 21 MB play makes far more titles than an import takes
// (maxImportedTitles): the application cuts it until the count passes that, then refuses it
// (refused=1). The 4 MB row is a play the application takes, with everything the window then keeps.

#include "bench/support/ImportPlays.h"

#include "app/platform/DocumentController.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/window/WindowController.h"
#include "engine/Text.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include "bench/support/ProcStatus.h"

#include <string>
#include <vector>

namespace {

char programPath[4096];
constexpr double goalRatio = 10;

using lumetra::bench::statusKilobytes;

// The child: the application started with `files`; once its window shows and every job has been
// quiet for a while, it prints its peak resident size in kilobytes and the number of titles.
[[noreturn]] void runChild(int argc, char** argv, const QStringList& files)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    QApplication::setOrganizationName(QStringLiteral("Lumetra"));
    const QString folder = qEnvironmentVariable("HOME") + QStringLiteral("/launch-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    lumetra::LumetraApp::Options options;
    options.recoveryFolder = folder + QStringLiteral("/recovery");
    options.instanceName = folder + QStringLiteral("/socket");
    lumetra::LumetraApp app(options);
    bool shown = false;
    QObject::connect(&app, &lumetra::LumetraApp::firstWindowShown, [&] { shown = true; });
    app.start(files);
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    size_t titles = 0;
    while (clock.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto documents = app.controller().documents();
        auto* window = documents.empty() ? nullptr : app.windowOf(documents.front());
        bool busy = !shown || !window;
        if (window) {
            const auto& model = window->model();
            titles = model.project().titles.size();
            busy = busy || model.state().working.has_value() || (!files.isEmpty() && titles == 0 && !model.state().importError);
        }
        busy = busy || QThreadPool::globalInstance()->activeThreadCount() > 0;
        if (busy) quiet.restart();
        else if (quiet.elapsed() > 1500) break;
    }
    bool refused = false;
    if (const auto documents = app.controller().documents(); !documents.empty())
        if (auto* window = app.windowOf(documents.front()); window && window->model().state().importError)
            refused = true;
    std::printf("peak %ld titles %zu refused %d\n", statusKilobytes("VmHWM"), titles, refused ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Launch {
    long peakKilobytes = -1;
    long titles = 0;
    int refused = 0;
};

Launch launch(const QString& home, const QString& file)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The same fresh user for every launch: no preferences, no recent files, no copies to offer.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    child.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--child")};
    if (!file.isEmpty()) arguments << file;
    child.start(QString::fromLocal8Bit(programPath), arguments);
    Launch result;
    if (!child.waitForFinished(360000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    const QByteArray out = child.readAllStandardOutput();
    long peak = -1, titles = 0;
    int refused = 0;
    if (std::sscanf(out.constData(), "peak %ld titles %ld refused %d", &peak, &titles, &refused) == 3)
        result = {peak, titles, refused};
    return result;
}

long median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_AppImportPeakMemory(benchmark::State& state)
{
    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/play.txt");
    {
        const std::string one = lumetra::utf8(lumetra::bench::generatedColonPlay(1));
        std::ofstream out(file.toStdString(), std::ios::binary);
        for (size_t written = 0; written < size_t(state.range(0)) << 20; written += one.size()) out << one;
    }
    const double textSize = double(QFileInfo(file).size()) / double(1 << 20);
    std::vector<long> idle, opened;
    long titles = 0;
    int refused = 0;
    for (auto _ : state) {
        const Launch a = launch(home.path(), {});
        const Launch b = launch(home.path(), file);
        if (a.peakKilobytes < 0 || b.peakKilobytes < 0 || (b.titles == 0 && !b.refused)) {
            state.SkipWithError(("a launch failed: idle " + std::to_string(a.peakKilobytes) + " kB, opened "
                                 + std::to_string(b.peakKilobytes) + " kB, " + std::to_string(b.titles) + " titles")
                                    .c_str());
            break;
        }
        idle.push_back(a.peakKilobytes);
        opened.push_back(b.peakKilobytes);
        titles = b.titles;
        refused = b.refused;
    }
    const double idleMB = double(median(idle)) / 1024.0, openedMB = double(median(opened)) / 1024.0;
    state.counters["textMB"] = textSize;
    state.counters["idlePeakMB"] = idleMB;
    state.counters["openedPeakMB"] = openedMB;
    state.counters["aboveIdleMB"] = openedMB - idleMB;
    state.counters["peakOverText"] = (openedMB - idleMB) / textSize;
    state.counters["goalRatio"] = goalRatio;
    state.counters["titles"] = double(titles);
    state.counters["refused"] = refused;
}
BENCHMARK(BM_AppImportPeakMemory)->Arg(21)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    std::strncpy(programPath, argv[0], sizeof programPath - 1);
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        QStringList files;
        for (int i = 2; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
        int childArgc = 1;
        runChild(childArgc, argv, files);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
