#include "engine/Display.h"

#include "engine/StrictJson.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace lumetra {
namespace {

using nlohmann::json;

[[noreturn]] void wrongType(const json& j, const char* key, const char* expected)
{
    throw json::type_error::create(302, std::string("\"") + key + "\" must be " + expected, &j);
}

std::u16string requiredString(const json& j, const char* key)
{
    const json& v = j.at(key);
    if (!v.is_string()) wrongType(v, key, "a string");
    return utf16(v.get<std::string>());
}

double number(const json& v, const char* key)
{
    if (!v.is_number()) wrongType(v, key, "a number");
    return v.get<double>();
}

int64_t integer(const json& v, const char* key)
{
    strict::IntegerFault fault;
    if (const auto value = strict::integer(v, fault)) return *value;
    wrongType(v, key, fault == strict::IntegerFault::outOfRange ? "an integer in range" : "an integer");
}

double requiredNumber(const json& j, const char* key) { return number(j.at(key), key); }
int64_t requiredInteger(const json& j, const char* key) { return integer(j.at(key), key); }

std::optional<double> optionalNumber(const json& j, const char* key)
{
    const json* value = strict::presentMember(j, key);
    if (!value) return std::nullopt;
    return number(*value, key);
}

std::optional<int64_t> optionalInteger(const json& j, const char* key)
{
    const json* value = strict::presentMember(j, key);
    if (!value) return std::nullopt;
    return integer(*value, key);
}

// A device read from a file holds what a real display can: the largest picture a graphics card
// drives, and at most the lines the inspector offers. Beyond them the cutting's work grows
// without bound (a title of a million lines is tried line count by line count).
constexpr int64_t largestPixelSize = 16384;
constexpr int64_t mostLines = 4;

void requireObject(const json& j)
{
    if (!j.is_object()) throw json::type_error::create(302, "a record must be an object", &j);
}

} // namespace

std::u16string_view rawValue(DisplayDevice::Kind kind)
{
    switch (kind) {
    case DisplayDevice::Kind::led: return u"led";
    case DisplayDevice::Kind::projector: return u"projector";
    case DisplayDevice::Kind::screen: return u"screen";
    }
    return u"led";
}

std::optional<DisplayDevice::Kind> displayDeviceKind(std::u16string_view raw)
{
    for (auto kind : {DisplayDevice::Kind::led, DisplayDevice::Kind::projector, DisplayDevice::Kind::screen})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::optional<double> DisplayDevice::metresPerPixel() const
{
    if (!physicalWidthM || pixelWidth <= 0) return std::nullopt;
    return *physicalWidthM / static_cast<double>(pixelWidth);
}

double DisplayDevice::usableWidthPx(const TextStyle& style) const
{
    return (1.0 - 2.0 * style.sideMarginPercent / 100.0) * static_cast<double>(pixelWidth);
}

int64_t DisplayDevice::linesThatFit(const TextStyle& style) const
{
    // Outside sound sizes the answer stays within [1, maxLines]: a zero line height fits as many
    // lines as the device shows, a negative, infinite or undefined one fits a single line.
    const int64_t cap = std::max<int64_t>(1, maxLines);
    const double lineHeight = style.fontSizePx * style.lineSpacing;
    const double fitting = static_cast<double>(pixelHeight) / lineHeight;
    if (std::isnan(fitting) || fitting < 1.0) return 1;
    if (fitting >= static_cast<double>(cap)) return cap;
    return std::max<int64_t>(1, static_cast<int64_t>(std::floor(fitting)));
}

std::optional<double> Venue::requiredCapHeightM() const
{
    if (!farthestSeatM) return std::nullopt;
    return *farthestSeatM * std::tan(minVisualAngleArcmin / 60.0 * M_PI / 180.0);
}

void to_json(nlohmann::json& j, const DisplayDevice& d)
{
    j = {{"name", utf8(d.name)},
         {"kind", utf8(rawValue(d.kind))},
         {"pixelWidth", d.pixelWidth},
         {"pixelHeight", d.pixelHeight},
         {"maxLines", d.maxLines}};
    if (d.physicalWidthM) j["physicalWidthM"] = *d.physicalWidthM;
}

void from_json(const nlohmann::json& j, DisplayDevice& d)
{
    requireObject(j);
    DisplayDevice result;
    result.name = requiredString(j, "name");
    const auto kind = displayDeviceKind(requiredString(j, "kind"));
    if (!kind) throw json::type_error::create(302, "\"kind\" must be \"led\", \"projector\" or \"screen\"", &j);
    result.kind = *kind;
    result.pixelWidth = std::clamp<int64_t>(requiredInteger(j, "pixelWidth"), 0, largestPixelSize);
    result.pixelHeight = std::clamp<int64_t>(requiredInteger(j, "pixelHeight"), 0, largestPixelSize);
    result.physicalWidthM = optionalNumber(j, "physicalWidthM");
    result.maxLines = std::clamp<int64_t>(requiredInteger(j, "maxLines"), 1, mostLines);
    d = std::move(result);
}

void to_json(nlohmann::json& j, const TextStyle& s)
{
    j = {{"fontName", utf8(s.fontName)},
         {"fontSizePx", s.fontSizePx},
         {"lineSpacing", s.lineSpacing},
         {"sideMarginPercent", s.sideMarginPercent}};
    if (s.maxTitleChars) j["maxTitleChars"] = *s.maxTitleChars;
}

void from_json(const nlohmann::json& j, TextStyle& s)
{
    requireObject(j);
    TextStyle result;
    result.fontName = requiredString(j, "fontName");
    result.fontSizePx = requiredNumber(j, "fontSizePx");
    result.lineSpacing = requiredNumber(j, "lineSpacing");
    result.sideMarginPercent = requiredNumber(j, "sideMarginPercent");
    result.maxTitleChars = optionalInteger(j, "maxTitleChars");
    s = std::move(result);
}

void to_json(nlohmann::json& j, const Venue& v)
{
    j = {{"name", utf8(v.name)}, {"minVisualAngleArcmin", v.minVisualAngleArcmin}};
    if (v.farthestSeatM) j["farthestSeatM"] = *v.farthestSeatM;
    if (v.nearestSeatM) j["nearestSeatM"] = *v.nearestSeatM;
}

void from_json(const nlohmann::json& j, Venue& v)
{
    requireObject(j);
    Venue result;
    result.name = requiredString(j, "name");
    result.farthestSeatM = optionalNumber(j, "farthestSeatM");
    result.nearestSeatM = optionalNumber(j, "nearestSeatM");
    result.minVisualAngleArcmin = requiredNumber(j, "minVisualAngleArcmin");
    v = std::move(result);
}

} // namespace lumetra
