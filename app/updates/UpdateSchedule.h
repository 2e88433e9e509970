#pragma once

// When the updater looks for a new version on its own: once at launch, then once a day while the
// application runs, as desktop updaters do. The clock is a seam: the application's reads the wall
// clock, a test's is moved by hand.

#include <QDateTime>
#include <QTimer>

#include <functional>

namespace lumetra {

// Seconds between two scheduled checks.
constexpr qint64 scheduledCheckInterval = 24 * 60 * 60;

class UpdateClock {
public:
    virtual ~UpdateClock() = default;
    virtual QDateTime now() const = 0;
    // Calls `wake` once, at `when` or soon after; a later call replaces an earlier wake-up.
    virtual void wakeAt(const QDateTime& when, std::function<void()> wake) = 0;
};

// The wall clock. Its timer reads the clock again at least every hour, so a computer that slept or
// a clock that was set still wakes close to the time asked for.
class SystemUpdateClock : public UpdateClock {
public:
    SystemUpdateClock();
    QDateTime now() const override;
    void wakeAt(const QDateTime& when, std::function<void()> wake) override;

private:
    void arm();

    QTimer timer_;
    QDateTime when_;
    std::function<void()> wake_;
};

} // namespace lumetra
