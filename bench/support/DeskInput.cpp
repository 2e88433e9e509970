/*
 * Plays lists of pointer and key steps into an X server through the XTest extension. The static
 * builders turn a click, a key press or a text into a list, and callers can join such lists before
 * handing them to send(), which gives the list to a worker thread. That thread and the destructor
 * share one X connection, so finish() joins the thread before a new send starts or the connection
 * closes.
 */
#include "bench/support/DeskInput.h"

#include <chrono>

// After Qt's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lumetra::bench {
namespace {

Display* xdisplay(void* display) { return static_cast<Display*>(display); }

} // namespace

DeskInput::DeskInput(const QByteArray& display) : display_(XOpenDisplay(display.constData())) {}

DeskInput::~DeskInput()
{
    finish();
    if (display_) XCloseDisplay(xdisplay(display_));
}

void DeskInput::send(std::vector<DeskStep> steps)
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous sender
    // is joined first. This also keeps two threads off the one connection.
    finish();
    if (!display_) return;
    // Only the sending thread uses the connection while it runs.
    sender_ = std::thread([display = xdisplay(display_), steps = std::move(steps)] {
        for (const DeskStep& step : steps) {
            switch (step.kind) {
            case DeskStep::Kind::move: XTestFakeMotionEvent(display, -1, step.at.x(), step.at.y(), CurrentTime); break;
            case DeskStep::Kind::button: XTestFakeButtonEvent(display, 1, step.down, CurrentTime); break;
            case DeskStep::Kind::key: {
                // The keycode depends on the server's keyboard map. It is 0 when no key carries
                // the keysym, and the step is then skipped.
                const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(step.keysym.c_str()));
                if (code != 0) XTestFakeKeyEvent(display, code, step.down, CurrentTime);
                break;
            }
            case DeskStep::Kind::pause:
                // Xlib buffers requests. Without the flush, the steps before a pause could reach
                // the server together with those after it.
                XFlush(display);
                std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
                break;
            }
        }
        // The round trip makes the server process everything sent, so a finished join means the
        // input has been delivered.
        XSync(display, False);
    });
}

void DeskInput::finish()
{
    if (sender_.joinable()) sender_.join();
}

std::vector<DeskStep> DeskInput::click(QPoint at)
{
    // Button steps carry no position and act where the pointer is, so the move comes first, with
    // 20 ms before the press.
    return {{DeskStep::Kind::move, at, {}, false, 0},
            {DeskStep::Kind::pause, {}, {}, false, 20},
            {DeskStep::Kind::button, {}, {}, true, 0},
            {DeskStep::Kind::button, {}, {}, false, 0}};
}

std::vector<DeskStep> DeskInput::doubleClick(QPoint at)
{
    std::vector<DeskStep> steps = click(at);
    steps.push_back({DeskStep::Kind::pause, {}, {}, false, 30});
    steps.push_back({DeskStep::Kind::button, {}, {}, true, 0});
    steps.push_back({DeskStep::Kind::button, {}, {}, false, 0});
    return steps;
}

std::vector<DeskStep> DeskInput::press(const char* keysym, const char* modifier)
{
    std::vector<DeskStep> steps;
    if (modifier) steps.push_back({DeskStep::Kind::key, {}, modifier, true, 0});
    steps.push_back({DeskStep::Kind::key, {}, keysym, true, 0});
    steps.push_back({DeskStep::Kind::key, {}, keysym, false, 0});
    if (modifier) steps.push_back({DeskStep::Kind::key, {}, modifier, false, 0});
    return steps;
}

std::vector<DeskStep> DeskInput::type(const std::string& text, int pauseMs)
{
    std::vector<DeskStep> steps;
    for (char c : text) {
        // A letter or digit is its own keysym name, but a space has to be spelled out.
        const std::string keysym = c == ' ' ? std::string("space") : std::string(1, c);
        steps.push_back({DeskStep::Kind::key, {}, keysym, true, 0});
        steps.push_back({DeskStep::Kind::key, {}, keysym, false, 0});
        steps.push_back({DeskStep::Kind::pause, {}, {}, false, pauseMs});
    }
    return steps;
}

} // namespace lumetra::bench
