// Peak memory of the real `lumetra` binary opening a plain-text play, above the idle application,
// over the text's size (goal: at most 10, peakOverText).
//
// Two plays are generated here. BM_AppImportPeakMemory: the colon play repeated to 4 MB, which the
// application takes. BM_AppImportOneSpeechPeakMemory: one character's single speech of ordinary
// sentences, N MB under the script size cap; 5 MB is taken, 10 MB makes more titles than an import
// may and is refused, and its peak up to the refusal counts as well. Each play's titles are counted
// first with the application's own reader and default settings, which must take it or refuse it as
// the row expects. The binary runs on a private Xvfb with openbox (tests/support/RealX.h), as a
// user starts it with the file on the command line, a fresh user each time. Once its window is
// mapped and the process has used no CPU for 1.5 s (the import and every job after it have
// settled), its peak resident size (VmHWM of /proc/<pid>/status) is read and it is killed. The same
// launch without a file gives the idle application's peak, which is taken off. The two launches
// alternate, so the machine's load weighs on both alike; the figures are medians. A launch of a
// play that is taken and shows any other window than its document window (the refusal's alert)
// fails the row, as does a refused play that shows no alert.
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

// One character's speech of plain sentences, `bytes` long, as a plain-text script.
void writeOneSpeech(const QString& file, size_t bytes)
{
    const char* sentences[] = {"The king will ride at dawn, and we shall follow him to the sea. ",
                               "Say nothing of this to my brother; he would not understand it. ",
                               "I have waited all my life for a morning such as this one. ",
                               "Where were you when the bells rang out across the square? "};
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << "ANNA\n";
    for (size_t i = 0, written = 5; written < bytes; ++i) {
        const std::string line = std::string(sentences[i % 4]) + sentences[(i / 4) % 4] + "\n";
        out << line;
        written += line.size();
    }
}

void measureImport(benchmark::State& state, const QString& file, bool refused)
{
    if (!server || server->display().isEmpty()) {
        state.SkipWithError(("no X server: " + (server ? server->error() : QString()).toStdString()).c_str());
        return;
    }
    lumetra::bench::FirstMapWatch watch(server->display().toStdString());
    size_t titles = 0;
    try {
        const lumetra::ProjectSettings& settings = lumetra::ProjectSettings::defaultSettings();
        const auto measure = lumetra::deviceMeasureContext(settings.device, settings.style, 6.0);
        titles = lumetra::readImportedScript(file.toStdString(), u"play.txt", measure).titles.size();
        if (refused) {
            state.SkipWithError("the application would take the play it should refuse");
            return;
        }
    } catch (const std::exception& error) {
        if (!refused) {
            state.SkipWithError((std::string("the application would refuse the play: ") + error.what()).c_str());
            return;
        }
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
            if (b.windows.size() != (refused ? 2u : 1u)) {
                std::string names;
                for (const auto& name : b.windows) names += " \"" + name + '"';
                state.SkipWithError(((refused ? "the refused play showed no alert, only:" : "the opened play showed other windows:") + names).c_str());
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

void BM_AppImportPeakMemory(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/play.txt");
    {
        const std::string one = lumetra::utf8(lumetra::bench::generatedColonPlay(1));
        std::ofstream out(file.toStdString(), std::ios::binary);
        for (size_t written = 0; written < size_t(state.range(0)) << 20; written += one.size()) out << one;
    }
    measureImport(state, file, false);
}
BENCHMARK(BM_AppImportPeakMemory)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Second argument: 1 when the import is to be refused.
void BM_AppImportOneSpeechPeakMemory(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/play.txt");
    writeOneSpeech(file, size_t(state.range(0)) << 20);
    measureImport(state, file, state.range(1) != 0);
}
BENCHMARK(BM_AppImportOneSpeechPeakMemory)->Args({5, 0})->Args({10, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
