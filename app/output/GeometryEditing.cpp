/*
 * Computes new areas, corner lists and masks from old ones, in fractions of the display. Distances
 * are divided by the size they were measured on, and usable guards those divisions, so an edit
 * over a zero or non-finite size changes nothing. Drag functions take the value from the start of
 * the drag and the total translation, so snapping and limits do not add up over the moves. A
 * corner edit that gives a bad shape is refused by setCorner, while area and mask edits limit the
 * value instead.
 */
#include "app/output/GeometryEditing.h"

#include "engine/Homography.h"

#include <algorithm>
#include <cmath>

namespace lumetra {
namespace {

constexpr double snapTargets[] = {0, 0.5, 1};

// A size that fractions can be taken of: a zero or broken size would turn every step into an
// infinity or a NaN, so edits over it change nothing.
bool usable(Size2D size)
{
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// The first snap target nearer than the snap distance, else the value itself.
double snapEdge(double value)
{
    // The targets lie 0.5 apart, so at most one is within 0.012 and their order does not matter.
    // 0.49 gives 0.5, while 0.48 stays.
    for (double target : snapTargets)
        if (std::abs(target - value) < snapDistance) return target;
    return value;
}

// At or below 0 gives 0; then no more than `most`.
double fromZeroAtMost(double value, double most) { return std::min(value <= 0 ? 0.0 : value, most); }

// The caller must have checked pixels with usable, as it is the divisor here. On a 1920 by 1080
// display, right with Shift gives 10 / 1920, and up without it gives -1 / 1080, since y grows
// downwards.
Size2D step(ArrowKey key, bool shift, Size2D pixels)
{
    const double pixelsMoved = shift ? 10 : 1;
    switch (key) {
    case ArrowKey::left: return {-pixelsMoved / pixels.width, 0};
    case ArrowKey::right: return {pixelsMoved / pixels.width, 0};
    case ArrowKey::up: return {0, -pixelsMoved / pixels.height};
    case ArrowKey::down: return {0, pixelsMoved / pixels.height};
    }
    return {};
}

template <typename Enum, size_t N>
std::optional<Enum> fromName(std::string_view name, const std::array<std::pair<std::string_view, Enum>, N>& names)
{
    for (const auto& [n, value] : names)
        if (n == name) return value;
    return std::nullopt;
}

} // namespace

std::optional<AreaHandle> areaHandleFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, AreaHandle>, 8> names{
        {{"topLeft", AreaHandle::topLeft},
         {"top", AreaHandle::top},
         {"topRight", AreaHandle::topRight},
         {"right", AreaHandle::right},
         {"bottomRight", AreaHandle::bottomRight},
         {"bottom", AreaHandle::bottom},
         {"bottomLeft", AreaHandle::bottomLeft},
         {"left", AreaHandle::left}}};
    return fromName(name, names);
}

std::optional<MaskEdge> maskEdgeFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, MaskEdge>, 4> names{
        {{"top", MaskEdge::top}, {"bottom", MaskEdge::bottom}, {"left", MaskEdge::left}, {"right", MaskEdge::right}}};
    return fromName(name, names);
}

std::optional<ArrowKey> arrowKeyFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, ArrowKey>, 4> names{
        {{"left", ArrowKey::left}, {"right", ArrowKey::right}, {"up", ArrowKey::up}, {"down", ArrowKey::down}}};
    return fromName(name, names);
}

std::optional<AreaField> areaFieldFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, AreaField>, 4> names{
        {{"x", AreaField::x}, {"y", AreaField::y}, {"width", AreaField::width}, {"height", AreaField::height}}};
    return fromName(name, names);
}

// Limits the size first, because the room left for the origin depends on it. An area at x 0.8 with
// width 0.5 keeps its width and moves to x 0.5; a width of 1.4 becomes 1 and forces x to 0.
GeometryRect clampArea(const GeometryRect& area)
{
    const GeometryRect r = area.standardized();
    const double w = std::min(std::max(r.width, minimumAreaWidth), 1.0);
    const double h = std::min(std::max(r.height, minimumAreaHeight), 1.0);
    return {std::min(std::max(r.x, 0.0), 1 - w), std::min(std::max(r.y, 0.0), 1 - h), w, h};
}

std::optional<double> snapOffset(const std::vector<double>& values)
{
    std::optional<double> best;
    for (double value : values)
        for (double target : snapTargets) {
            const double offset = target - value;
            if (std::abs(offset) < snapDistance && (!best || std::abs(offset) < std::abs(*best))) best = offset;
        }
    return best;
}

