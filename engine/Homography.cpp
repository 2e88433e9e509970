/*
 * Solves in closed form for the eight coefficients that carry the unit square onto four corners,
 * then maps points through them. A candidate map is returned only after its denominator, the
 * quadrilateral's convexity and its own coefficients have been tested, so apply can divide without
 * a check.
 */
#include "engine/Homography.h"

#include <cmath>

namespace lumetra {

namespace {
constexpr double degenerate = 1e-12;
constexpr double horizon = 1e-9;

bool isFinite(const Homography& m)
{
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}
} // namespace

const Homography Homography::identity{1, 0, 0, 0, 1, 0, 0, 0};

std::optional<Homography> Homography::unitSquareToQuad(const std::vector<Point2D>& corners)
{
    if (corners.size() != 4) return std::nullopt;
    for (const auto& p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    }
    const auto [x0, y0] = corners[0];
    const auto [x1, y1] = corners[1];
    const auto [x2, y2] = corners[2];
    const auto [x3, y3] = corners[3];

    Homography m;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    // Opposite corners have equal sums, so the quadrilateral is a parallelogram: g and h stay 0
    // and the map is affine.
    if (std::abs(sx) < degenerate && std::abs(sy) < degenerate) {
        m.a = x1 - x0;
        m.b = x3 - x0;
        m.d = y1 - y0;
        m.e = y3 - y0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (std::abs(den) <= degenerate) return std::nullopt;
        // Corners (0,0), (4,0), (3,2), (1,2) give sx = -2, sy = 0, den = -4, hence g = 0, h = 1;
        // (1,1) then maps to (6/2, 4/2) = (3,2).
        m.g = (sx * dy2 - dx2 * sy) / den;
        m.h = (dx1 * sy - sx * dy1) / den;
        m.a = x1 - x0 + m.g * x1;
        m.b = x3 - x0 + m.h * x3;
        m.d = y1 - y0 + m.g * y1;
        m.e = y3 - y0 + m.h * y3;
    }
    m.c = x0;
    m.f = y0;

    // The denominator is linear in u and v, so its minimum over the square lies at a corner.
    for (const auto [u, v] : {Point2D{0, 0}, Point2D{1, 0}, Point2D{1, 1}, Point2D{0, 1}}) {
        if (m.g * u + m.h * v + 1 <= horizon) return std::nullopt;
    }
    // Finite corners can still overflow in the arithmetic above, and NaN passes the earlier
    // comparisons.
    if (!isConvexQuad(corners) || !isFinite(m)) return std::nullopt;
    return m;
}

Point2D Homography::apply(Point2D p) const
{
    const double w = g * p.x + h * p.y + 1;
    return {(a * p.x + b * p.y + c) / w, (d * p.x + e * p.y + f) / w};
}

bool isConvexQuad(const std::vector<Point2D>& points)
{
    if (points.size() < 4) return false;
    double first = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Point2D& p = points[i];
        const Point2D& q = points[(i + 1) % 4];
        const Point2D& r = points[(i + 2) % 4];
        const double vx = q.x - p.x, vy = q.y - p.y;
        const double wx = r.x - q.x, wy = r.y - q.y;
        const double z = vx * wy - vy * wx;
        // Negated so that a NaN cross product is refused too.
        if (!(std::abs(z) >= degenerate)) return false;
        if (i == 0) {
            first = z;
        } else if (z * first < 0) {
            return false;
        }
    }
    return true;
}

} // namespace lumetra
