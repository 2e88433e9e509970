// Start-up of the real `lumetra` binary, from its exec to its first window mapped, over a minimal
// Qt Widgets program (lumetra_hello_world: a QApplication and one QLabel, built here with the same
// build type) from its exec to its window mapped (goal: at most 1.5 times as long).
//
// Both run on one private Xvfb with openbox (tests/support/RealX.h), started here. "Mapped" is
// what the X server says: a window carrying the process's _NET_WM_PID becomes viewable, seen
// through this program's own X connection; neither program helps. The two take turns, the order
// swapped each round, so a busy machine weighs on both alike; each launch is a fresh user (empty
// HOME and XDG folders) and the same environment otherwise, with the session bus this machine has
// (none here). The counters give both medians, their ratio, and for each process the CPU time it
// had used and the shared objects it had mapped when its window showed (read just after; a busy
// machine stretches the wall-clock times, much less the CPU times).
//
// The time is the launcher's clock, from just before posix_spawn to the map seen. Left out:
// painting after the map, and each process's tear-down (it is killed once its window shows).

#include "bench/support/FirstMap.h"
#include "tests/support/RealX.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>


namespace {

constexpr double goalRatio = 1.5;
constexpr int rounds = 11;

lumetra::testing::RealX* server = nullptr;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartupOverHelloWorld(benchmark::State& state)
{
    if (!server || server->display().isEmpty()) {
        state.SkipWithError(("no X server: " + (server ? server->error() : QString()).toStdString()).c_str());
        return;
    }
    lumetra::bench::FirstMapWatch watch(server->display().toStdString());
    if (!watch.connected()) {
        state.SkipWithError("could not connect to the X server");
        return;
    }
    std::vector<double> app, hello, appCpu, helloCpu;
    int appLibraries = 0, helloLibraries = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            lumetra::bench::FirstMap a, h;
            for (int turn = 0; turn < 2; ++turn) {
                QTemporaryDir home;
                const auto environment =
                    lumetra::bench::freshUserEnvironment(home.path().toStdString(), server->display().toStdString());
                if ((turn == 0) == (round % 2 == 0)) h = watch.launch(LUMETRA_HELLO_WORLD_BINARY, {}, environment);
                else a = watch.launch(LUMETRA_APP_BINARY, {}, environment);
                // The window manager and the server let go of the killed process.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            if (a.ms < 0 || h.ms < 0) {
                state.SkipWithError(a.ms < 0 ? "lumetra showed no window" : "the hello world showed no window");
                return;
            }
            app.push_back(a.ms);
            hello.push_back(h.ms);
            appCpu.push_back(a.cpuMs);
            helloCpu.push_back(h.cpuMs);
            appLibraries = a.libraries;
            helloLibraries = h.libraries;
        }
    }
    const double appMs = median(app), helloMs = median(hello);
    state.counters["appMs"] = appMs;
    state.counters["helloWorldMs"] = helloMs;
    state.counters["ratio"] = helloMs > 0 ? appMs / helloMs : 0;
    state.counters["goalRatio"] = goalRatio;
    state.counters["appCpuMs"] = median(appCpu);
    state.counters["helloWorldCpuMs"] = median(helloCpu);
    state.counters["appLibraries"] = appLibraries;
    state.counters["helloWorldLibraries"] = helloLibraries;
    state.counters["launches"] = double(app.size());
}
BENCHMARK(BM_StartupOverHelloWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