GeometryPoint handlePoint(AreaHandle handle, const GeometryRect& rect)
{
    const GeometryRect r = rect.standardized();
    const double minX = r.x, midX = r.x + r.width / 2, maxX = r.x + r.width;
    const double minY = r.y, midY = r.y + r.height / 2, maxY = r.y + r.height;
    switch (handle) {
    case AreaHandle::topLeft: return {minX, minY};
    case AreaHandle::top: return {midX, minY};
    case AreaHandle::topRight: return {maxX, minY};
    case AreaHandle::right: return {maxX, midY};
    case AreaHandle::bottomRight: return {maxX, maxY};
    case AreaHandle::bottom: return {midX, maxY};
    case AreaHandle::bottomLeft: return {minX, maxY};
    case AreaHandle::left: return {minX, midY};
    }
    return {};
}

// Limits the position first and snaps it afterwards, each axis by itself. Left edge, centre and
// right edge compete, and the smallest shift moves the whole area: at x 0.01 with width 0.495 the
// edges lie at 0.01 and 0.505, so the right one wins and x becomes 0.005.
GeometryRect moveArea(const GeometryRect& start, Size2D translation, Size2D canvas)
{
    const GeometryRect s = start.standardized();
    if (!usable(canvas)) return s;
    double x = fromZeroAtMost(s.x + translation.width / canvas.width, 1 - s.width);
    double y = fromZeroAtMost(s.y + translation.height / canvas.height, 1 - s.height);
    // The snapped place is kept as it is: a snap moves by less than the snap distance.
    if (const auto offset = snapOffset({x, x + s.width / 2, x + s.width})) x += *offset;
    if (const auto offset = snapOffset({y, y + s.height / 2, y + s.height})) y += *offset;
    return {x, y, s.width, s.height};
}

