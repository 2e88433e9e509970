/*
 * Times a program from spawn to its first viewable window by listening to window events on the X
 * server, then reads the process's cost from /proc and kills it. The constructor selects events on
 * the root window, and launch() drops stale ones, spawns the child and loops over events, an
 * occasional sweep of the window tree and a check for the child's death. Windows are matched to
 * the child by walking down from a candidate window to one that carries its process id.
 */
#include "bench/support/FirstMap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace lumetra::bench {
namespace {

Display* xdisplay(void* d) { return static_cast<Display*>(d); }

// A window gone between the event and the query is no fault of the watch.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The monotonic clock is not moved by changes to the system time, so differences between two
// readings are true durations.
double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long windowPid(Display* d, Window window)
{
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Xlib hands back format 32 data as an array of longs, even where a long has 64 bits, hence
    // the cast. A window without the property gives -1, which matches no process.
    if (XGetWindowProperty(d, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// A library usually has several lines in the maps file, one per mapped segment, so the paths go
// into a set and count once. Anonymous mappings have no slash and are passed over.
int sharedObjects(int pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) objects.insert(path);
    }
    return int(objects.size());
}


} // namespace

double cpuMilliseconds(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may itself hold spaces and parentheses, so fields are counted from the last
    // closing one.
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    // After the command's closing parenthesis: state is field 3, utime 14 and stime 15.
    size_t at = close + 2;
    // Starts on field 3 and steps over eleven spaces, which lands on the first digit of field 14.
    for (int field = 3; field < 14 && at != std::string::npos; ++field) at = all.find(' ', at) + 1;
    if (at == 0) return 0;
    char* end = nullptr;
    // strtol leaves `end` just behind utime, and the next call skips the space and reads stime.
    const long user = std::strtol(all.c_str() + at, &end, 10);
    const long system = std::strtol(end, nullptr, 10);
    // With 100 ticks a second, 7 ticks become 70 ms, so the result moves in steps of 10 ms.
    return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> freshUserEnvironment(const std::string& home, const std::string& display)
{
    std::vector<std::string> environment;
    const auto replaced = [](const std::string& variable) {
        // Matched as prefixes: "XDG_" drops the whole family, including variables that are not set
        // again below.
        for (const char* name : {"DISPLAY=", "HOME=", "XDG_", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="})
            if (variable.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** variable = environ; *variable; ++variable)
        if (!replaced(*variable)) environment.emplace_back(*variable);
    for (const char* folder : {"config", "state", "data", "cache", "runtime"})
        std::filesystem::create_directories(home + '/' + folder);
    // The runtime folder must be accessible to its owner alone, as the XDG base directory rules
    // ask.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    environment.push_back("DISPLAY=" + display);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_CONFIG_HOME=" + home + "/config");
    environment.push_back("XDG_STATE_HOME=" + home + "/state");
    environment.push_back("XDG_DATA_HOME=" + home + "/data");
    environment.push_back("XDG_CACHE_HOME=" + home + "/cache");
    environment.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    return environment;
}

FirstMapWatch::FirstMapWatch(const std::string& display)
{
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    // Xlib's default handler exits the process on an error, and a window can vanish between its
    // event and a query. The handler holds for the whole process, not just this connection.
    XSetErrorHandler(ignoreErrors);
    Display* d = xdisplay(display_);
    // Every top-level window made, reparented into a frame or mapped, and what happens inside
    // the frames (selected on each as it is made).
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // The selection is in force on the server before the constructor returns, so a program
    // launched next cannot map a window unnoticed.
    XSync(d, False);
}

FirstMapWatch::~FirstMapWatch()
{
    if (display_) XCloseDisplay(xdisplay(display_));
}

// Searches the window and up to `depth` levels below it. With depth 2 that is a frame, its
// children and their children. A window that is not viewable ends its branch, as nothing inside it
// can be viewable either.
bool FirstMapWatch::mappedWindowOf(unsigned long window, int pid, int depth)
{
    Display* d = xdisplay(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes)) return false;
    // IsViewable also requires mapped ancestors. A client mapped inside a frame that is still
    // hidden fails here and is found when the frame's own map event arrives.
    if (attributes.map_state != IsViewable) return false;
    if (windowPid(d, window) == pid) return true;
    if (depth == 0) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = mappedWindowOf(children[i], pid, depth - 1);
    if (children) XFree(children);
    return found;
}

// The same walk as mappedWindowOf(), but it gathers every match. It stops at a matching window, so
// that window's inner windows are not listed. A match without a name adds an empty string.
void FirstMapWatch::collectWindows(unsigned long window, int pid, int depth, std::vector<std::string>& names)
{
    Display* d = xdisplay(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return;
    if (windowPid(d, window) == pid) {
        static const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
        static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(d, window, nameAtom, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success && data)
            name.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        names.push_back(name);
        return;
    }
    if (depth == 0) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) collectWindows(children[i], pid, depth - 1, names);
    if (children) XFree(children);
}

// Starts at the root, so depth 3 reaches three levels below it, enough for clients inside window
// manager frames. While launch() runs, call it from the `mapped` callback, since the process is
// killed right after.
std::vector<std::string> FirstMapWatch::windowNamesOf(int pid)
{
    std::vector<std::string> names;
    if (display_) collectWindows(DefaultRootWindow(xdisplay(display_)), pid, 3, names);
    return names;
}

FirstMap FirstMapWatch::launch(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, int timeoutMs,
                               const std::function<void(int pid)>& mapped)
{
    FirstMap result;
    if (!display_) return result;
    Display* d = xdisplay(display_);
    // What came before this launch is no part of it.
    XSync(d, True);

    // The pointers borrow from the caller's strings, which outlive the spawn. The program's path
    // doubles as argv[0], and both arrays end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);

    // Read after the arguments and file actions are ready, so preparing them is not counted.
    const double start = nowMs();
    pid_t pid = 0;
    // The path is used as given, with no search through PATH. On failure the result keeps its
    // negative time.
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return result;

    const int x = ConnectionNumber(d);
    bool found = false;
    double lastSweep = start;
    while (!found) {
        const double now = nowMs();
        if (now - start > timeoutMs) break;
        // XPending also flushes the requests made so far and counts events Xlib has already read,
        // which poll() on the socket would not report.
        while (!found && XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            Window window = 0;
            if (event.type == CreateNotify) {
                window = event.xcreatewindow.window;
                // The root's selection covers only its direct children. Selecting on the new
                // window reports clients later mapped or reparented inside it.
                XSelectInput(d, window, SubstructureNotifyMask);
            } else if (event.type == MapNotify) {
                window = event.xmap.window;
            } else if (event.type == ReparentNotify) {
                window = event.xreparent.window;
            } else {
                continue;
            }
            // A frame mapped after its client, or a client mapped inside its frame.
            found = mappedWindowOf(window, pid, 2);
        }
        if (found) break;
        // The events cover every way a window shows; a sweep now and then covers a race between
        // selecting on a new frame and its first map.
        if (nowMs() - lastSweep > 20) {
            // At most one sweep about every 20 ms, as it queries the whole upper tree with round
            // trips that load the server being measured.
            lastSweep = nowMs();
            found = mappedWindowOf(DefaultRootWindow(d), pid, 3);
            if (found) break;
        }
        pollfd watch{x, POLLIN, 0};
        // Sleeps until the server sends something, but for at most 5 ms, so the timeout, the sweep
        // and the child's death are still checked when no event comes.
        poll(&watch, 1, 5);
        // The child died before showing anything.
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child is already reaped and its id may be reused, so clearing it keeps the code
            // below from signalling another process.
            pid = 0;
            break;
        }
    }
    if (found) {
        // The time is taken first, so reading /proc does not add to it. The child must still be
        // alive for the two reads and the callback.
        result.ms = nowMs() - start;
        result.cpuMs = cpuMilliseconds(pid);
        result.libraries = sharedObjects(pid);
        if (mapped) mapped(pid);
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie for the rest of the
        // run.
        waitpid(pid, nullptr, 0);
    }
    // The window manager lets go of the dead client's windows before the next launch.
    XSync(d, False);
    return result;
}

} // namespace lumetra::bench
