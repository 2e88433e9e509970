// Start-up to the first document window shown, over a Qt Widgets hello world under the same X
// server (goal: at most 1.5 times as long). Each launch is a fresh process, timed from its start
// to the moment its first window is exposed; the hello world and the application take turns, so
// a busy machine weighs on both alike. The X server is a private Xvfb started here (offscreen
// when there is none, which the output says). A third measure is the application's own part in
// a running process.

#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

char programPath[4096];
constexpr double goalRatio = 1.5;

bool exposed(QWidget* window) { return window->windowHandle() && window->windowHandle()->isExposed(); }

// Starts the app in this process and calls `shown` once its first window is on screen, before the
// app is torn down: closing the window is no part of showing it.
void launchUntilFirstWindow(const QString& folder, const std::function<void()>& shown)
{
    lumetra::LumetraApp::Options options;
    options.recoveryFolder = folder + QStringLiteral("/recovery");
    options.instanceName = folder + QStringLiteral("/socket");
    lumetra::LumetraApp app(options);
    bool announced = false;
    QObject::connect(&app, &lumetra::LumetraApp::firstWindowShown, [&] { announced = true; });
    app.start({});
    QWidget* window = app.windowOf(app.controller().documents().front());
    while (!announced || !exposed(window)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    shown();
}

// The child's word that its first window is exposed; it then leaves at once, so that neither
// side's tear-down is counted.
[[noreturn]] void reportShown()
{
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// A private X server for the launches, for as long as the benchmarks run.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        for (int display = 90 + int(QCoreApplication::applicationPid() % 100); display < 400; display += 7) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            server_.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                 QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24")});
            if (!server_.waitForStarted(5000)) return;
            QElapsedTimer clock;
            clock.start();
            while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) && clock.elapsed() < 5000
                   && server_.state() == QProcess::Running)
                QThread::msleep(10);
            if (server_.state() != QProcess::Running) continue;
            display_ = QStringLiteral(":%1").arg(display);
            return;
        }
    }
    ~PrivateXServer()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(3000)) server_.kill();
    }
    // Empty when no server could be started.
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

PrivateXServer* xServer = nullptr;

// Milliseconds from the start of a child process to its first window exposed; negative on failure.
double launch(const QString& mode, const QString& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (xServer && !xServer->display().isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), xServer->display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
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
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QString::fromLocal8Bit(programPath), {mode});
    QByteArray out;
    while (!out.contains("shown\n") && clock.elapsed() < 20000) {
        if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning) break;
        out += child.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(5000);
    return out.contains("shown\n") ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The launches take turns, the application's time is the benchmark's; the counters give both
// medians and their ratio.
void BM_StartupOverHelloWorld(benchmark::State& state)
{
    QTemporaryDir home;
    std::vector<double> app, hello;
    for (auto _ : state) {
        state.PauseTiming();
        const double h = launch(QStringLiteral("--hello-world"), home.path());
        state.ResumeTiming();
        const double a = launch(QStringLiteral("--first-window"), home.path());
        if (a < 0 || h < 0) {
            state.SkipWithError("a launch failed");
            break;
        }
        app.push_back(a);
        hello.push_back(h);
    }
    const double appMs = median(app), helloMs = median(hello);
    state.counters["appMs"] = appMs;
    state.counters["helloWorldMs"] = helloMs;
    state.counters["ratio"] = helloMs > 0 ? appMs / helloMs : 0;
    state.counters["goalRatio"] = goalRatio;
    state.counters["xvfb"] = xServer && !xServer->display().isEmpty() ? 1 : 0;
}
BENCHMARK(BM_StartupOverHelloWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_AppStartToFirstWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        launchUntilFirstWindow(folder.path(), [&] { state.PauseTiming(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::strncpy(programPath, argv[0], sizeof programPath - 1);
    // The children: one launch, then out.
    if (argc > 1 && std::strcmp(argv[1], "--hello-world") == 0) {
        QApplication application(argc, argv);
        QLabel label(QStringLiteral("Hello, world"));
        label.show();
        while (!exposed(&label)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        reportShown();
    }
    if (argc > 1 && std::strcmp(argv[1], "--first-window") == 0) {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Lumetra"));
        QApplication::setOrganizationName(QStringLiteral("Lumetra"));
        // Inside the parent's private home, which goes when the parent ends.
        const QString folder = qEnvironmentVariable("HOME") + QStringLiteral("/launch-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(folder);
        launchUntilFirstWindow(folder, reportShown);
    }
    // The in-process measure runs offscreen, whatever the launches use.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PrivateXServer server;
    xServer = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xServer = nullptr;
    return 0;
}
