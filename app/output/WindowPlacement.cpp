/*
 * Computes window positions by rectangle arithmetic alone, keeping frames within a visible area
 * and, where asked, clear of another rectangle. The other placements build on one clamping step
 * that shrinks a frame to the area and then shifts it; the preview's position instead tries fixed
 * candidates in order.
 */
#include "app/output/WindowPlacement.h"

#include <algorithm>

namespace lumetra {

QRect frameInside(const QRect& frame, const QRect& visible)
{
    const int width = std::min(frame.width(), visible.width());
    const int height = std::min(frame.height(), visible.height());
    // The width is already cut to the area's, so the upper bound cannot fall below the lower one.
    // With an area from 0 to 999, a frame at 900 that is 300 wide moves to 700.
    const int x = std::clamp(frame.x(), visible.x(), visible.x() + visible.width() - width);
    const int y = std::clamp(frame.y(), visible.y(), visible.y() + visible.height() - height);
    return QRect(x, y, width, height);
}

QPoint previewPosition(const QRect& visible, const QSize& size, const std::optional<QRect>& beside,
                       const std::optional<QRect>& avoid)
{
    if (beside) {
        // Level with the window's top, kept on the screen.
        const int top = std::clamp(beside->top(), visible.top(), std::max(visible.top(), visible.bottom() + 1 - size.height()));
        for (const QRect candidate : {QRect(QPoint(beside->right() + 1, top), size),
                                      QRect(QPoint(beside->left() - size.width(), top), size)})
            if (visible.contains(candidate)) return candidate.topLeft();
    }
    // QRect's right() and bottom() are the last pixels inside, hence the + 1: an area ending at
    // 1919 puts a 400 wide frame at 1520.
    const int left = visible.left(), right = visible.right() + 1 - size.width();
    const int top = visible.top(), bottom = visible.bottom() + 1 - size.height();
    const QPoint corners[] = {{right, bottom}, {left, bottom}, {right, top}, {left, top}};
    for (const QPoint& corner : corners)
        if (!avoid || !QRect(corner, size).intersects(*avoid)) return corner;
    return corners[0];
}

QRect areaInside(const QRect& area, const QMargins& frame, const QRect& visible)
{
    return frameInside(area.marginsAdded(frame), visible).marginsRemoved(frame);
}

QMargins frameAllowance(const std::vector<QMargins>& known)
{
    // Larger than the usual title bar and borders: a window placed with it has room to spare.
    QMargins allowance(8, 32, 8, 8);
    // Each side grows on its own: a known frame of 2, 40, 2, 2 makes the allowance 8, 40, 8, 8.
    for (const QMargins& m : known)
        allowance = QMargins(std::max(allowance.left(), m.left()), std::max(allowance.top(), m.top()),
                             std::max(allowance.right(), m.right()), std::max(allowance.bottom(), m.bottom()));
    return allowance;
}

std::optional<QRect> frameClearOf(const QRect& given, const QRect& show, const QRect& visible)
{
    const QRect frame = frameInside(given, visible);
    if (!frame.intersects(show)) return frame;
    // The free bands around the show's window, each a candidate area for the whole frame.
    const QRect bands[] = {
        QRect(QPoint(show.right() + 1, visible.top()), visible.bottomRight()),
        QRect(visible.topLeft(), QPoint(show.left() - 1, visible.bottom())),
        QRect(QPoint(visible.left(), show.bottom() + 1), visible.bottomRight()),
        QRect(visible.topLeft(), QPoint(visible.right(), show.top() - 1)),
    };
    std::optional<QRect> best;
    // Measured from the corner first asked for, not the one already clamped. On a tie the earlier
    // band stays, in the order right, left, below, above.
    const auto distance = [&](const QRect& r) { return (r.topLeft() - given.topLeft()).manhattanLength(); };
    for (const QRect& band : bands) {
        // A show window touching an edge of the area leaves a band of no width or height there,
        // which is skipped here too.
        if (band.width() < frame.width() || band.height() < frame.height()) continue;
        const QRect placed = frameInside(frame, band);
        if (!best || distance(placed) < distance(*best)) best = placed;
    }
    return best;
}

} // namespace lumetra
