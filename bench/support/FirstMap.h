#pragma once

// Starting a program on an X server and timing it to its first window mapped, as the X server
// sees it: no help from the program, which can be any executable.

#include <functional>
#include <string>
#include <vector>

namespace lumetra::bench {

struct FirstMap {
    // Milliseconds from just before the program's exec to the moment a window of its process
    // (_NET_WM_PID) is viewable on the server; negative when none was within the time allowed.
    double ms = -1;
    // Shared objects mapped into the process, and the CPU time it had used (user and system,
    // milliseconds, in clock ticks), just after that moment.
    int libraries = 0;
    double cpuMs = 0;
};

// This process's environment for a fresh user of `display`: HOME and the XDG folders (made here)
// under `home`, the xcb platform, nothing of the caller's desktop session.
std::vector<std::string> freshUserEnvironment(const std::string& home, const std::string& display);

// The CPU time a process has used (user and system, milliseconds, in clock ticks); 0 once gone.
double cpuMilliseconds(int pid);

// Watches one X display for the windows of programs started on it. Programs are started with
// `environment` (NAME=value), stdout and stderr to /dev/null, and are killed once their first
// window is mapped (or on timeout): their tear-down is never timed.
class FirstMapWatch {
public:
    explicit FirstMapWatch(const std::string& display);
    ~FirstMapWatch();
    FirstMapWatch(const FirstMapWatch&) = delete;
    FirstMapWatch& operator=(const FirstMapWatch&) = delete;

    bool connected() const { return display_ != nullptr; }
    // `mapped`, when given, runs with the process's id once its window shows, before it is killed.
    FirstMap launch(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, int timeoutMs = 20000,
                    const std::function<void(int pid)>& mapped = {});
    // The names (_NET_WM_NAME) of the viewable top-level windows of a process.
    std::vector<std::string> windowNamesOf(int pid);

private:
    bool mappedWindowOf(unsigned long window, int pid, int depth);
    void collectWindows(unsigned long window, int pid, int depth, std::vector<std::string>& names);
    void* display_ = nullptr; // Display*, opaque: Xlib's macros clash with other headers
};

} // namespace lumetra::bench
