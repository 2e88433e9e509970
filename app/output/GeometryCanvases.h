#pragma once

// The corner-pin and edge-mask editors: small pictures of the titles display, painted by the
// output surface with the guide of what they adjust, with handles the operator drags. Every change
// goes at once through the binding to the geometry; the arithmetic lives in GeometryEditing.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "app/output/GeometryEditing.h"

#include <QPointF>
#include <QWidget>

class QPainter;

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

// Where an editor reads the geometry and writes its changes.
struct GeometryBinding {
    std::function<OutputGeometry()> read;
    std::function<void(const OutputGeometry&)> write;
};

// What an editor draws its sample with.
struct CanvasSample {
    Size2D pixels{1920, 1080}; // the titles display's size: keyboard steps are its pixels
    std::vector<std::u16string> lines;
    ProjectSettings settings = ProjectSettings::defaultSettings();
};

class CornerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CornerCanvas(GeometryBinding binding, QWidget* parent = nullptr);

    void setSample(CanvasSample sample);
    int selected() const { return selected_; }
    // The centre of a corner's handle, in the canvas's points.
    QPointF handleCentre(int index) const;

    // One change of a running drag of corner `index` by `translation` points since it began.
    void dragChanged(int index, QPointF translation);
    void dragEnded() { dragStart_.reset(); }
    // Moves one corner (clamped into the display); a position that gives no convex quadrilateral
    // is refused and nothing is written.
    void setCorner(int index, GeometryPoint point);
    void nudge(ArrowKey key, bool shift);
    void selectNextCorner();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<GeometryPoint> corners() const;
    std::optional<int> handleAt(QPointF point) const;

    GeometryBinding binding_;
    CanvasSample sample_;
    std::optional<GeometryPoint> dragStart_;
    std::optional<int> dragging_;
    QPointF pressPoint_;
    int selected_ = 0;
};

class MaskCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MaskCanvas(GeometryBinding binding, QWidget* parent = nullptr);

    void setSample(CanvasSample sample);
    // A handle's rectangle in the canvas's points.
    QRectF handleRect(MaskEdge edge) const;

    void dragChanged(MaskEdge edge, QPointF translation);
    void dragEnded() { dragStart_.reset(); }
    // Sets one mask: not below 0, and with the opposite mask at most 0.9 of the display.
    void setMask(MaskEdge edge, double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<MaskEdge> handleAt(QPointF point) const;

    GeometryBinding binding_;
    CanvasSample sample_;
    std::optional<double> dragStart_;
    std::optional<MaskEdge> dragging_;
    QPointF pressPoint_;
};

// The arrow key of a Qt key code.
std::optional<ArrowKey> arrowKeyOf(int qtKey);
// The editors' rounded frame.
void clipCanvas(QPainter& painter, const QRectF& rect);

} // namespace lumetra
