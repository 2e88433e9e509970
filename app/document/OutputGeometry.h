#pragma once

// The projection geometry: where on the titles display titles are drawn. Every value is a
// fraction of the display, origin top-left, y downwards. No range is enforced here: every
// consumer takes any numbers.

#include "engine/Homography.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace lumetra {

// The corners feed the corner-pin map as they stand.
using GeometryPoint = Point2D;

struct GeometryRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The same rectangle with a negative width or height turned positive.
    GeometryRect standardized() const;
    // Rectangles are equal when their standardized forms are.
    bool operator==(const GeometryRect& other) const;
};

struct OutputGeometry {
    GeometryRect area{0, 0, 1, 1};
    // Where the display's top-left, top-right, bottom-right and bottom-left corners go.
    std::vector<GeometryPoint> corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double maskTop = 0;
    double maskBottom = 0;
    double maskLeft = 0;
    double maskRight = 0;

    // NaN never equals anything, as for plain doubles.
    bool operator==(const OutputGeometry&) const = default;

    // Every number is finite. One that is not cannot be written to the project file, so no
    // geometry holding one is ever taken in.
    bool isFinite() const;
};

// {"area": [[x, y], [w, h]], "corners": [[x, y], ...], "maskTop": ..., ...}; all six keys
// required, any number of corners, other keys ignored. Reading throws DecodingError, also for a
// number that is not finite.
void to_json(nlohmann::json& j, const OutputGeometry& g);
void from_json(const nlohmann::json& j, OutputGeometry& g);

} // namespace lumetra
