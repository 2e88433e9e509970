/*
 * Shows the projection area on a scaled picture of the display and turns mouse drags and arrow
 * keys into changes of the bound geometry. The area is kept as fractions of the display and is
 * read through the binding each time, so no copy here can go stale. A press records the pointer
 * and the starting area, each move recomputes the area from that start, and the release forgets
 * it. Every write asks for a repaint.
 */
#include "app/settings/AreaCanvas.h"

#include "app/output/TitleText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumetra {
namespace {

// The side of a handle's square, centred on its point. With the reach below, a handle at x = 100
// is drawn from 95.5 to 104.5 and takes clicks from 90.5 to 109.5.
constexpr double handleSize = 9;
constexpr double handleReach = 5; // clicks count 5 points around a handle's square

} // namespace

AreaCanvas::AreaCanvas(GeometryBinding binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding))
{
    // A click on the canvas gives it the keyboard; a drag of the area or a handle does not.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true); // the pointer's shape over the area and the handles
    // Qt no longer clears the background, so paintEvent() has to fill every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AreaCanvas::setSample(CanvasSample sample)
{
    sample_ = std::move(sample);
    update();
}

GeometryRect AreaCanvas::area() const { return binding_.read().area; }

void AreaCanvas::writeArea(const GeometryRect& area)
{
    // Reads the whole geometry just before writing it back, so the corners and masks keep their
    // current values.
    OutputGeometry geometry = binding_.read();
    geometry.area = area;
    binding_.write(geometry);
    update();
}

QRectF AreaCanvas::areaRect() const
{
    // Fractions times the canvas's size: an x of 0.25 and a width of 0.5 on a canvas 400 points
    // wide give a left edge at 100 and a width of 200.
    const GeometryRect a = area().standardized();
    return {a.x * width(), a.y * height(), a.width * width(), a.height * height()};
}

QRectF AreaCanvas::handleRect(AreaHandle handle) const
{
    const QRectF r = areaRect();
    const GeometryPoint p = handlePoint(handle, {r.x(), r.y(), r.width(), r.height()});
    return {p.x - handleSize / 2, p.y - handleSize / 2, handleSize, handleSize};
}

std::optional<AreaHandle> AreaCanvas::handleAt(QPointF point) const
{
    // The handles lie over the area, the last drawn on top.
    for (auto it = allAreaHandles.rbegin(); it != allAreaHandles.rend(); ++it)
        if (handleRect(*it).adjusted(-handleReach, -handleReach, handleReach, handleReach).contains(point)) return *it;
    return std::nullopt;
}

void AreaCanvas::moveArea(QPointF translation)
{
    // The translation counts from the press, not from the last move: after calls with 30 and then
    // 50 points the area has been asked to move 50, not 80. Starting from the same area each time
    // keeps snapping and limits from adding up. resizeArea() shares this start, so dragEnded()
    // must come between two gestures.
    if (!dragStart_) dragStart_ = area();
    writeArea(lumetra::moveArea(*dragStart_, {translation.x(), translation.y()}, {double(width()), double(height())}));
}

void AreaCanvas::resizeArea(AreaHandle handle, QPointF translation)
{
    if (!dragStart_) dragStart_ = area();
    writeArea(lumetra::resizeArea(*dragStart_, handle, {translation.x(), translation.y()},
                                  {double(width()), double(height())}));
}

// Steps from the current area, and in the display's pixels from the sample rather than in canvas
// points, so setSample() has to have supplied the size.
void AreaCanvas::nudge(ArrowKey key, bool shift) { writeArea(nudgeArea(area(), key, shift, sample_.pixels)); }

void AreaCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Covers the corners that the canvas's clip leaves out of the black fill.
    painter.fillRect(rect(), palette().window());
    clipCanvas(painter, rect());
    painter.fillRect(rect(), Qt::black);

    const double w = width(), h = height();
    QPen cross(QColor::fromRgbF(1, 1, 1, 0.15));
    cross.setWidthF(1);
    cross.setDashPattern({4, 4});
    painter.setPen(cross);
    painter.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));

    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = areaRect();
    // An area without width has no room to lay out text.
    if (!sample_.lines.empty() && r.width() > 0) {
        painter.save();
        // The text is limited to the canvas, not to the area; intersecting keeps the clip set
        // above, and restore() drops this one.
        painter.setClipRect(rect(), Qt::IntersectClip);
        TitleText(sample_.lines, sample_.settings, r.width(), Qt::white).paint(painter, r);
        painter.restore();
    }

    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.1f);
    painter.fillRect(r, tint);
    QPen border(Qt::red);
    border.setWidthF(1.5);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // Half the 1.5-point pen, so the whole stroke lies within the area.
    painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75)); // inside the area's edge

    QPen outline(Qt::red);
    outline.setWidthF(1);
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    for (AreaHandle handle : allAreaHandles) painter.drawRect(handleRect(handle));

    // focusInEvent() and focusOutEvent() ask for the repaint that shows or removes this ring.
    if (hasFocus()) {
        QPen ring(palette().color(QPalette::Highlight));
        ring.setWidthF(2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void AreaCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressPoint_ = event->position();
    // Handles are tried before the area because they overlap its edges.
    if (const auto handle = handleAt(pressPoint_)) {
        drag_ = Drag::resize;
        dragHandle_ = *handle;
        // A zero translation stores the starting area at the press, before the pointer moves.
        resizeArea(*handle, {});
    } else if (areaRect().contains(pressPoint_)) {
        drag_ = Drag::move;
        setCursor(Qt::ClosedHandCursor);
        moveArea({});
    } else {
        // The focus policy admits only Tab, so a click beside the area takes the focus by hand.
        setFocus(Qt::MouseFocusReason);
        update();
    }
}

void AreaCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF translation = event->position() - pressPoint_;
    switch (drag_) {
    case Drag::move: moveArea(translation); return;
    case Drag::resize: resizeArea(dragHandle_, translation); return;
    case Drag::none: break;
    }
    // Reached without a button held thanks to mouse tracking; the order of the tests matches that
    // of a press.
    if (handleAt(event->position())) setCursor(Qt::CrossCursor);
    else if (areaRect().contains(event->position())) setCursor(Qt::OpenHandCursor);
    else unsetCursor();
}

void AreaCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button during a drag does not end it.
    if (event->button() != Qt::LeftButton || drag_ == Drag::none) return;
    drag_ = Drag::none;
    // Without this the next drag would start from this one's old area.
    dragEnded();
    setCursor(handleAt(event->position()) ? Qt::CrossCursor : Qt::OpenHandCursor);
}

void AreaCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void AreaCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void AreaCanvas::keyPressEvent(QKeyEvent* event)
{
    if (const auto key = arrowKeyOf(event->key())) {
        nudge(*key, event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    // Keys other than arrows go to the base class, so that the parent can still handle them.
    QWidget::keyPressEvent(event);
}

} // namespace lumetra
