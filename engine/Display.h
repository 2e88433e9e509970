#pragma once

// Where and how titles are shown: the display device, the text style and the venue.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

struct TextStyle {
    std::u16string fontName;   // PostScript name
    double fontSizePx = 0;     // in device pixels
    double lineSpacing = 0;    // line height as a multiple of the font size
    double sideMarginPercent = 0; // on each side, of the device's pixel width
    std::optional<int64_t> maxTitleChars; // UTF-16 code units; absent: no cap

    bool operator==(const TextStyle&) const = default;
};

struct DisplayDevice {
    enum class Kind { led, projector, screen };

    std::u16string name;
    Kind kind = Kind::led;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    std::optional<double> physicalWidthM;
    int64_t maxLines = 0;

    bool operator==(const DisplayDevice&) const = default;

    // physicalWidthM / pixelWidth; absent without a physical width or a positive pixel width.
    std::optional<double> metresPerPixel() const;
    // The width left for text between the side margins; negative for margins over 50 %.
    double usableWidthPx(const TextStyle& style) const;
    // Whole line heights in pixelHeight, capped by maxLines, at least 1.
    int64_t linesThatFit(const TextStyle& style) const;
};

// "led", "projector", "screen".
std::u16string_view rawValue(DisplayDevice::Kind kind);
std::optional<DisplayDevice::Kind> displayDeviceKind(std::u16string_view rawValue);

struct Venue {
    std::u16string name;
    std::optional<double> farthestSeatM;
    std::optional<double> nearestSeatM; // stored only
    double minVisualAngleArcmin = 0;

    bool operator==(const Venue&) const = default;

    // The capital height that subtends minVisualAngleArcmin at the farthest seat.
    std::optional<double> requiredCapHeightM() const;
};

// Strict readers: required keys, exact types; absent or null optionals read as absent and are
// left out when written; unknown keys are ignored.
void to_json(nlohmann::json& j, const DisplayDevice& d);
void from_json(const nlohmann::json& j, DisplayDevice& d);
void to_json(nlohmann::json& j, const TextStyle& s);
void from_json(const nlohmann::json& j, TextStyle& s);
void to_json(nlohmann::json& j, const Venue& v);
void from_json(const nlohmann::json& j, Venue& v);

} // namespace lumetra
