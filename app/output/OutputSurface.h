#pragma once

// The one painting of the titles display: black, then the title placed in the projection area and
// warped by the corner pin, then the edge masks laid over the warped result in display
// coordinates. The titles window, the preview and the settings' corner and mask editors all paint
// through it, so what the operator adjusts is what the audience sees.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "app/output/AdjustMode.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace lumetra {

struct OutputSurfaceContent {
    OutputGeometry geometry;
    std::vector<std::u16string> lines; // empty: no text
    ProjectSettings settings = ProjectSettings::defaultSettings();
    std::optional<AdjustMode> guide;   // which adjustment guide to draw, if any
    bool masksSeeThrough = false;      // the editors' see-through bands (black at 0.7)

    bool operator==(const OutputSurfaceContent&) const = default;
};

// The projective map of a W × H surface that moves its corners onto the corner-pin points
// (fractions of the surface). The identity for the unit square, for corners that give no usable
// map (not four points of a convex quadrilateral) and for an empty surface.
QTransform cornerPinTransform(const std::vector<GeometryPoint>& corners, double width, double height);

// The adjustment grid over a rectangle: its border inset by 1 point, the inner lines of
// `divisions` columns and rows over the rectangle itself, and both diagonals.
QPainterPath guideGridPath(const QRectF& rect, int divisions);

// Paints the surface into `size` points from the painter's origin. A surface with no width or
// height paints nothing.
void paintOutputSurface(QPainter& painter, const QSizeF& size, const OutputSurfaceContent& content);

// A widget that shows one surface over its whole size.
class OutputSurface : public QWidget {
    Q_OBJECT
public:
    explicit OutputSurface(QWidget* parent = nullptr);

    const OutputSurfaceContent& content() const { return content_; }
    // Repaints only when the content changed.
    void setContent(OutputSurfaceContent content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OutputSurfaceContent content_;
};

} // namespace lumetra
