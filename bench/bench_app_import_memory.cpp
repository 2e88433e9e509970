// Peak memory of the real `lumetra` binary opening a 4 MB plain-text play it accepts, above the
// idle application, over the text's size (goal: at most 10, peakOverText).
//
// The play is generated here (the colon play repeated to 4 MB): its titles are counted first with
// the application's own reader and default settings, which must take it (fewer titles than
// maxImportedTitles). The binary runs on a private Xvfb with openbox (tests/support/RealX.h), as a
// user starts it with the file on the command line, a fresh user each time. Once its window is
// mapped and the process has used no CPU for 1.5 s (the import and every job after it have
// settled), its peak resident size (VmHWM of /proc/<pid>/status) is read and it is killed. The same
// launch without a file gives the idle application's peak, which is taken off. The two launches
// alternate, so the machine's load weighs on both alike; the figures are medians. A launch that
// shows any other window than its document window (the refusal's alert) fails the row.
//
// Left out: the time the import takes, and anything after the process settles (autosave included).

#include "app/document/Project.h"
#include "app/document/ScriptImport.h"
#include "bench/support/FirstMap.h"
#include "bench/support/ImportPlays.h"
#include "engine/Text.h"
#include "engine/fonts/Fonts.h"
#include "tests/support/RealX.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>


namespace {

constexpr double goalRatio = 10;

lumetra::testing::RealX* server = nullptr;

long procField(int pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

struct Launch {
    long peakKilobytes = -1;
    std::vector<std::string> windows;
};

Launch launch(lumetra::bench::FirstMapWatch& watch, const std::vector<std::string>& arguments)
{
    QTemporaryDir home;
    Launch result;
    const auto environment = lumetra::bench::freshUserEnvironment(home.path().toStdString(), server->display().toStdString());
    watch.launch(LUMETRA_APP_BINARY, arguments, environment, 20000, [&](int pid) {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        auto quietSince = steady_clock::now();
        double ticks = lumetra::bench::cpuMilliseconds(pid);
        while (steady_clock::now() - start < minutes(5)) {
            std::this_thread::sleep_for(milliseconds(100));
            const double now = lumetra::bench::cpuMilliseconds(pid);
            if (now <= 0) return;
            if (now != ticks) {
                ticks = now;
                quietSince = steady_clock::now();
            } else if (steady_clock::now() - quietSince > milliseconds(1500)) {
                break;
            }
        }
        result.peakKilobytes = procField(pid, "VmHWM");
        result.windows = watch.windowNamesOf(pid);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return result;
}

long median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_AppImportPeakMemory(benchmark::State& state)
{
    if (!server || server->display().isEmpty()) {
        state.SkipWithError(("no X server: " + (server ? server->error() : QString()).toStdString()).c_str());
        return;
    }
    lumetra::bench::FirstMapWatch watch(server->display().toStdString());
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/play.txt");
    {
        const std::string one = lumetra::utf8(lumetra::bench::generatedColonPlay(1));
        std::ofstream out(file.toStdString(), std::ios::binary);
        for (size_t written = 0; written < size_t(state.range(0)) << 20; written += one.size()) out << one;
    }
    size_t titles = 0;
    try {
        const lumetra::ProjectSettings settings;
        const auto measure = lumetra::deviceMeasureContext(settings.device, settings.style, 6.0);
        titles = lumetra::readImportedScript(file.toStdString(), u"play.txt", measure).titles.size();
    } catch (const std::exception& error) {
        state.SkipWithError((std::string("the application would refuse the play: ") + error.what()).c_str());
        return;
    }
    const double textSize = double(QFileInfo(file).size()) / double(1 << 20);
    std::vector<long> idle, opened;
    for (auto _ : state) {
        for (int round = 0; round < 7; ++round) {
            const Launch a = launch(watch, {});
            const Launch b = launch(watch, {file.toStdString()});
            if (a.peakKilobytes < 0 || b.peakKilobytes < 0) {
                state.SkipWithError("a launch failed");
                return;
            }
            if (b.windows.size() != 1) {
                std::string names;
                for (const auto& name : b.windows) names += " \"" + name + '"';
                state.SkipWithError(("the opened play showed other windows:" + names).c_str());
                return;
            }
            idle.push_back(a.peakKilobytes);
            opened.push_back(b.peakKilobytes);
        }
    }
    const double idleMB = double(median(idle)) / 1024.0, openedMB = double(median(opened)) / 1024.0;
    state.counters["textMB"] = textSize;
    state.counters["idlePeakMB"] = idleMB;
    state.counters["openedPeakMB"] = openedMB;
    state.counters["aboveIdleMB"] = openedMB - idleMB;
    state.counters["peakOverText"] = (openedMB - idleMB) / textSize;
    state.counters["goalRatio"] = goalRatio;
    state.counters["titles"] = double(titles);
}
BENCHMARK(BM_AppImportPeakMemory)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    lumetra::testing::RealX x(lumetra::testing::RealX::Kind::desk);
    server = &x;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
