// Start-up to the first document window shown. Two measures: the whole launch of a fresh process
// (libraries, QApplication, delegate, services, first window), and the application's own part
// in a running process. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {

char programPath[4096];

// Starts the app in this process and returns once its first window is on screen.
void launchUntilFirstWindow(const QString& folder)
{
    lumetra::LumetraApp::Options options;
    options.recoveryFolder = folder + QStringLiteral("/recovery");
    options.instanceName = folder + QStringLiteral("/socket");
    lumetra::LumetraApp app(options);
    bool shown = false;
    QObject::connect(&app, &lumetra::LumetraApp::firstWindowShown, [&] { shown = true; });
    app.start({});
    QWidget* window = app.windowOf(app.controller().documents().front());
    while (!shown || !window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ProcessStartToFirstWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromLocal8Bit(programPath), {QStringLiteral("--first-window")});
        if (!child.waitForFinished(10000) || child.exitCode() != 0) state.SkipWithError("the launch failed");
    }
}
BENCHMARK(BM_ProcessStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_AppStartToFirstWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state) launchUntilFirstWindow(folder.path());
}
BENCHMARK(BM_AppStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::strncpy(programPath, argv[0], sizeof programPath - 1);
    QApplication application(argc, argv);
    // The child of the process measure: one launch, then out.
    if (argc > 1 && std::strcmp(argv[1], "--first-window") == 0) {
        QTemporaryDir folder;
        launchUntilFirstWindow(folder.path());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
