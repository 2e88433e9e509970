// GO as the audience meets it: the real `lumetra` binary runs a play it opened from a project file,
// in Show, on an Xvfb of two X screens started here (the operator's window on the first, the titles
// window full screen on the second, under openbox). Space goes through XTest to the operator's
// window; the time is from the press until any pixel of the lower half of the second screen (where
// the title stands), read back from the X server, differs.
//
// Rows, every side run side by side, one press each in turn, medians of the counted presses:
//   BM_GoKeyToPixels/warped     1,000 titles, corners pinned (the warp): goal <= 1.5x unwarped
//   BM_GoKeyToPixels/unwarped   1,000 titles, the display's own shape: goal <= 1.5x minimalQt
//   BM_GoKeyToPixels/minimalQt  bench/reference/go_reference.cpp (same build type): one full-screen
//                               window that repaints itself whole on Space, on an Xvfb of its own
//   BM_GoGuiThreadCpu/N         the CPU time of the app's GUI thread from the press until 400 ms
//                               after, warped, at 1,000 / 5,000 / 50,000 titles: goal <= 5 ms at
//                               5,000 and, at 50,000, <= 1.2x that at 1,000
// Each side has an X server of its own, so none waits for another's drawing. Left out: the
// projector's own delay and the compositor of a desktop (Xvfb has none); the time Xvfb takes to
// answer the reads is in every side alike. Real time of a row is its median in milliseconds.

#include "app/document/Project.h"
#include "app/document/ProjectFile.h"
#include "bench/support/KeyPixels.h"
#include "tests/support/RealX.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lumetra;
using bench::Area;
using testing::RealX;

constexpr Area titleArea{0, 540, 1920, 540}; // the lower half: the title's area and then some
constexpr int rounds = 9;
constexpr int warmUps = 2;
constexpr double cpuWindowMs = 400;

OutputGeometry warped()
{
    OutputGeometry geometry;
    geometry.area = {0.05, 0.6, 0.9, 0.35};
    geometry.corners = {{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}};
    geometry.maskBottom = 0.03;
    return geometry;
}

OutputGeometry unwarped()
{
    OutputGeometry geometry;
    geometry.area = {0.05, 0.6, 0.9, 0.35};
    geometry.maskBottom = 0.03;
    return geometry;
}

