// The phone server at its cap: 300 spectators' event streams on loopback, a new title put live,
// the event delivered to every phone. Reports the delivery time from GO to each phone (p50, p99),
// the longest single turn of the operator's window's event loop meanwhile (the thread this program
// turns, where the show runs), the longest such turn while the 300 phones connect, and the memory
// the process gained with 300 phones connected. Aims: p99 under 20 ms, no turn caused by the phones
// over 5 ms, under 10 MB. The argument is the number of streams written per turn of the sockets'
// loop (0: all in one turn).
// A second benchmark floods the server with junk over short connections and reports the share of
// a core the window's thread and the sockets' thread spend on it.
// A third fills the house (300 phones) and floods it from one address with half request heads,
// each re-opened as soon as the server closes it, so that every new connection finds the places
// full; meanwhile the operator's remote asks for its state and sends GO in turn. Reports the share
// of a core the sockets' thread spends and the remote's answer times (p50, p99). Aims: p99 under
// 100 ms.

#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "bench/support/OutputStandIns.h"
#include "engine/Text.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <dirent.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int phones = 300;

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 300 phones in a thread of their own, so their reading does not count against the server's loop.
// Each notes when the event of the awaited title reaches it.
class Phones {
public:
    explicit Phones(quint16 port) : arrivals_(phones)
    {
        epoll_ = ::epoll_create1(0);
        for (int i = 0; i < phones; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            sockets_.push_back(fd);
            epoll_event event{};
            event.events = EPOLLIN | EPOLLOUT;
            event.data.u32 = static_cast<uint32_t>(i);
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        }
        buffers_.resize(phones);
        sent_.assign(phones, false);
        thread_ = std::thread([this] { run(); });
    }
    ~Phones()
    {
        stop_ = true;
        thread_.join();
        for (int fd : sockets_) ::close(fd);
        ::close(epoll_);
    }
    // From now on, phones wait for "Title N".
    void await(int n)
    {
        received_ = 0;
        awaited_ = n;
    }
    int received() const { return received_; }
    std::vector<Clock::time_point> arrivals()
    {
        std::vector<Clock::time_point> out(phones);
        for (int i = 0; i < phones; ++i) out[i] = Clock::time_point(Clock::duration(arrivals_[i].load()));
        return out;
    }

private:
    void run()
    {
        epoll_event events[64];
        char chunk[16384];
        while (!stop_) {
            const int n = ::epoll_wait(epoll_, events, 64, 5);
            for (int e = 0; e < n; ++e) {
                const int i = static_cast<int>(events[e].data.u32);
                const int fd = sockets_[i];
                if ((events[e].events & EPOLLOUT) && !sent_[i]) {
                    static const char request[] = "GET /events HTTP/1.1\r\nHost: bench\r\n\r\n";
                    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0) sent_[i] = true;
                    epoll_event only{};
                    only.events = EPOLLIN;
                    only.data.u32 = static_cast<uint32_t>(i);
                    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &only);
                }
                if (!(events[e].events & EPOLLIN)) continue;
                ssize_t got;
                while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
                    const auto now = Clock::now();
                    std::string& buffer = buffers_[i];
                    buffer.append(chunk, static_cast<size_t>(got));
                    const std::string marker = "\"Title " + std::to_string(awaited_.load()) + "\"";
                    if (buffer.find(marker) != std::string::npos) {
                        arrivals_[i] = now.time_since_epoch().count();
                        ++received_;
                        buffer.clear();
                    } else if (buffer.size() > 4096) {
                        buffer.erase(0, buffer.size() - 64);
                    }
                }
            }
        }
    }

    int epoll_ = -1;
    std::vector<int> sockets_;
    std::vector<std::string> buffers_;
    std::vector<bool> sent_;
    std::vector<std::atomic<Clock::rep>> arrivals_;
    std::atomic<int> awaited_{-1};
    std::atomic<int> received_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU time of the thread of this process that carries the name, from /proc; 0 when none does.
