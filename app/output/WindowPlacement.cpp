#include "app/output/WindowPlacement.h"

#include <algorithm>

namespace lumetra {

QRect frameInside(const QRect& frame, const QRect& visible)
{
    const int width = std::min(frame.width(), visible.width());
    const int height = std::min(frame.height(), visible.height());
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
    const int left = visible.left(), right = visible.right() + 1 - size.width();
    const int top = visible.top(), bottom = visible.bottom() + 1 - size.height();
    const QPoint corners[] = {{right, bottom}, {left, bottom}, {right, top}, {left, top}};
    for (const QPoint& corner : corners)
        if (!avoid || !QRect(corner, size).intersects(*avoid)) return corner;
    return corners[0];
}

} // namespace lumetra
