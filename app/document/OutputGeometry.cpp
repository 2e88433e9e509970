/*
 * Converts the projection geometry to and from JSON and decides when two rectangles are the same.
 * Writing puts out the rectangle as stored, negative sizes included; only comparison goes through
 * the standardized form. Reading checks the structure piece by piece, tests once at the end that
 * the numbers are finite, and only then hands over the result.
 */
#include "app/document/OutputGeometry.h"

#include "engine/StrictJson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace lumetra {
namespace {

nlohmann::json pair(double a, double b) { return nlohmann::json::array({a, b}); }

GeometryPoint readPair(const nlohmann::json& value)
{
    decode::array(value);
    if (value.size() != 2) decode::fail("expected an array of two numbers");
    return {decode::at("[0]", [&] { return decode::number(value[0]); }),
            decode::at("[1]", [&] { return decode::number(value[1]); })};
}

} // namespace

GeometryRect GeometryRect::standardized() const
{
    // The origin moves by the negative size before the sign is turned, so the covered area stays
    // put: x 0.75 with width -0.5 becomes x 0.25 with width 0.5.
    GeometryRect r = *this;
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// The comparison is exact, with no tolerance. OutputGeometry's defaulted equality uses it for the
// area, so two geometries can be equal while their stored numbers differ.
bool GeometryRect::operator==(const GeometryRect& other) const
{
    const GeometryRect a = standardized();
    const GeometryRect b = other.standardized();
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool OutputGeometry::isFinite() const
{
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(area.x) || !finite(area.y) || !finite(area.width) || !finite(area.height)) return false;
    for (const GeometryPoint& p : corners) {
        if (!finite(p.x) || !finite(p.y)) return false;
    }
    return finite(maskTop) && finite(maskBottom) && finite(maskLeft) && finite(maskRight);
}

void to_json(nlohmann::json& j, const OutputGeometry& g)
{
    auto corners = nlohmann::json::array();
    for (const auto& p : g.corners) corners.push_back(pair(p.x, p.y));
    j = {{"area", nlohmann::json::array({pair(g.area.x, g.area.y), pair(g.area.width, g.area.height)})},
         {"corners", std::move(corners)},
         {"maskTop", g.maskTop},
         {"maskBottom", g.maskBottom},
         {"maskLeft", g.maskLeft},
         {"maskRight", g.maskRight}};
}

void from_json(const nlohmann::json& j, OutputGeometry& g)
{
    decode::object(j);
    // Filled apart from g, so a read that throws leaves the caller's geometry as it was.
    OutputGeometry result;
    const auto& area = decode::member(j, "area");
    decode::at("area", [&] {
        decode::array(area);
        if (area.size() != 2) decode::fail("expected [[x, y], [width, height]]");
        const auto origin = decode::at("[0]", [&] { return readPair(area[0]); });
        const auto size = decode::at("[1]", [&] { return readPair(area[1]); });
        result.area = {origin.x, origin.y, size.x, size.y};
    });
    const auto& corners = decode::member(j, "corners");
    decode::at("corners", [&] {
        decode::array(corners);
        // A new geometry already holds four default corners; without this the ones read would be
        // added after them.
        result.corners.clear();
        for (size_t i = 0; i < corners.size(); ++i)
            result.corners.push_back(decode::atIndex(i, [&] { return readPair(corners[i]); }));
    });
    result.maskTop = decode::number(j, "maskTop");
    result.maskBottom = decode::number(j, "maskBottom");
    result.maskLeft = decode::number(j, "maskLeft");
    result.maskRight = decode::number(j, "maskRight");
    if (!result.isFinite()) decode::fail("a number of the geometry is not finite");
    g = std::move(result);
}

} // namespace lumetra