double namedThreadSeconds(const std::string& name)
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    double seconds = 0;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + task->d_name;
        std::ifstream comm(folder + "/comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name) continue;
        std::ifstream statFile(folder + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // Fields after the name in parentheses; utime and stime are the 14th and 15th of the line.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long long utime = 0;
        long long stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoll(field);
            if (i == 15) stime = std::stoll(field);
        }
        seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    ::closedir(tasks);
    return seconds;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_TitleToThreeHundredPhones(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_phones";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir folder;
    lumetra::Preferences store((folder.path() + QStringLiteral("/preferences.json")).toStdString());
    lumetra::QtPreferences preferences(store);
    store.set("phones.enabled", true);
    lumetra::bench::StandInOutput standIn(preferences);
    lumetra::OutputManager& output = standIn.manager;
    lumetra::ShowController owner;
    std::vector<lumetra::TitleItem> titles;
    for (int i = 0; i < 500; ++i) {
        lumetra::TitleItem title;
        title.id = lumetra::Uuid::generate();
        title.who = u"ANNA";
        title.lines = {u"Title " + lumetra::utf16(std::to_string(i)), u"and a second line of some length"};
        title.translations = lumetra::Translations{{u"it", {u"Titolo", u"e una seconda riga"}}};
        titles.push_back(std::move(title));
    }
    owner.setTitles(titles);
    owner.setLanguages({std::nullopt, u"it"});
    output.setOwner(&owner);
    owner.setEditing(false);

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    lumetra::PhoneServerLimits limits;
    limits.address = INADDR_LOOPBACK;
    limits.firstPort = probe.serverPort();
    limits.sendSlice = static_cast<int>(state.range(0));
    probe.close();
    const double before = residentMB();
    lumetra::PhoneServer server(preferences, output, limits);
    server.start();
    if (!server.port()) {
        state.SkipWithError("the server did not start");
        return;
    }

    qint64 longestTurnNs = 0;
    // The thread's own CPU time in its longest turn: on a busy machine a turn's wall time also
    // counts the time the thread waited for a core.
    double longestTurnCpuMs = 0;
    const auto turn = [&] {
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadSeconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestTurnNs = std::max(longestTurnNs, clock.nsecsElapsed());
        longestTurnCpuMs = std::max(longestTurnCpuMs, (threadSeconds() - cpuBefore) * 1000);
    };
    auto phonesOnline = std::make_unique<Phones>(*server.port());
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (server.phoneCount() < phones && Clock::now() < deadline) turn();
    if (server.phoneCount() < phones) {
        state.SkipWithError("not every phone connected");
        return;
    }
    const qint64 connectTurnNs = longestTurnNs;
    longestTurnNs = 0;
    longestTurnCpuMs = 0;

    std::vector<double> delays;
    int n = 0;
    for (auto _ : state) {
        ++n;
        phonesOnline->await(n);
        const auto go = Clock::now();
        owner.go(titles[static_cast<size_t>(n % static_cast<int>(titles.size()))].id);
        while (phonesOnline->received() < phones && Clock::now() - go < std::chrono::seconds(5)) turn();
        if (phonesOnline->received() < phones) {
            state.SkipWithError("a phone missed a title");
            break;
        }
        for (const auto& arrival : phonesOnline->arrivals())
            delays.push_back(std::chrono::duration<double, std::milli>(arrival - go).count());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - go).count());
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        state.counters["p50_ms"] = delays[delays.size() / 2];
        state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
    }
    state.counters["longest_turn_ms"] = static_cast<double>(longestTurnNs) / 1e6;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpuMs;
    state.counters["connect_turn_ms"] = static_cast<double>(connectTurnNs) / 1e6;
    state.counters["memory_MB"] = residentMB() - before;
    state.counters["phones"] = server.phoneCount();
    // The aims beside the figures, so that the summary shows both sides.
    state.counters["p99_goal_ms"] = 20;
    state.counters["turn_goal_ms"] = 5;
    state.counters["memory_goal_MB"] = 10;
    phonesOnline.reset();
    server.stop();
    output.setOwner(nullptr);
}
BENCHMARK(BM_TitleToThreeHundredPhones)
    ->ArgName("slice")
    ->Arg(0)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);

