/*
 * Runs the geometry editing functions on JSON input, one edit per call, so a drag, an arrow key or
 * a typed field can be tried without a window. The op picks the edit; small readers turn each part
 * of the input into the type the editing function takes and throw a Failure naming the expected
 * shape when it does not fit. areaJson, cornersJson and masksJson turn the result back into JSON.
 * No geometry is kept between calls, so a series of edits must pass each result in again.
 */
#include "tools/probe/Probe.h"

#include "app/output/GeometryEditing.h"

namespace lumetra::probe {
namespace {

using nlohmann::json;

double number(const json& input, const char* key)
{
    // contains must be tested first, because operator[] on a const json requires the key to exist.
    if (!input.contains(key) || !input[key].is_number()) throw Failure(std::string(key) + " must be a number");
    return input[key].get<double>();
}

// Reads any two numbers, not just a size: a delta of [3, -4] comes back as width 3 and height -4.
Size2D pair(const json& input, const char* key)
{
    // A missing key is replaced by JSON null, which then fails the array test, so a missing and a
    // malformed value give the same message.
    const json& value = input.contains(key) ? input[key] : json();
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        throw Failure(std::string(key) + " must be [width, height]");
    return {value[0].get<double>(), value[1].get<double>()};
}

GeometryRect area(const json& input)
{
    if (!input.contains("area") || !input["area"].is_object()) throw Failure("area must be {x, y, w, h}");
    const json& a = input["area"];
    return {number(a, "x"), number(a, "y"), number(a, "w"), number(a, "h")};
}

// Uses the same short keys that area reads, so a printed area can be fed back in unchanged.
json areaJson(const GeometryRect& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}; }

// Accepts a list of any length, even an empty one, so callers cannot count on four points.
std::vector<GeometryPoint> corners(const json& input)
{
    const json& value = input.contains("corners") ? input["corners"] : json();
    if (!value.is_array()) throw Failure("corners must be a list of [x, y] points");
    std::vector<GeometryPoint> out;
    for (const json& p : value) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw Failure("each corner must be [x, y]");
        out.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    return out;
}

json cornersJson(const std::optional<std::vector<GeometryPoint>>& corners)
{
    if (!corners) return nullptr; // refused: the corners stay as they were
    json out = json::array();
    for (const GeometryPoint& p : *corners) out.push_back({p.x, p.y});
    return out;
}

// Checks only that the index is a whole number. The corner op tests the range itself before it
// reads the list, while nudge hands the index to nudgeCorner as it is.
int cornerIndex(const json& input)
{
    if (!input.contains("index") || !input["index"].is_number_integer()) throw Failure("index must be 0 to 3");
    return input["index"].get<int>();
}

OutputGeometry masks(const json& input)
{
    if (!input.contains("masks") || !input["masks"].is_object())
        throw Failure("masks must be {top, bottom, left, right}");
    const json& m = input["masks"];
    // Just the four masks are filled in; the rest of the geometry keeps its defaults, and
    // masksJson prints the same four.
    OutputGeometry g;
    g.maskTop = number(m, "top");
    g.maskBottom = number(m, "bottom");
    g.maskLeft = number(m, "left");
    g.maskRight = number(m, "right");
    return g;
}

json masksJson(const OutputGeometry& g)
{
    return {{"top", g.maskTop}, {"bottom", g.maskBottom}, {"left", g.maskLeft}, {"right", g.maskRight}};
}

// T is deduced from the parser passed in, so a caller picks the type by naming its function. The
// parser sees a view of a temporary string that dies at the end of the statement, so its result
// must not hold on to that view.
template <typename T>
T named(const json& input, const char* key, std::optional<T> (*parse)(std::string_view))
{
    if (!input.contains(key) || !input[key].is_string()) throw Failure(std::string(key) + " must be a name");
    const auto value = parse(input[key].get<std::string>());
    if (!value) throw Failure("unknown " + std::string(key) + ": " + input[key].get<std::string>());
    return *value;
}

// The test is on how the number is written: 12 passes, while 12.0 is refused like 12.5, since the
// library stores both as floating point.
long long wholeNumber(const json& input, const char* key)
{
    if (!input.contains(key) || !input[key].is_number_integer()) throw Failure(std::string(key) + " must be a whole number");
    return input[key].get<long long>();
}

// area < {"op": "move"|"resize"|"nudge"|"clamp"|"corner"|"mask", ...} -> {"area"}, {"corners"} or
// {"masks"}:
//   move    {area: {x, y, w, h}, delta: [dx, dy], size: [W, H]}                 (canvas points)
//   resize  {area, handle: "topLeft"..."left", delta, size}
//   nudge   {area, key: "left"|"right"|"up"|"down", shift, pixels: [Pw, Ph]}, or
//           {corners, index, key, shift, pixels}                               (null: refused)
//   clamp   {area}, or {area, field: "x"|"y"|"width"|"height", value: n, pixels} (a typed field)
//   corner  {corners, index, point: [x, y]} or {corners, index, delta, size}   (null: refused)
//   mask    {masks: {top, bottom, left, right}, edge, value}, or {masks, edge, delta, size}
//           (a drag), or {masks, edge, field: n, pixels}                      (a typed field)
const Registrar areaCommand("area", [](const Args&, std::istream& in, std::ostream& out) {
    const json input = readJson(in);
    if (!input.is_object() || !input.contains("op") || !input["op"].is_string())
        throw Failure("input must be an object with an op");
    const std::string op = input["op"].get<std::string>();
    // shift is false when left out, and nudge is the one op that uses it.
    const bool shift = input.value("shift", false);

    // Returning the call to print ends the command, and the other ops do the same, so the throw at
    // the end is reached only when no op matched.
    if (op == "move") return print(out, {{"area", areaJson(moveArea(area(input), pair(input, "delta"), pair(input, "size")))}});
    if (op == "resize")
        return print(out, {{"area", areaJson(resizeArea(area(input), named(input, "handle", areaHandleFromName),
                                                        pair(input, "delta"), pair(input, "size")))}});
    if (op == "nudge") {
        const ArrowKey key = named(input, "key", arrowKeyFromName);
        // The presence of corners decides what is nudged: one corner of the list, or else the
        // whole area.
        if (input.contains("corners"))
            return print(out, {{"corners", cornersJson(nudgeCorner(corners(input), cornerIndex(input), key, shift,
                                                                   pair(input, "pixels")))}});
        return print(out, {{"area", areaJson(nudgeArea(area(input), key, shift, pair(input, "pixels")))}});
    }
    if (op == "clamp") {
        if (!input.contains("field")) return print(out, {{"area", areaJson(clampArea(area(input)))}});
        return print(out, {{"area", areaJson(areaWithField(area(input), named(input, "field", areaFieldFromName),
                                                           wholeNumber(input, "value"), pair(input, "pixels")))}});
    }
    if (op == "corner") {
        const std::vector<GeometryPoint> cs = corners(input);
        const int index = cornerIndex(input);
        // Both ends are tested before the cast to size_t below, where -1 would otherwise turn into
        // a huge index. With an empty list no index passes.
        if (index < 0 || index >= int(cs.size())) throw Failure("index must be the index of a corner");
        GeometryPoint point;
        if (input.contains("point")) {
            const Size2D p = pair(input, "point");
            // pair returned the point as a Size2D, so x is in width and y in height.
            point = {p.width, p.height};
        } else {
            point = draggedCorner(cs[size_t(index)], pair(input, "delta"), pair(input, "size"));
        }
        return print(out, {{"corners", cornersJson(setCorner(cs, index, point))}});
    }
    if (op == "mask") {
        const OutputGeometry g = masks(input);
        const MaskEdge edge = named(input, "edge", maskEdgeFromName);
        // Here field is the typed number itself, unlike in clamp, where field is a name and value
        // holds the number. It is tested first, so it wins over value and delta.
        if (input.contains("field"))
            return print(out, {{"masks", masksJson(maskWithField(g, edge, wholeNumber(input, "field"), pair(input, "pixels")))}});
        // A given value is used directly, and delta and size may then be absent; otherwise the
        // drag starts from the edge's present mask.
        const double value = input.contains("value") ? number(input, "value")
                                                     : draggedMask(mask(g, edge), edge, pair(input, "delta"), pair(input, "size"));
        return print(out, {{"masks", masksJson(setMask(g, edge, value))}});
    }
    throw Failure("op must be move, resize, nudge, clamp, corner or mask");
});

} // namespace
} // namespace lumetra::probe
