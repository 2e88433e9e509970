/*
 * Paints two editing widgets and turns pointer and key input into new geometry values. Neither
 * widget keeps a copy of the geometry: painting, hit testing and edits read it afresh through the
 * binding. A left press on a handle fixes the press point and the start value, moves pass the
 * whole distance since that press, and release calls dragEnded, without which the next drag would
 * start from the old value. The free functions called here turn canvas points into fractions by
 * dividing by the widget's size.
 */
#include "app/output/GeometryCanvases.h"

#include "app/output/OutputSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumetra {
namespace {

constexpr double cornerHandleSize = 12;
constexpr double cornerHandleReach = 12; // clicks count within 6 points around the handle
constexpr double maskHandleLength = 28;
constexpr double maskHandleThickness = 8;
// Grows the hit area on each side: a 28 by 8 handle answers within 44 by 24 points.
constexpr double maskHandleReach = 8;
constexpr double handleLine = 1.5;

Size2D sizeOf(const QWidget& widget) { return {double(widget.width()), double(widget.height())}; }
Size2D translationOf(QPointF t) { return {t.x(), t.y()}; }

OutputSurfaceContent surfaceContent(const OutputGeometry& geometry, const CanvasSample& sample, AdjustMode guide)
{
    OutputSurfaceContent content;
    content.geometry = geometry;
    content.lines = sample.lines;
    content.settings = sample.settings;
    content.guide = guide;
    content.masksSeeThrough = true;
    return content;
}

} // namespace

std::optional<ArrowKey> arrowKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return ArrowKey::left;
    case Qt::Key_Right: return ArrowKey::right;
    case Qt::Key_Up: return ArrowKey::up;
    case Qt::Key_Down: return ArrowKey::down;
    default: return std::nullopt;
    }
}

void clipCanvas(QPainter& painter, const QRectF& rect)
{
    QPainterPath rounded;
    rounded.addRoundedRect(rect, 4, 4);
    painter.setClipPath(rounded);
}

CornerCanvas::CornerCanvas(GeometryBinding binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CornerCanvas::setSample(CanvasSample sample)
{
    sample_ = std::move(sample);
    update();
}

// Goes through editableCorners so that exactly four points come back, which lets callers index 0
// to 3 without a size check.
std::vector<GeometryPoint> CornerCanvas::corners() const { return editableCorners(binding_.read().corners); }

// The index must be 0 to 3, as it is not checked. A corner at x 0.25 on a canvas 400 points wide
// gives 100.
QPointF CornerCanvas::handleCentre(int index) const
{
    const GeometryPoint c = corners()[size_t(index)];
    return {c.x * width(), c.y * height()};
}

std::optional<int> CornerCanvas::handleAt(QPointF point) const
{
    // The last handle drawn lies on top.
    for (int i = 3; i >= 0; --i) {
        const QPointF d = point - handleCentre(i);
        if (std::hypot(d.x(), d.y()) <= cornerHandleReach) return i;
    }
    return std::nullopt;
}

// The first call of a drag stores the corner's position, and later calls reuse it until dragEnded
// clears it. The index must be 0 to 3. On a canvas 400 points wide, a translation of 40 asks for a
// place 0.1 to the right of the start, however many calls came before.
void CornerCanvas::dragChanged(int index, QPointF translation)
{
    if (!dragStart_) dragStart_ = corners()[size_t(index)];
    selected_ = index;
    setFocus(Qt::MouseFocusReason);
    // Always from where the drag began: past a refused position the corner follows again as soon
    // as the pointer is back over an allowed one.
    setCorner(index, draggedCorner(*dragStart_, translationOf(translation), sizeOf(*this)));
    update();
}

void CornerCanvas::setCorner(int index, GeometryPoint point)
{
    // The lumetra:: prefix is needed because this method hides the free function of the same name.
    const auto moved = lumetra::setCorner(corners(), index, point);
    if (!moved) return;
    // Replaces the corners in a fresh copy of the whole geometry, so the masks and other fields
    // are written back as read.
    OutputGeometry geometry = binding_.read();
    geometry.corners = *moved;
    binding_.write(geometry);
}

// Steps are measured in pixels of the sample's display, not in canvas points, so the canvas's size
// has no effect on them.
void CornerCanvas::nudge(ArrowKey key, bool shift)
{
    if (const auto moved = nudgeCorner(corners(), selected_, key, shift, sample_.pixels)) {
        OutputGeometry geometry = binding_.read();
        geometry.corners = *moved;
        binding_.write(geometry);
    }
}

void CornerCanvas::selectNextCorner()
{
    selected_ = (selected_ + 1) % 4;
    update();
}

void CornerCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Covers the whole widget, as WA_OpaquePaintEvent promises Qt. It has to come before the clip,
    // or the areas outside the rounded corners would stay unpainted.
    painter.fillRect(rect(), palette().window());
    clipCanvas(painter, rect());
    const QSizeF size(width(), height());
    paintOutputSurface(painter, size, surfaceContent(binding_.read(), sample_, AdjustMode::corners));

    painter.setRenderHint(QPainter::Antialiasing);
    QPen red(Qt::red);
    red.setWidthF(handleLine);
    QPolygonF quad;
    for (int i = 0; i < 4; ++i) quad << handleCentre(i);
    QPainterPath outline;
    outline.addPolygon(quad);
    outline.closeSubpath();
    painter.strokePath(outline, red);
    painter.setPen(red);
    // Painted in rising index order, which handleAt walks backwards. The clip still holds, so a
    // handle centred on the canvas edge shows only its inner part.
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(i == selected_ ? QColor(Qt::red) : QColor(Qt::white));
        painter.drawEllipse(handleCentre(i), cornerHandleSize / 2, cornerHandleSize / 2);
    }
}

void CornerCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = handleAt(event->position());
    if (!dragging_) return QWidget::mousePressEvent(event);
    pressPoint_ = event->position();
    // A zero translation records the start and selects the corner at once, even when the pointer
    // never moves.
    dragChanged(*dragging_, {});
}

void CornerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) dragChanged(*dragging_, event->position() - pressPoint_);
}

void CornerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_.reset();
        dragEnded();
    }
}

void CornerCanvas::keyPressEvent(QKeyEvent* event)
{
    // Key repeats arrive as further presses.
    if (const auto key = arrowKeyOf(event->key())) {
        nudge(*key, event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CornerCanvas::event(QEvent* event)
{
    // Tab selects the next corner instead of leaving the canvas; Shift+Tab still leaves it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab is caught here because QWidget::event uses it to move the focus before keyPressEvent
        // would see it. The keypad flag is ignored; with any other modifier the key goes on to
        // QWidget.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            selectNextCorner();
            return true;
        }
    }
    return QWidget::event(event);
}

MaskCanvas::MaskCanvas(GeometryBinding binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding))
{
    setMouseTracking(true); // the resize pointer over the handles
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MaskCanvas::setSample(CanvasSample sample)
{
    sample_ = std::move(sample);
    update();
}

// Each mask is a depth measured from its own edge, so bottom and right are taken from 1. A bottom
// mask of 0.1 on a canvas 200 points high puts the centre at y 180.
QRectF MaskCanvas::handleRect(MaskEdge edge) const
{
    const OutputGeometry g = binding_.read();
    const double w = width(), h = height();
    QPointF centre;
    bool across = true; // lying along a horizontal edge
    switch (edge) {
    case MaskEdge::top: centre = {w / 2, g.maskTop * h}; break;
    case MaskEdge::bottom: centre = {w / 2, (1 - g.maskBottom) * h}; break;
    case MaskEdge::left: centre = {g.maskLeft * w, h / 2}, across = false; break;
    case MaskEdge::right: centre = {(1 - g.maskRight) * w, h / 2}, across = false; break;
    }
    const QSizeF size = across ? QSizeF(maskHandleLength, maskHandleThickness) : QSizeF(maskHandleThickness, maskHandleLength);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

std::optional<MaskEdge> MaskCanvas::handleAt(QPointF point) const
{
    for (auto it = allMaskEdges.rbegin(); it != allMaskEdges.rend(); ++it)
        if (handleRect(*it).adjusted(-maskHandleReach, -maskHandleReach, maskHandleReach, maskHandleReach).contains(point))
            return *it;
    return std::nullopt;
}

void MaskCanvas::dragChanged(MaskEdge edge, QPointF translation)
{
    // QWidget has a mask() of its own, so the free function needs the prefix. The depth is kept
    // until dragEnded.
    if (!dragStart_) dragStart_ = lumetra::mask(binding_.read(), edge);
    setMask(edge, draggedMask(*dragStart_, edge, translationOf(translation), sizeOf(*this)));
}

void MaskCanvas::setMask(MaskEdge edge, double value)
{
    binding_.write(lumetra::setMask(binding_.read(), edge, value));
    update();
}

void MaskCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    clipCanvas(painter, rect());
    paintOutputSurface(painter, QSizeF(width(), height()), surfaceContent(binding_.read(), sample_, AdjustMode::masks));
    painter.setRenderHint(QPainter::Antialiasing);
    QPen red(Qt::red);
    red.setWidthF(handleLine);
    painter.setPen(red);
    painter.setBrush(Qt::white);
    for (MaskEdge edge : allMaskEdges) {
        const QRectF r = handleRect(edge);
        const double radius = std::min(r.width(), r.height()) / 2;
        painter.drawRoundedRect(r, radius, radius);
    }
}

void MaskCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = handleAt(event->position());
    if (!dragging_) return QWidget::mousePressEvent(event);
    pressPoint_ = event->position();
    dragChanged(*dragging_, {});
}

void MaskCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag the pointer shape is left alone, even when the pointer strays off the handle.
    if (dragging_) {
        dragChanged(*dragging_, event->position() - pressPoint_);
        return;
    }
    const auto edge = handleAt(event->position());
    if (!edge) unsetCursor();
    else setCursor(*edge == MaskEdge::top || *edge == MaskEdge::bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void MaskCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_.reset();
        dragEnded();
    }
}

} // namespace lumetra
