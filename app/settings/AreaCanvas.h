#pragma once

// The editor of the projection area: a small picture of the unwarped titles display with the
// sample title laid out in the area, which the operator drags to move and resizes by eight
// handles. The arithmetic (limits, snapping, nudging) lives in GeometryEditing.

#include "app/output/GeometryCanvases.h"

#include <QWidget>

#include <optional>

namespace lumetra {

class AreaCanvas : public QWidget {
    Q_OBJECT
public:
    // Reads and writes only the area of the bound geometry: the corners and masks stay.
    explicit AreaCanvas(GeometryBinding binding, QWidget* parent = nullptr);

    void setSample(CanvasSample sample);
    // The area and a handle's square in the canvas's points.
    QRectF areaRect() const;
    QRectF handleRect(AreaHandle handle) const;

    void moveArea(QPointF translation);
    void resizeArea(AreaHandle handle, QPointF translation);
    void dragEnded() { dragStart_.reset(); }
    void nudge(ArrowKey key, bool shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GeometryRect area() const;
    void writeArea(const GeometryRect& area);
    std::optional<AreaHandle> handleAt(QPointF point) const;

    enum class Drag { none, move, resize };
    GeometryBinding binding_;
    CanvasSample sample_;
    std::optional<GeometryRect> dragStart_;
    Drag drag_ = Drag::none;
    AreaHandle dragHandle_ = AreaHandle::topLeft;
    QPointF pressPoint_;
};

} // namespace lumetra
