#pragma once

// Legibility advice (how tall the capitals are on the display against how tall they must be from
// the farthest seat) and the arithmetic of a device's measuring context. The font itself is
// measured in engine/fonts; here it is only a width function.

#include "engine/Display.h"
#include "engine/Fitting.h"

#include <optional>
#include <string_view>

namespace lumetra {

struct Legibility {
    double capHeightM = 0;         // height of a capital of the titles on the display, in metres
    double requiredCapHeightM = 0; // what the farthest seat needs, in metres

    bool operator==(const Legibility&) const = default;

    bool isLegible() const { return requiredCapHeightM <= capHeightM + 1e-9; }
};

// Absent without a physical width, a positive pixel width or a farthest seat.
std::optional<Legibility> legibility(const DisplayDevice& device, const TextStyle& style, const Venue& venue,
                                     double capHeightRatio);

// The smallest whole font size in pixels whose capitals reach the required height; absent on the
// same conditions as legibility, and when no finite size does (a cap-height ratio of 0).
std::optional<double> minimumLegibleFontSizePx(const DisplayDevice& device, const Venue& venue,
                                               double capHeightRatio);

// The sentence whose width gives a font's average glyph width: 94 UTF-16 code units.
inline constexpr std::u16string_view averageGlyphSample =
    u"the quick brown fox jumps over the lazy dog and I would like to know why you said so, darling.";

// The measuring context of a device and a style for a font given by its typographic width
// function: a font whose letters average narrower than minLetterWidthPx is measured as if they
// averaged minLetterWidthPx. deviceMeasureContext (engine/fonts) passes the style's font.
MeasureContext measureContextForFont(const DisplayDevice& device, const TextStyle& style, double minLetterWidthPx,
                                     WidthFunction typographicWidth);

} // namespace lumetra
