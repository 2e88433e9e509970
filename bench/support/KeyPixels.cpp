/*
 * Times a screen's reaction to a key: it copies an area's pixels, sends the key, then grabs the
 * area repeatedly until the bytes differ or time runs out. An object keeps one X connection for
 * its lifetime. Check ok() before calling the other methods, which use the connection without
 * testing it.
 */
#include "bench/support/KeyPixels.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace lumetra::bench {
namespace {

Display* xdisplay(void* connection) { return static_cast<Display*>(connection); }

// The bytes are copied because XDestroyImage frees the image's data. An empty result means that no
// image came back.
std::vector<char> grab(Display* d, int screen, Area area)
{
    XImage* image = XGetImage(d, RootWindow(d, screen), area.x, area.y, unsigned(area.width), unsigned(area.height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> bytes(image->data, image->data + size_t(image->bytes_per_line) * size_t(area.height));
    XDestroyImage(image);
    return bytes;
}

} // namespace

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double threadCpuMs(long pid, long tid)
{
    char path[96];
    std::snprintf(path, sizeof path, "/proc/%ld/task/%ld/schedstat", pid, tid);
    std::FILE* file = std::fopen(path, "re");
    if (!file) return -1;
    unsigned long long ns = 0;
    const bool read = std::fscanf(file, "%llu", &ns) == 1;
    std::fclose(file);
    return read ? double(ns) / 1e6 : -1;
}

KeyPixels::KeyPixels(const std::string& display) : connection_(XOpenDisplay(display.c_str())) {}

KeyPixels::~KeyPixels()
{
    if (connection_) XCloseDisplay(xdisplay(connection_));
}

void KeyPixels::press(const char* keysym, bool control)
{
    Display* d = xdisplay(connection_);
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(keysym));
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    // Control goes down before the key and up after it, so the key arrives with the modifier held.
    if (control) XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    if (control) XTestFakeKeyEvent(d, ctrl, False, 0);
    XFlush(d);
}

double KeyPixels::pressUntilChanged(const char* keysym, int screen, Area area, int timeoutMs, bool control)
{
    Display* d = xdisplay(connection_);
    // Taken before the key is sent, or a fast change would already be in the reference.
    const std::vector<char> before = grab(d, screen, area);
    if (before.empty()) return -1;
    press(keysym, control);
    const double start = nowMs();
    // The limit is tested only between grabs: with 500, a differing grab begun at 499 and done at
    // 503 still returns 503.
    while (nowMs() - start < timeoutMs) {
        if (grab(d, screen, area) != before) return nowMs() - start;
    }
    return -1;
}

bool KeyPixels::showsSomething(int screen, Area area)
{
    const std::vector<char> bytes = grab(xdisplay(connection_), screen, area);
    // Takes four bytes per pixel and compares the first three with those of the first pixel. An
    // empty grab or a single pixel gives false.
    for (size_t i = 4; i + 4 <= bytes.size(); i += 4)
        if (std::memcmp(&bytes[i], &bytes[0], 3) != 0) return true;
    return false;
}

bool KeyPixels::focusIsOnAWindow()
{
    Display* d = xdisplay(connection_);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // None and PointerRoot are special values, not windows; the root windows are ruled out below.
    if (focus == None || focus == PointerRoot) return false;
    for (int screen = 0; screen < ScreenCount(d); ++screen)
        if (focus == RootWindow(d, screen)) return false;
    return true;
}

} // namespace lumetra::bench