// Works on the four edges instead of origin and size, so that edges the handle does not name keep
// their start value.
GeometryRect resizeArea(const GeometryRect& start, AreaHandle handle, Size2D translation, Size2D canvas)
{
    const GeometryRect s = start.standardized();
    if (!usable(canvas)) return s;
    const double dx = translation.width / canvas.width, dy = translation.height / canvas.height;
    double minX = s.x, maxX = s.x + s.width, minY = s.y, maxY = s.y + s.height;
    const bool left = handle == AreaHandle::topLeft || handle == AreaHandle::left || handle == AreaHandle::bottomLeft;
    const bool right = handle == AreaHandle::topRight || handle == AreaHandle::right || handle == AreaHandle::bottomRight;
    const bool top = handle == AreaHandle::topLeft || handle == AreaHandle::top || handle == AreaHandle::topRight;
    const bool bottom =
        handle == AreaHandle::bottomLeft || handle == AreaHandle::bottom || handle == AreaHandle::bottomRight;
    // Limited against the opposite edge, then snapped. With x 0.2, width 0.5 and dx 0.29 the edge
    // comes to 0.49, under the limit of 0.6, and snaps to 0.5; the width is then 0.2.
    if (left) minX = snapEdge(fromZeroAtMost(s.x + dx, maxX - minimumAreaWidth));
    if (right) {
        const double v = s.x + s.width + dx;
        maxX = snapEdge(std::min(v <= minX + minimumAreaWidth ? minX + minimumAreaWidth : v, 1.0));
    }
    if (top) minY = snapEdge(fromZeroAtMost(s.y + dy, maxY - minimumAreaHeight));
    if (bottom) {
        const double v = s.y + s.height + dy;
        maxY = snapEdge(std::min(v <= minY + minimumAreaHeight ? minY + minimumAreaHeight : v, 1.0));
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Snapping would trap the area here: one pixel of 1920 is about 0.0005, far less than the snap
// distance, so a single step could not leave a target.
GeometryRect nudgeArea(const GeometryRect& area, ArrowKey key, bool shift, Size2D pixels)
{
    const GeometryRect a = area.standardized();
    if (!usable(pixels)) return a;
    const Size2D by = step(key, shift, pixels);
    return {fromZeroAtMost(a.x + by.width, 1 - a.width), fromZeroAtMost(a.y + by.height, 1 - a.height), a.width,
            a.height};
}

std::vector<GeometryPoint> editableCorners(const std::vector<GeometryPoint>& corners)
{
    if (corners.size() == 4) return corners;
    return OutputGeometry{}.corners;
}

bool isUnitSquare(const std::vector<GeometryPoint>& corners) { return corners == OutputGeometry{}.corners; }

std::optional<std::vector<GeometryPoint>> setCorner(const std::vector<GeometryPoint>& corners, int index,
                                                    GeometryPoint point)
{
    if (corners.size() != 4 || index < 0 || index >= 4) return std::nullopt;
    std::vector<GeometryPoint> moved = corners;
    moved[size_t(index)] = {std::clamp(point.x, 0.0, 1.0), std::clamp(point.y, 0.0, 1.0)};
    if (!Homography::unitSquareToQuad(moved)) return std::nullopt;
    return moved;
}

// The result is not clamped: a corner at x 0.9 dragged 80 points right on a canvas 400 points wide
// gives 1.1, which setCorner then brings to 1.
GeometryPoint draggedCorner(GeometryPoint start, Size2D translation, Size2D canvas)
{
    if (!usable(canvas)) return start;
    return {start.x + translation.width / canvas.width, start.y + translation.height / canvas.height};
}

std::optional<std::vector<GeometryPoint>> nudgeCorner(const std::vector<GeometryPoint>& corners, int index,
                                                      ArrowKey key, bool shift, Size2D pixels)
{
    if (!usable(pixels) || corners.size() != 4 || index < 0 || index >= 4) return std::nullopt;
    const Size2D by = step(key, shift, pixels);
    const GeometryPoint c = corners[size_t(index)];
    // At the border the clamp in setCorner cancels an outward step; if the shape is allowed, the
    // unchanged corners come back as a result, not as a refusal.
    return setCorner(corners, index, {c.x + by.width, c.y + by.height});
}

double mask(const OutputGeometry& geometry, MaskEdge edge)
{
    switch (edge) {
    case MaskEdge::top: return geometry.maskTop;
    case MaskEdge::bottom: return geometry.maskBottom;
    case MaskEdge::left: return geometry.maskLeft;
    case MaskEdge::right: return geometry.maskRight;
    }
    return 0;
}

namespace {

// Returns a reference into the geometry, so an assignment through it changes that mask in place.
// The geometry must outlive the reference.
double& maskRef(OutputGeometry& geometry, MaskEdge edge)
{
    switch (edge) {
    case MaskEdge::top: return geometry.maskTop;
    case MaskEdge::bottom: return geometry.maskBottom;
    case MaskEdge::left: return geometry.maskLeft;
    case MaskEdge::right: break;
    }
    return geometry.maskRight;
}

MaskEdge opposite(MaskEdge edge)
{
    switch (edge) {
    case MaskEdge::top: return MaskEdge::bottom;
    case MaskEdge::bottom: return MaskEdge::top;
    case MaskEdge::left: return MaskEdge::right;
    case MaskEdge::right: break;
    }
    return MaskEdge::left;
}

} // namespace

OutputGeometry setMask(const OutputGeometry& geometry, MaskEdge edge, double value)
{
    // An opposite mask deeper than 0.9 (a hand-edited file) leaves room for none, never for a
    // negative one.
    const double room = std::max(0.0, maximumOppositeMasks - mask(geometry, opposite(edge)));
    OutputGeometry changed = geometry;
    // A non-finite value counts as 0, infinity included. With bottom at 0.6, a top of 0.5 is cut
    // to 0.3 and the bottom mask stays as it is.
    maskRef(changed, edge) = std::min(!std::isfinite(value) || value <= 0 ? 0.0 : value, room);
    return changed;
}

// A bottom or right mask grows as the pointer moves up or left, hence the minus. On a canvas 200
// points high, dragging the bottom edge up by 20 takes 0.1 to 0.2. The result is not limited here;
// setMask does that.
double draggedMask(double start, MaskEdge edge, Size2D translation, Size2D canvas)
{
    if (!usable(canvas)) return start;
    switch (edge) {
    case MaskEdge::top: return start + translation.height / canvas.height;
    case MaskEdge::bottom: return start - translation.height / canvas.height;
    case MaskEdge::left: return start + translation.width / canvas.width;
    case MaskEdge::right: break;
    }
    return start - translation.width / canvas.width;
}

long long pixelValue(double fraction, double pixels)
{
    const double value = fraction * pixels;
    // A non-finite product gives 0, since std::llround has no dependable result for it.
    return std::isfinite(value) ? std::llround(value) : 0;
}

// Replaces one field and lets clampArea settle the rest, so one entry can change two fields: with
// x at 0.5, a width of 1920 on a display 1920 wide gives width 1 and x 0.
GeometryRect areaWithField(const GeometryRect& area, AreaField field, long long value, Size2D pixels)
{
    if (!usable(pixels)) return area;
    GeometryRect r = area;
    switch (field) {
    case AreaField::x: r.x = double(value) / pixels.width; break;
    case AreaField::y: r.y = double(value) / pixels.height; break;
    case AreaField::width: r.width = double(value) / pixels.width; break;
    case AreaField::height: r.height = double(value) / pixels.height; break;
    }
    return clampArea(r);
}

OutputGeometry maskWithField(const OutputGeometry& geometry, MaskEdge edge, long long value, Size2D pixels)
{
    if (!usable(pixels)) return geometry;
    const double across = edge == MaskEdge::top || edge == MaskEdge::bottom ? pixels.height : pixels.width;
    OutputGeometry changed = geometry;
    // 600 of 1080 pixels would be about 0.56 and becomes 0.45. The opposite mask is not looked at;
    // two masks at this limit add up to 0.9.
    maskRef(changed, edge) = std::clamp(double(value) / across, 0.0, maximumFieldMask);
    return changed;
}

} // namespace lumetra
