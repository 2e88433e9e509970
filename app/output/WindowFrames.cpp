/*
 * Measures the window system's frame around a window and places windows with it, both before and
 * after the real frame is known. A window counts as framed once it is visible and reports margins
 * other than zero; until then an allowance drawn from the other windows stands in. Work that needs
 * the real margins waits on a timer that asks again, so a placement is made first and corrected
 * afterwards.
 */
#include "app/output/WindowFrames.h"

#include "app/output/WindowPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>
#include <vector>

namespace lumetra {
namespace {

// How often, and for how long, a shown window is looked at for its frame.
constexpr int framePollMs = 20;
// 100 tries 20 ms apart: the wait is given up after about two seconds.
constexpr int framePollTries = 100;

// Zero margins read as "not framed yet", so a window that gets no decorations stays unknown here.
std::optional<QMargins> knownFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible()) return std::nullopt;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull()) return std::nullopt;
    return frame;
}

} // namespace

QMargins expectedFrame(const QWidget* window)
{
    if (const auto known = knownFrame(window)) return *known;
    std::vector<QMargins> others;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !other->isFullScreen())
            if (const auto known = knownFrame(other)) others.push_back(*known);
    return frameAllowance(others);
}

// `then` runs before this returns when the frame is already known, otherwise later from the event
// loop.
void whenFramed(QWidget* window, std::function<void()> then)
{
    if (knownFrame(window)) {
        then();
        return;
    }
    // No event tells of the frame: a window opened under another is not even exposed.
    auto* poll = new QTimer(window);
    poll->setInterval(framePollMs);
    auto tries = std::make_shared<int>(framePollTries);
    // The window is both the timer's parent and the connection's context, so the callback cannot
    // outlive it and may hold a plain pointer.
    QObject::connect(poll, &QTimer::timeout, window, [poll, window, tries, then = std::move(then)] {
        const bool framed = knownFrame(window).has_value();
        // The hundredth unframed tick brings the count to 0 and falls through, stopping the timer
        // without running `then`.
        if (!framed && --*tries > 0) return;
        poll->stop();
        poll->deleteLater();
        if (framed) then();
    });
    poll->start();
}

void keepInsideOnceFramed(QWidget* window, std::function<QScreen*()> screen)
{
    if (knownFrame(window)) return;
    QPointer<QWidget> guarded = window;
    whenFramed(window, [guarded, screen = std::move(screen)] {
        QScreen* on = screen();
        if (!guarded || !on || guarded->isMaximized() || guarded->isFullScreen()) return;
        const QRect frame = guarded->frameGeometry();
        // A window whose centre has meanwhile moved to another screen is left there.
        if (!on->geometry().contains(frame.center())) return;
        const QRect area = guarded->geometry();
        const QRect inside = areaInside(area, expectedFrame(guarded), on->availableGeometry());
        if (inside != area) guarded->setGeometry(inside);
    });
}

void placeClearOf(QWidget* window, const QWidget* show)
{
    QScreen* screen = show ? show->screen() : nullptr;
    if (!window || !screen) return;
    const QRect visible = screen->availableGeometry();
    const QMargins frame = expectedFrame(window);
    QRect wanted(QPoint(), window->size().grownBy(frame));
    wanted.moveCenter(visible.center());
    // The rectangle found includes the frame, while setGeometry takes the area without it.
    if (const auto placed = frameClearOf(wanted, show->frameGeometry(), visible))
        window->setGeometry(placed->marginsRemoved(frame));
    // Without room beside the show, the window goes under it as soon as the window manager has it.
    QPointer<const QWidget> guarded = show;
    whenFramed(window, [window, guarded] {
        if (guarded && guarded->isVisible() && window->frameGeometry().intersects(guarded->frameGeometry()))
            window->lower();
    });
}

} // namespace lumetra
