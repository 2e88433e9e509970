#pragma once

// The edits of the projection geometry made by the Projection Area settings: moving, resizing and
// nudging the area with its snapping, dragging and nudging the corner pin, and the edge masks,
// with the pixel fields' conversions. Plain functions on values; the canvases only measure the
// pointer and call them. Every value is a fraction of the titles display.

#include "app/document/OutputGeometry.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace lumetra {

// A length pair: a drag's translation, a canvas's or a display's size.
struct Size2D {
    double width = 0;
    double height = 0;
};

enum class AreaHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
inline constexpr std::array<AreaHandle, 8> allAreaHandles{AreaHandle::topLeft,     AreaHandle::top,
                                                          AreaHandle::topRight,    AreaHandle::right,
                                                          AreaHandle::bottomRight, AreaHandle::bottom,
                                                          AreaHandle::bottomLeft,  AreaHandle::left};
enum class MaskEdge { top, bottom, left, right };
inline constexpr std::array<MaskEdge, 4> allMaskEdges{MaskEdge::top, MaskEdge::bottom, MaskEdge::left, MaskEdge::right};
enum class ArrowKey { left, right, up, down };
enum class AreaField { x, y, width, height };

std::optional<AreaHandle> areaHandleFromName(std::string_view name);
std::optional<MaskEdge> maskEdgeFromName(std::string_view name);
std::optional<ArrowKey> arrowKeyFromName(std::string_view name);
std::optional<AreaField> areaFieldFromName(std::string_view name);

// Nearer than this to 0, 0.5 or 1, an edge or the centre of the area snaps there.
inline constexpr double snapDistance = 0.012;
inline constexpr double minimumAreaWidth = 0.1;
inline constexpr double minimumAreaHeight = 0.05;
// The pixel fields' limit of one mask; the mask canvas keeps two opposite masks within 0.9.
inline constexpr double maximumFieldMask = 0.45;
inline constexpr double maximumOppositeMasks = 0.9;

// Standardised, at least 0.1 wide and 0.05 high, at most the display, pushed wholly inside it
// with its size kept.
GeometryRect clampArea(const GeometryRect& area);

// The smallest offset that brings one of the values onto 0, 0.5 or 1 from nearer than the snap
// distance; the first found wins a tie. None when no value is that near.
std::optional<double> snapOffset(const std::vector<double>& values);

// Where a resize handle sits on a rectangle.
GeometryPoint handlePoint(AreaHandle handle, const GeometryRect& rect);

// The area dragged by `translation` on a canvas of `canvas` size from `start`, the area when the
// drag began: kept inside the display, its edges and centre snapping, its size unchanged.
GeometryRect moveArea(const GeometryRect& start, Size2D translation, Size2D canvas);
// The area resized by dragging one handle from `start`: at least 0.1 x 0.05, inside the display,
// the moved edges snapping; the other edges stay.
GeometryRect resizeArea(const GeometryRect& start, AreaHandle handle, Size2D translation, Size2D canvas);
// The area moved by one display pixel (ten with Shift), kept inside the display, never snapped.
GeometryRect nudgeArea(const GeometryRect& area, ArrowKey key, bool shift, Size2D pixels);

// The corners the corner editor works on: the geometry's four, or the unit square when the
// geometry holds another number (such a geometry is drawn unwarped).
std::vector<GeometryPoint> editableCorners(const std::vector<GeometryPoint>& corners);
bool isUnitSquare(const std::vector<GeometryPoint>& corners);
// The corners with corner `index` moved to `point`, clamped into the display; none when that
// gives no convex quadrilateral (the edit is refused).
std::optional<std::vector<GeometryPoint>> setCorner(const std::vector<GeometryPoint>& corners, int index,
                                                    GeometryPoint point);
// A corner dragged from where it was when the drag began.
GeometryPoint draggedCorner(GeometryPoint start, Size2D translation, Size2D canvas);
// The corners with corner `index` moved by one display pixel (ten with Shift); none when refused.
std::optional<std::vector<GeometryPoint>> nudgeCorner(const std::vector<GeometryPoint>& corners, int index,
                                                      ArrowKey key, bool shift, Size2D pixels);

double mask(const OutputGeometry& geometry, MaskEdge edge);
// The geometry with one mask set: not below 0, and together with the opposite mask at most 0.9.
OutputGeometry setMask(const OutputGeometry& geometry, MaskEdge edge, double value);
// A mask dragged from its depth when the drag began; towards the middle deepens it.
double draggedMask(double start, MaskEdge edge, Size2D translation, Size2D canvas);

// A fraction as whole display pixels, halves away from zero.
long long pixelValue(double fraction, double pixels);
// A whole number typed into an area field: the area with that side or origin replaced, clamped.
// A display size below one pixel changes nothing.
GeometryRect areaWithField(const GeometryRect& area, AreaField field, long long value, Size2D pixels);
// A whole number typed into a mask field: that mask, within 0...0.45, the others untouched.
OutputGeometry maskWithField(const OutputGeometry& geometry, MaskEdge edge, long long value, Size2D pixels);

} // namespace lumetra