// A client flooding junk over many short connections, as fast as loopback takes it, for two
// seconds: the CPU the server's thread spends, as a share of one core, and the junk it was sent.
void BM_JunkFlood(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_phones";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir folder;
    lumetra::Preferences store((folder.path() + QStringLiteral("/preferences.json")).toStdString());
    lumetra::QtPreferences preferences(store);
    store.set("phones.enabled", true);
    lumetra::bench::StandInOutput standIn(preferences);
    lumetra::OutputManager& output = standIn.manager;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    lumetra::PhoneServerLimits limits;
    limits.address = INADDR_LOOPBACK;
    limits.firstPort = probe.serverPort();
    probe.close();
    lumetra::PhoneServer server(preferences, output, limits);
    server.start();
    if (!server.port()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const quint16 port = *server.port();
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<long long> sent{0};
        std::atomic<double> floodCpu{0};
        const double processBefore = processSeconds();
        std::thread flood([&] {
            const double floodBefore = threadSeconds();
            std::string junk(64 * 1024, '\0');
            for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) % 251);
            while (!stop) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    const ssize_t n = ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) sent += n;
                }
                ::close(fd);
            }
            floodCpu = threadSeconds() - floodBefore;
        });
        const double cpuBefore = threadSeconds();
        const auto start = Clock::now();
        // Waits for events as the application does, so the share is work and not polling.
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = threadSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        flood.join();
        // The process's time less this thread's and the flood's: the sockets' thread, in the main.
        const double others = processSeconds() - processBefore - cpu - floodCpu.load();
        state.counters["core_share"] = cpu / wall;
        state.counters["socket_thread_core_share"] = std::max(0.0, others) / wall;
        state.counters["flood_MB"] = static_cast<double>(sent.load()) / (1024.0 * 1024.0);
    }
    server.stop();
}
BENCHMARK(BM_JunkFlood)->Unit(benchmark::kMillisecond)->Iterations(1);


int connectFrom(const char* from, quint16 port, bool nonBlocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// Connections from one address that each send half a request head and wait; one the server closes
// is opened again at once.
class HalfHeads {
public:
    HalfHeads(quint16 port, int count) : port_(port)
    {
        epoll_ = ::epoll_create1(0);
        for (int i = 0; i < count; ++i) open(i);
        thread_ = std::thread([this] { run(); });
    }
    ~HalfHeads()
    {
        stop_ = true;
        thread_.join();
        for (int fd : sockets_) ::close(fd);
        ::close(epoll_);
    }
    long long opened() const { return opened_; }

private:
    void open(int i)
    {
        const int fd = connectFrom("127.0.0.3", port_, true);
        if (static_cast<int>(sockets_.size()) <= i) sockets_.resize(static_cast<size_t>(i) + 1, -1);
        sockets_[static_cast<size_t>(i)] = fd;
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        event.data.u32 = static_cast<uint32_t>(i);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        ++opened_;
    }
    void run()
    {
        static const char half[] = "GET / HTTP/1.1\r\nHost: ";
        epoll_event events[64];
        char chunk[4096];
        while (!stop_) {
            const int n = ::epoll_wait(epoll_, events, 64, 5);
            for (int e = 0; e < n; ++e) {
                const int i = static_cast<int>(events[e].data.u32);
                const int fd = sockets_[static_cast<size_t>(i)];
                if (events[e].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                    if (got > 0) continue;
                    if (got < 0 && errno == EAGAIN) continue;
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    ::close(fd);
                    open(i);
                    continue;
                }
                if (events[e].events & EPOLLOUT) {
                    ::send(fd, half, sizeof half - 1, MSG_NOSIGNAL);
                    epoll_event only{};
                    only.events = EPOLLIN | EPOLLRDHUP;
                    only.data.u32 = static_cast<uint32_t>(i);
                    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &only);
                }
            }
        }
    }

    quint16 port_;
    int epoll_ = -1;
    std::vector<int> sockets_;
    std::atomic<long long> opened_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One whole request from another address, read to the server's close: its time in milliseconds,
// negative when no answer came.
double remoteRequest(quint16 port, const std::string& request)
{
    const auto start = Clock::now();
    const int fd = connectFrom("127.0.0.2", port, false);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[16384];
    ssize_t got;
    while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) answer.append(chunk, static_cast<size_t>(got));
    ::close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return answer.rfind("HTTP/1.1 2", 0) == 0 ? ms : -1;
}

