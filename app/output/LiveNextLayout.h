#pragma once

// The LIVE and NEXT previews side by side: the first takes `firstShare` of the width less the
// gap, the second `secondShare`, centred in what remains to the right of the first and, when it is
// the lower of the two, centred on it vertically. Each panel's height follows from its width.

#include <QLayout>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace lumetra {

struct LiveNextShares {
    double spacing = 16;
    double firstShare = 0.5;
    double secondShare = 0.35;
};

// The height of a subview proposed a width and no height.
using HeightForWidth = std::function<double(double width)>;

// For each pair of subview and width, in order (as many as the shorter list): the width and the
// height the subview reports for it.
std::vector<QSizeF> measureLiveNext(const std::vector<HeightForWidth>& subviews, const std::vector<double>& widths);
// The size for a proposed width (600 without one): that width, as high as the taller panel.
QSizeF liveNextSizeThatFits(std::optional<double> proposedWidth, const LiveNextShares& shares,
                            const std::vector<HeightForWidth>& subviews);
// Where the subviews go in the bounds; nothing unless there are exactly two. When the bounds are
// lower than the panels, both are narrowed by one factor until the taller one fits.
std::vector<QRectF> liveNextPlacement(const QRectF& bounds, const LiveNextShares& shares,
                                      const std::vector<HeightForWidth>& subviews);

// The layout over two widgets whose height depends on their width.
class LiveNextLayout : public QLayout {
public:
    explicit LiveNextLayout(LiveNextShares shares = {}, QWidget* parent = nullptr);
    ~LiveNextLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<HeightForWidth> measures() const;

    LiveNextShares shares_;
    std::vector<QLayoutItem*> items_;
};

} // namespace lumetra
