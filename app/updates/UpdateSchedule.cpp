/*
 * Waits for a wall-clock time in stretches of at most an hour: each timeout compares the clock
 * with the target and either sleeps again or calls the wake-up.
 */
#include "app/updates/UpdateSchedule.h"

#include <algorithm>
#include <utility>

namespace lumetra {
namespace {

constexpr qint64 longestSleepMs = 60 * 60 * 1000;

} // namespace

SystemUpdateClock::SystemUpdateClock()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (!wake_) return;
        if (now() < when_) return arm();
        // The wake-up may ask for the next one.
        std::function<void()> wake = std::exchange(wake_, nullptr);
        wake();
    });
}

QDateTime SystemUpdateClock::now() const { return QDateTime::currentDateTimeUtc(); }

void SystemUpdateClock::wakeAt(const QDateTime& when, std::function<void()> wake)
{
    when_ = when;
    wake_ = std::move(wake);
    arm();
}

// A time already past gives 0; one 24 hours off gives 3600000. Clamping comes first so the value
// fits an int.
void SystemUpdateClock::arm() { timer_.start(int(std::clamp<qint64>(now().msecsTo(when_), 0, longestSleepMs))); }

} // namespace lumetra