void BM_RemoteUnderHalfHeadFlood(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_phones";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir folder;
    lumetra::Preferences store((folder.path() + QStringLiteral("/preferences.json")).toStdString());
    lumetra::QtPreferences preferences(store);
    store.set("phones.enabled", true);
    store.set("remote.enabled", true);
    lumetra::bench::StandInOutput standIn(preferences);
    lumetra::OutputManager& output = standIn.manager;
    lumetra::ShowController owner;
    std::vector<lumetra::TitleItem> titles;
    for (int i = 0; i < 500; ++i) {
        lumetra::TitleItem title;
        title.id = lumetra::Uuid::generate();
        title.who = u"ANNA";
        title.lines = {u"Title " + lumetra::utf16(std::to_string(i)), u"and a second line of some length"};
        titles.push_back(std::move(title));
    }
    owner.setTitles(titles);
    output.setOwner(&owner);
    owner.setEditing(false);
    size_t next = 0;
    QObject::connect(&owner, &lumetra::ShowController::remoteCommand, [&](lumetra::RemoteCommand) {
        owner.go(titles[next].id);
        next = (next + 1) % titles.size();
    });

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    lumetra::PhoneServerLimits limits;
    limits.address = INADDR_LOOPBACK;
    limits.firstPort = probe.serverPort();
    probe.close();
    lumetra::PhoneServer server(preferences, output, limits);
    server.start();
    if (!server.port()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const quint16 port = *server.port();
    const std::string key = server.remoteKey().toStdString();
    const auto turnUntil = [](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!done() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    auto house = std::make_unique<Phones>(port);
    if (!turnUntil([&] { return server.phoneCount() == phones; }, std::chrono::seconds(20))) {
        state.SkipWithError("not every phone connected");
        return;
    }

    for (auto _ : state) {
        HalfHeads flood(port, 400);
        turnUntil([&] { return server.openConnections() >= limits.maxConnections; }, std::chrono::seconds(5));
        std::atomic<bool> stop{false};
        std::vector<double> answers;
        int unanswered = 0;
        const double socketsBefore = namedThreadSeconds("phone sockets");
        const auto start = Clock::now();
        std::thread remote([&] {
            for (int i = 0; !stop; ++i) {
                const std::string request = i % 2 == 0
                    ? "GET /remote/state?k=" + key + " HTTP/1.1\r\n\r\n"
                    : "POST /remote/command?c=go&k=" + key + " HTTP/1.1\r\n\r\n";
                const double ms = remoteRequest(port, request);
                if (ms < 0) ++unanswered;
                else answers.push_back(ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        stop = true;
        // The window's thread keeps turning until the remote's last command has its answer.
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            remote.join();
            joined = true;
        });
        turnUntil([&] { return joined.load(); }, std::chrono::seconds(10));
        joiner.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["socket_thread_core_share"] = (namedThreadSeconds("phone sockets") - socketsBefore) / wall;
        std::sort(answers.begin(), answers.end());
        if (!answers.empty()) {
            state.counters["remote_p50_ms"] = answers[answers.size() / 2];
            state.counters["remote_p99_ms"] = answers[answers.size() * 99 / 100];
        }
        state.counters["remote_answers"] = static_cast<double>(answers.size());
        state.counters["remote_unanswered"] = unanswered;
        state.counters["half_heads_per_s"] = static_cast<double>(flood.opened()) / wall;
        state.counters["phones"] = server.phoneCount();
        state.counters["remote_p99_goal_ms"] = 100;
    }
    house.reset();
    server.stop();
    output.setOwner(nullptr);
}
BENCHMARK(BM_RemoteUnderHalfHeadFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
