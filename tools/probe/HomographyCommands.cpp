/*
 * Registers the homography command, which builds the map from the unit square to a quadrilateral
 * and prints its eight coefficients or the points it maps. The input is one or two JSON values
 * written one after the other, so the command splits the stream itself before points checks each
 * list.
 */
#include "tools/probe/Probe.h"

#include "engine/Homography.h"

#include <sstream>

namespace lumetra::probe {
namespace {

std::vector<Point2D> points(const nlohmann::json& value)
{
    if (!value.is_array()) throw Failure("expected a list of [x, y] points");
    std::vector<Point2D> out;
    for (const auto& p : value) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw Failure("each point must be [x, y]");
        out.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    return out;
}

// homography < [[x,y] x4] -> {a..h} or null; with a second list of points after the corners,
// the mapped points instead (null when there is no map).
const Registrar homography("homography", [](const Args&, std::istream& in, std::ostream& out) {
    std::istringstream stream(readAll(in));
    std::vector<nlohmann::json> values;
    try {
        // White space is skipped before the peek, or a trailing line break would be taken for
        // another value and fail as bad JSON.
        while (stream >> std::ws && stream.peek() != std::char_traits<char>::eof()) {
            nlohmann::json value;
            stream >> value;
            values.push_back(std::move(value));
        }
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string("input is not JSON: ") + e.what());
    }
    if (values.empty() || values.size() > 2) throw Failure("expected the corners, then optionally the points to map");
    const auto map = Homography::unitSquareToQuad(points(values[0]));
    if (values.size() == 2) {
        // The second list is converted before the map is tested, so a malformed point is a Failure
        // even when there is no map.
        const auto toMap = points(values[1]);
        if (!map) return print(out, nullptr);
        auto mapped = nlohmann::json::array();
        for (const auto& p : toMap) {
            const auto q = map->apply(p);
            mapped.push_back({q.x, q.y});
        }
        return print(out, mapped);
    }
    if (!map) return print(out, nullptr);
    print(out, {{"a", map->a}, {"b", map->b}, {"c", map->c}, {"d", map->d},
                {"e", map->e}, {"f", map->f}, {"g", map->g}, {"h", map->h}});
});

} // namespace
} // namespace lumetra::probe
