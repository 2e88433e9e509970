#include "app/output/OutputSurface.h"

#include "app/output/TitleText.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace lumetra {
namespace {

constexpr int gridDivisions = 8;

bool isUnitSquare(const std::vector<GeometryPoint>& corners)
{
    static const std::vector<GeometryPoint> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return corners == unit;
}

void paintWarpedLayer(QPainter& painter, double w, double h, const OutputSurfaceContent& content)
{
    const GeometryRect area = content.geometry.area.standardized();
    const QRectF areaRect(area.x * w, area.y * h, area.width * w, area.height * h);

    painter.save();
    painter.setTransform(cornerPinTransform(content.geometry.corners, w, h), true);

    if (content.guide == AdjustMode::corners) {
        QPen pen(QColor::fromRgbF(1, 1, 1, 0.6));
        pen.setWidthF(1);
        painter.strokePath(guideGridPath(QRectF(0, 0, w, h), gridDivisions), pen);
    }

    if (!content.lines.empty() && areaRect.width() > 0) {
        const TitleText text(content.lines, content.settings, areaRect.width(), Qt::white);
        text.paint(painter, areaRect);
    }

    if (content.guide == AdjustMode::area) {
        QPen pen(Qt::red);
        pen.setWidthF(2);
        pen.setDashPattern({10.0 / 2, 6.0 / 2}); // in units of the pen's width
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Stroked inside its border: the outline's outer edge is the area's edge.
        painter.drawRect(areaRect.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

void paintMasks(QPainter& painter, double w, double h, const OutputSurfaceContent& content)
{
    const OutputGeometry& g = content.geometry;
    const QColor band = content.masksSeeThrough ? QColor::fromRgbF(0, 0, 0, 0.7) : QColor(Qt::black);
    const bool edges = content.guide == AdjustMode::masks;
    constexpr double edge = 2;

    struct Band {
        QRectF rect;
        QRectF edge; // the inner edge line, inside the band
    };
    const double top = g.maskTop * h, bottom = g.maskBottom * h, left = g.maskLeft * w, right = g.maskRight * w;
    const Band bands[] = {
        {QRectF(0, 0, w, top), QRectF(0, top - edge, w, edge)},
        {QRectF(0, h - bottom, w, bottom), QRectF(0, h - bottom, w, edge)},
        {QRectF(0, 0, left, h), QRectF(left - edge, 0, edge, h)},
        {QRectF(w - right, 0, right, h), QRectF(w - right, 0, edge, h)},
    };
    for (const Band& b : bands) {
        if (b.rect.width() > 0 && b.rect.height() > 0) painter.fillRect(b.rect, band);
        if (edges) painter.fillRect(b.edge, Qt::red);
    }
}

} // namespace

QTransform cornerPinTransform(const std::vector<GeometryPoint>& corners, double width, double height)
{
    if (isUnitSquare(corners) || !(width > 0) || !(height > 0)) return {};
    const std::optional<Homography> m = Homography::unitSquareToQuad(corners);
    if (!m) return {};
    const double w = width, h = height;
    // The unit-square map conjugated by the scale to the surface, acting on row vectors (X, Y, 1).
    return QTransform(m->a, m->d * h / w, m->g / w,
                      m->b * w / h, m->e, m->h / h,
                      m->c * w, m->f * h, 1);
}

QPainterPath guideGridPath(const QRectF& rect, int divisions)
{
    divisions = std::max(1, divisions);
    QPainterPath path;
    path.addRect(rect.adjusted(1, 1, -1, -1));
    for (int i = 1; i < divisions; ++i) {
        const double x = rect.left() + rect.width() * i / divisions;
        const double y = rect.top() + rect.height() * i / divisions;
        path.moveTo(x, rect.top());
        path.lineTo(x, rect.bottom());
        path.moveTo(rect.left(), y);
        path.lineTo(rect.right(), y);
    }
    path.moveTo(rect.topLeft());
    path.lineTo(rect.bottomRight());
    path.moveTo(rect.topRight());
    path.lineTo(rect.bottomLeft());
    return path;
}

void paintOutputSurface(QPainter& painter, const QSizeF& size, const OutputSurfaceContent& content)
{
    const double w = size.width(), h = size.height();
    // Every fraction is scaled by the size: an empty or unreadable size has nothing to scale to.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, w, h), Qt::black);
    paintWarpedLayer(painter, w, h, content);
    paintMasks(painter, w, h, content);
    painter.restore();
}

OutputSurface::OutputSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void OutputSurface::setContent(OutputSurfaceContent content)
{
    if (content == content_) return;
    content_ = std::move(content);
    update();
}

void OutputSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    paintOutputSurface(painter, QSizeF(size()), content_);
}

} // namespace lumetra
