#pragma once

// The pointer and keys of an operator's desk, sent to an X server through XTest from a thread of
// their own: the thread that receives them (the application's GUI thread, whose CPU time the
// benchmarks read) pays nothing for the sending. Steps follow each other with the pauses asked for.

#include <QByteArray>
#include <QPoint>

#include <string>
#include <thread>
#include <vector>

namespace lumetra::bench {

struct DeskStep {
    enum class Kind { move, button, key, pause };
    Kind kind = Kind::pause;
    QPoint at;          // move: root coordinates
    std::string keysym; // key: an X keysym name ("a", "space", "Return", "Control_L")
    bool down = false;  // button (the left one), key
    int ms = 0;         // pause
};

class DeskInput {
public:
    // `display` is ":N"; ok() says whether it answered.
    explicit DeskInput(const QByteArray& display);
    ~DeskInput();
    DeskInput(const DeskInput&) = delete;
    DeskInput& operator=(const DeskInput&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Starts sending the steps and returns at once; a send still under way is finished first.
    void send(std::vector<DeskStep> steps);
    // Waits until everything sent has reached the server.
    void finish();

    static std::vector<DeskStep> click(QPoint at);
    static std::vector<DeskStep> doubleClick(QPoint at);
    // One key, with a modifier held around it when given.
    static std::vector<DeskStep> press(const char* keysym, const char* modifier = nullptr);
    // Lower-case letters, digits and spaces, one key at a time, `pauseMs` apart.
    static std::vector<DeskStep> type(const std::string& text, int pauseMs);

private:
    void* display_ = nullptr; // Display*, opaque: Xlib's macros clash with Qt's headers
    std::thread sender_;
};

} // namespace lumetra::bench
