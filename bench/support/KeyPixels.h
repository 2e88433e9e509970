#pragma once

// What the audience waits for after a key: a key pressed and released through XTest on an X
// server, then the pixels of an area of one of its screens read back (XGetImage on the root
// window, as the server holds them) until any of them differs from before the press.

#include <string>

namespace lumetra::bench {

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class KeyPixels {
public:
    // `display` as ":N"; ok() is false when the server does not answer.
    explicit KeyPixels(const std::string& display);
    ~KeyPixels();
    KeyPixels(const KeyPixels&) = delete;
    KeyPixels& operator=(const KeyPixels&) = delete;

    bool ok() const { return connection_ != nullptr; }

    // Presses and releases `keysym` (with Control held when `control`), then reads `area` of X
    // screen `screen` until it changes: the milliseconds from the press, -1 after `timeoutMs`.
    double pressUntilChanged(const char* keysym, int screen, Area area, int timeoutMs, bool control = false);
    // Only the key, no waiting.
    void press(const char* keysym, bool control = false);
    // The area holds something other than one colour (a title is up).
    bool showsSomething(int screen, Area area);
    // The X input focus is on a window (a program's window is up and has the keyboard).
    bool focusIsOnAWindow();

private:
    void* connection_ = nullptr; // Display*: Xlib's macros stay out of the benchmarks' headers
};

// Wall-clock milliseconds (CLOCK_MONOTONIC).
double nowMs();
// The CPU time one thread of a process has run, in milliseconds (/proc/PID/task/TID/schedstat, in
// nanoseconds: a GO's few milliseconds are below the clock ticks of /proc/PID/stat); -1 when unknown.
double threadCpuMs(long pid, long tid);

} // namespace lumetra::bench