std::string playFile(const QString& folder, int titles, const OutputGeometry& geometry)
{
    Project project;
    project.geometry = geometry;
    project.titles.reserve(size_t(titles));
    for (int i = 0; i < titles; ++i) {
        TitleItem title;
        title.id = Uuid::generate();
        title.who = SharedText(std::u16string(i % 2 ? u"ANNA" : u"BEN"));
        const std::u16string number = QString::number(i + 1).toStdU16String();
        title.lines = PackedLines({u"Line " + number + u" of a title that is long enough",
                                   std::u16string(u"and its second line, a little shorter")});
        project.titles.push_back(std::move(title));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("play.lumetra"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const std::string bytes = encodeProject(project);
    file.write(bytes.data(), qint64(bytes.size()));
    return path.toStdString();
}

// One program on an X server of its own, and the figures of its presses.
struct Side {
    std::unique_ptr<RealX> server;
    QTemporaryDir home;
    QProcess process;
    std::unique_ptr<bench::KeyPixels> keys;
    int screen = 0;
    std::vector<double> keyToPixels;
    std::vector<double> cpu;
    std::string error;

    ~Side()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    bool start(RealX::Kind kind, const QString& program, const QStringList& arguments, int titlesScreen)
    {
        server = std::make_unique<RealX>(kind);
        if (server->display().isEmpty()) {
            error = server->error().toStdString();
            return false;
        }
        screen = titlesScreen;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // A user of its own: no instance of another side answers for it, and no setting of the
        // machine's user applies.
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.filePath(QString::fromLatin1(folder).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QString::fromLatin1(folder), path);
        }
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(home.filePath(QStringLiteral("out.txt")));
        process.setStandardErrorFile(home.filePath(QStringLiteral("err.txt")));
        process.start(program, arguments);
        if (!process.waitForStarted(5000)) {
            error = "could not start " + program.toStdString();
            return false;
        }
        keys = std::make_unique<bench::KeyPixels>(server->display().toStdString());
        if (!keys->ok()) {
            error = "no connection to the X server";
            return false;
        }
        return true;
    }

    bool running()
    {
        if (process.state() == QProcess::Running) return true;
        QFile log(home.filePath(QStringLiteral("err.txt")));
        log.open(QIODevice::ReadOnly);
        error = "the program ended: " + log.readAll().right(400).toStdString();
        return false;
    }

    // Waits until the program's window has the keyboard.
    bool focused(int ms)
    {
        const double start = bench::nowMs();
        while (bench::nowMs() - start < ms) {
            if (!running()) return false;
            if (keys->focusIsOnAWindow()) return true;
            QThread::msleep(50);
        }
        error = "no window took the keyboard";
        return false;
    }

    // One press of Space, timed; the GUI thread's CPU counted over the window that follows.
    void go(bool counted)
    {
        const long pid = long(process.processId());
        const double cpuBefore = bench::threadCpuMs(pid, pid);
        const double start = bench::nowMs();
        const double took = keys->pressUntilChanged("space", screen, titleArea, 3000);
        const double left = cpuWindowMs - (bench::nowMs() - start);
        if (left > 0) QThread::usleep(static_cast<unsigned long>(left * 1000));
        const double cpuAfter = bench::threadCpuMs(pid, pid);
        if (!counted) return;
        if (took >= 0) keyToPixels.push_back(took);
        if (cpuBefore >= 0 && cpuAfter >= 0) cpu.push_back(cpuAfter - cpuBefore);
    }
};

double median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Session {
    std::string error;
    std::map<std::string, double> keyToPixels; // medians, ms
    std::map<int, double> cpu;                 // medians, ms, by titles
    std::map<std::string, int> counted;
};

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_go";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool startApp(Side& side, int titles, const OutputGeometry& geometry)
{
    const std::string play = playFile(side.home.path(), titles, geometry);
    if (play.empty()) {
        side.error = "could not write the play";
        return false;
    }
    if (!side.start(RealX::Kind::twoScreens, QStringLiteral(LUMETRA_BINARY), {QString::fromStdString(play)}, 1)) return false;
    if (!side.focused(60000)) return false;
    // Show (Ctrl+2), then the first GO puts the titles window up; both again while a loaded machine
    // has not got there yet (a second Ctrl+2 changes nothing, a GO more only moves on a title).
    for (int attempt = 0; attempt < 15; ++attempt) {
        if (!side.running()) return false;
        side.keys->press("2", true);
        QThread::msleep(500);
        if (side.keys->pressUntilChanged("space", 1, titleArea, 2000) >= 0) break;
        if (attempt == 14) {
            side.error = "GO showed nothing on the second screen";
            return false;
        }
    }
    QThread::msleep(1000);
    return side.running();
}

const Session& session()
{
    static Session s = [] {
        Session s;
        application();
        struct Named {
            std::string name;
            int titles;
            Side side;
        };
        std::vector<std::unique_ptr<Named>> sides;
        const auto add = [&](std::string name, int titles) {
            sides.push_back(std::make_unique<Named>());
            sides.back()->name = std::move(name);
            sides.back()->titles = titles;
            return &sides.back()->side;
        };
        Side* reference = add("minimalQt", 0);
        Side* flat = add("unwarped", 1000);
        Side* warp = add("warped", 1000);
        Side* fiveThousand = add("warped5000", 5000);
        Side* fiftyThousand = add("warped50000", 50000);
        bool ok = reference->start(RealX::Kind::desk, QStringLiteral(LUMETRA_GO_REFERENCE), {}, 0) && reference->focused(20000);
        if (ok) QThread::msleep(500);
        ok = ok && startApp(*flat, 1000, unwarped()) && startApp(*warp, 1000, warped())
             && startApp(*fiveThousand, 5000, warped()) && startApp(*fiftyThousand, 50000, warped());
        if (!ok) {
            for (const auto& named : sides)
                if (!named->side.error.empty()) s.error = named->name + ": " + named->side.error;
            if (s.error.empty()) s.error = "a side did not start";
            return s;
        }
        // Interleaved: each round presses once on every side, starting one further along.
        for (int round = 0; round < warmUps + rounds; ++round)
            for (size_t i = 0; i < sides.size(); ++i) sides[(i + size_t(round)) % sides.size()]->side.go(round >= warmUps);
        for (const auto& named : sides) {
            if (!named->side.running()) {
                s.error = named->name + ": " + named->side.error;
                return s;
            }
            s.keyToPixels[named->name] = median(named->side.keyToPixels);
            s.counted[named->name] = int(named->side.keyToPixels.size());
            if (named->name != "minimalQt" && named->name != "unwarped") s.cpu[named->titles] = median(named->side.cpu);
        }
        return s;
    }();
    return s;
}

void report(benchmark::State& state, double ms)
{
    for (auto _ : state) state.SetIterationTime(ms / 1000);
}

void BM_GoKeyToPixels(benchmark::State& state, const std::string& side)
{
    const Session& s = session();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const double ms = s.keyToPixels.at(side);
    report(state, ms);
    state.counters["medianMs"] = ms;
    state.counters["presses"] = s.counted.at(side);
    if (side == "warped") {
        state.counters["overUnwarped"] = ms / s.keyToPixels.at("unwarped");
        state.counters["goalRatio"] = 1.5;
    } else if (side == "unwarped") {
        state.counters["overMinimalQt"] = ms / s.keyToPixels.at("minimalQt");
        state.counters["goalRatio"] = 1.5;
    }
}
BENCHMARK_CAPTURE(BM_GoKeyToPixels, warped, std::string("warped"))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoKeyToPixels, unwarped, std::string("unwarped"))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoKeyToPixels, minimalQt, std::string("minimalQt"))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GoGuiThreadCpu(benchmark::State& state)
{
    const Session& s = session();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int titles = int(state.range(0));
    const double ms = s.cpu.at(titles);
    report(state, ms);
    state.counters["titles"] = titles;
    state.counters["guiCpuMs"] = ms;
    if (titles == 5000) state.counters["goalMs"] = 5;
    if (titles == 50000) {
        state.counters["over1000"] = ms / s.cpu.at(1000);
        state.counters["goalRatio"] = 1.2;
    }
}
BENCHMARK(BM_GoGuiThreadCpu)->Arg(1000)->Arg(5000)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
