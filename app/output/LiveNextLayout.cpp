/*
 * Computes the sizes and positions of two panels of unequal width and applies them to widgets as a
 * Qt layout. The free functions do the geometry in doubles and know panels only as functions from
 * width to height; LiveNextLayout supplies those functions through measures() and rounds the
 * results to whole pixels. Size queries use the full shares of the width, while setGeometry() goes
 * through liveNextPlacement(), which may shrink the panels further.
 */
#include "app/output/LiveNextLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumetra {

std::vector<QSizeF> measureLiveNext(const std::vector<HeightForWidth>& subviews, const std::vector<double>& widths)
{
    std::vector<QSizeF> sizes;
    const size_t n = std::min(subviews.size(), widths.size());
    for (size_t i = 0; i < n; ++i) sizes.emplace_back(widths[i], subviews[i](widths[i]));
    return sizes;
}

QSizeF liveNextSizeThatFits(std::optional<double> proposedWidth, const LiveNextShares& shares,
                            const std::vector<HeightForWidth>& subviews)
{
    const double width = proposedWidth.value_or(600);
    // The gap comes off before the shares are taken: 600 leaves 584, so the default panels are 292
    // and 204.4 wide. A width below the gap gives 0, not a negative width.
    const double available = std::max(width - shares.spacing, 0.0);
    double height = 0;
    for (const QSizeF& size : measureLiveNext(subviews, {available * shares.firstShare, available * shares.secondShare}))
        height = std::max(height, size.height());
    return {width, height};
}

std::vector<QRectF> liveNextPlacement(const QRectF& bounds, const LiveNextShares& shares,
                                      const std::vector<HeightForWidth>& subviews)
{
    const double available = std::max(bounds.width() - shares.spacing, 0.0);
    const auto measureAt = [&](double scale) {
        return measureLiveNext(subviews, {available * shares.firstShare * scale, available * shares.secondShare * scale});
    };
    const auto tallest = [](const std::vector<QSizeF>& sizes) {
        double height = 0;
        for (const QSizeF& size : sizes) height = std::max(height, size.height());
        return height;
    };
    auto sizes = measureAt(1);
    // measureAt() yields at most two sizes, so the subview count is checked too, or a third one
    // would go unnoticed.
    if (subviews.size() != 2 || sizes.size() != 2) return {};
    // Bounds lower than the panels' heights: both shrink by one factor until they fit, so each
    // keeps its shape and shows all of itself. The heights grow with the widths, so halving the
    // interval finds the factor.
    if (tallest(sizes) > bounds.height()) {
        double fits = 0, tooTall = 1;
        // 24 halvings narrow the factor to about 0.00000006. With 1000 available, heights of 9/16
        // of the width and bounds 225 high, the first panel starts at 281.25 high; the factor
        // nears 0.8, giving 400 x 225 and 280 x 157.5.
        for (int step = 0; step < 24; ++step) {
            const double middle = (fits + tooTall) / 2;
            (tallest(measureAt(middle)) > bounds.height() ? tooTall : fits) = middle;
        }
        // The lower end of the interval is used, as the upper end is known to be too tall.
        sizes = measureAt(fits);
    }
    const QSizeF first = sizes[0], second = sizes[1];
    const double x1 = bounds.left() + first.width() + shares.spacing;
    // Continuing that example with bounds 1016 wide from 0: x1 is 416, the space left over is 320,
    // and the second panel starts at 576. Without spare room it stays right after the gap.
    const double x = x1 + std::max((bounds.right() - x1 - second.width()) / 2, 0.0);
    const double y = bounds.top() + std::max((first.height() - second.height()) / 2, 0.0);
    return {QRectF(bounds.topLeft(), first), QRectF(QPointF(x, y), second)};
}

LiveNextLayout::LiveNextLayout(LiveNextShares shares, QWidget* parent) : QLayout(parent), shares_(shares) {}

LiveNextLayout::~LiveNextLayout()
{
    // The layout owns its items until takeAt() hands one to the caller. Deleting a widget's item
    // leaves the widget itself alone.
    for (QLayoutItem* item : items_) delete item;
}

void LiveNextLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* LiveNextLayout::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end must return null.
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* LiveNextLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

std::vector<HeightForWidth> LiveNextLayout::measures() const
{
    std::vector<HeightForWidth> out;
    for (QLayoutItem* item : items_) {
        // The function holds the bare item pointer, so it must not outlive the item; callers here
        // use it at once.
        out.push_back([item](double width) {
            const int w = std::max(0, static_cast<int>(std::floor(width)));
            return item->hasHeightForWidth() ? double(item->heightForWidth(w)) : double(item->sizeHint().height());
        });
    }
    return out;
}

int LiveNextLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const double inner = std::max(0, width - m.left() - m.right());
    // Rounded up, so that a fractional height does not cut off the last pixel row.
    return static_cast<int>(std::ceil(liveNextSizeThatFits(inner, shares_, measures()).height())) + m.top() + m.bottom();
}

QSize LiveNextLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = liveNextSizeThatFits(std::nullopt, shares_, measures());
    return {static_cast<int>(size.width()) + m.left() + m.right(),
            static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom()};
}

QSize LiveNextLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // No height is demanded beyond the margins, because placement narrows the panels to fit low
    // bounds.
    return {m.left() + m.right() + 200, m.top() + m.bottom()};
}

void LiveNextLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRectF bounds = rect.marginsRemoved(contentsMargins());
    const auto places = liveNextPlacement(bounds, shares_, measures());
    // Unless there are exactly two items, places is empty and no item is moved.
    for (size_t i = 0; i < places.size(); ++i) items_[i]->setGeometry(places[i].toAlignedRect());
}

} // namespace lumetra
