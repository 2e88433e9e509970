/*
 * Works out how much text a display can hold and how tall capitals must be for the farthest seat,
 * and carries devices, text styles and venues to and from JSON. Each reader fills a local value
 * and assigns it last, so a thrown DecodingError leaves the caller's object as it was. Numbers are
 * held to a range only when a device is read.
 */
#include "engine/Display.h"

#include "engine/StrictJson.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace lumetra {
namespace {

// A device read from a file holds what a real display can: the largest picture a graphics card
// drives, and at most the lines the inspector offers. Beyond them the cutting's work grows
// without bound (a title of a million lines is tried line count by line count).
constexpr int64_t largestPixelSize = 16384;
constexpr int64_t mostLines = 4;

} // namespace

std::u16string_view rawValue(DisplayDevice::Kind kind)
{
    // There is no default label, so a compiler that checks switches can point out a kind left out
    // here; the return after it serves only values outside the enumerators.
    switch (kind) {
    case DisplayDevice::Kind::led: return u"led";
    case DisplayDevice::Kind::projector: return u"projector";
    case DisplayDevice::Kind::screen: return u"screen";
    }
    return u"led";
}

std::optional<DisplayDevice::Kind> displayDeviceKind(std::u16string_view raw)
{
    // This list is kept by hand: a kind added to the enum and to rawValue but not here would be
    // written and then refused on reading.
    for (auto kind : {DisplayDevice::Kind::led, DisplayDevice::Kind::projector, DisplayDevice::Kind::screen})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::optional<double> DisplayDevice::metresPerPixel() const
{
    if (!physicalWidthM || pixelWidth <= 0) return std::nullopt;
    // A device 6 m wide with 1920 pixels gives 0.003125 m per pixel.
    return *physicalWidthM / static_cast<double>(pixelWidth);
}

double DisplayDevice::usableWidthPx(const TextStyle& style) const
{
    // The margin counts once per side: 5 % on 1920 pixels leaves 0.9 * 1920 = 1728.
    return (1.0 - 2.0 * style.sideMarginPercent / 100.0) * static_cast<double>(pixelWidth);
}

int64_t DisplayDevice::linesThatFit(const TextStyle& style) const
{
    // Outside sound sizes the answer stays within [1, maxLines]: a zero line height fits as many
    // lines as the device shows, a negative, infinite or undefined one fits a single line.
    const int64_t cap = std::max<int64_t>(1, maxLines);
    const double lineHeight = style.fontSizePx * style.lineSpacing;
    // A height of 200 with 60 px type at spacing 1.2 gives 200 / 72 = 2.78, so two lines if the
    // cap allows. Zero over zero is NaN and ends as one line.
    const double fitting = static_cast<double>(pixelHeight) / lineHeight;
    if (std::isnan(fitting) || fitting < 1.0) return 1;
    // Compared as doubles before the cast below, since converting infinity or a value beyond
    // int64_t to an integer is undefined.
    if (fitting >= static_cast<double>(cap)) return cap;
    return std::max<int64_t>(1, static_cast<int64_t>(std::floor(fitting)));
}

std::optional<double> Venue::requiredCapHeightM() const
{
    if (!farthestSeatM) return std::nullopt;
    // Arc minutes become degrees, then radians: 20 of them at 30 m ask for capitals about 0.175 m
    // high.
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
    decode::object(j);
    DisplayDevice result;
    result.name = decode::string(j, "name");
    const auto kind = displayDeviceKind(decode::string(j, "kind"));
    if (!kind) throw DecodingError("kind", "expected \"led\", \"projector\" or \"screen\"");
    result.kind = *kind;
    // An unknown kind is refused, but sizes are pulled to the nearest limit: 20000 reads as 16384,
    // and a negative width as 0, for which metresPerPixel gives nothing.
    result.pixelWidth = std::clamp<int64_t>(decode::integer(j, "pixelWidth"), 0, largestPixelSize);
    result.pixelHeight = std::clamp<int64_t>(decode::integer(j, "pixelHeight"), 0, largestPixelSize);
    result.physicalWidthM = decode::optionalNumber(j, "physicalWidthM");
    result.maxLines = std::clamp<int64_t>(decode::integer(j, "maxLines"), 1, mostLines);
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
    decode::object(j);
    TextStyle result;
    result.fontName = decode::string(j, "fontName");
    result.fontSizePx = decode::number(j, "fontSizePx");
    result.lineSpacing = decode::number(j, "lineSpacing");
    result.sideMarginPercent = decode::number(j, "sideMarginPercent");
    result.maxTitleChars = decode::optionalInteger(j, "maxTitleChars");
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
    decode::object(j);
    Venue result;
    result.name = decode::string(j, "name");
    result.farthestSeatM = decode::optionalNumber(j, "farthestSeatM");
    result.nearestSeatM = decode::optionalNumber(j, "nearestSeatM");
    result.minVisualAngleArcmin = decode::number(j, "minVisualAngleArcmin");
    v = std::move(result);
}

} // namespace lumetra
