#pragma once

// The corner-pin map of the titles display: a plane homography from the unit square onto four
// corners, and the tests that refuse corners giving no usable map.

#include <optional>
#include <vector>

namespace lumetra {

struct Point2D {
    double x = 0;
    double y = 0;

    bool operator==(const Point2D&) const = default;
};

// x' = (a x + b y + c) / (g x + h y + 1),  y' = (d x + e y + f) / (g x + h y + 1)
struct Homography {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;

    static const Homography identity;

    // Corners are the images of (0,0), (1,0), (1,1), (0,1) in that order. None for other than
    // four points, a degenerate, folded or non-convex quadrilateral, or non-finite coordinates.
    static std::optional<Homography> unitSquareToQuad(const std::vector<Point2D>& corners);

    // The denominator is not tested: a map from unitSquareToQuad is positive on the unit square.
    Point2D apply(Point2D p) const;

    bool operator==(const Homography&) const = default;
};

// Whether the first four points turn the same way at every corner, clockwise or anticlockwise,
// with no straight or zero-length corner. Fewer than four points are not a quadrilateral.
bool isConvexQuad(const std::vector<Point2D>& points);

} // namespace lumetra
