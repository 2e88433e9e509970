#include "tools/probe/Probe.h"

#include "app/widgets/ColorHex.h"

namespace lumetra::probe {
namespace {

using nlohmann::json;

// color-hex < {"hex": TEXT} -> {"rgb": [r, g, b]} (components 0 to 1; the standard gray for a text
// it cannot read), or < {"rgb": [r, g, b]} -> {"hex": "#RRGGBB"}.
const Registrar colorHex("color-hex", [](const Args&, std::istream& in, std::ostream& out) {
    const json input = readJson(in);
    if (!input.is_object() || input.contains("hex") == input.contains("rgb"))
        throw Failure("input must be an object with either hex or rgb");
    if (input.contains("hex")) {
        if (!input["hex"].is_string()) throw Failure("hex must be a string");
        const QColor colour = colorFromHex(QString::fromStdString(input["hex"].get<std::string>()));
        print(out, {{"rgb", json::array({colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0})}});
        return;
    }
    const json& rgb = input["rgb"];
    if (!rgb.is_array() || rgb.size() != 3) throw Failure("rgb must be a list of three numbers");
    float c[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!rgb[i].is_number()) throw Failure("rgb must be a list of three numbers");
        c[i] = rgb[i].get<float>();
    }
    print(out, {{"hex", hexFromColor(QColor::fromRgbF(c[0], c[1], c[2])).toStdString()}});
});

} // namespace
} // namespace lumetra::probe
