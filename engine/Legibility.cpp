#include "engine/Legibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra {

std::optional<Legibility> legibility(const DisplayDevice& device, const TextStyle& style, const Venue& venue,
                                     double capHeightRatio)
{
    const auto metresPerPixel = device.metresPerPixel();
    const auto required = venue.requiredCapHeightM();
    if (!metresPerPixel || !required) return std::nullopt;
    return Legibility{capHeightRatio * style.fontSizePx * *metresPerPixel, *required};
}

std::optional<double> minimumLegibleFontSizePx(const DisplayDevice& device, const Venue& venue, double capHeightRatio)
{
    const auto metresPerPixel = device.metresPerPixel();
    const auto required = venue.requiredCapHeightM();
    if (!metresPerPixel || !required) return std::nullopt;
    // A ratio of 0 would ask for an infinite size: no size reaches the height, so there is none.
    const double size = std::ceil(*required / (capHeightRatio * *metresPerPixel));
    if (!std::isfinite(size)) return std::nullopt;
    return size;
}

MeasureContext measureContextForFont(const DisplayDevice& device, const TextStyle& style, double minLetterWidthPx,
                                     WidthFunction typographicWidth)
{
    const double average = typographicWidth(averageGlyphSample) / static_cast<double>(averageGlyphSample.size());
    const double scale = average > 0 && average < minLetterWidthPx ? minLetterWidthPx / average : 1.0;
    const double maxWidth = device.usableWidthPx(style);

    // The whole part of the width in average letters, at least 10; a width that is not finite
    // (a style outside the data model) gets the floor too rather than an undefined conversion.
    const double letters = std::trunc(maxWidth / std::max(0.1, average * scale));
    int64_t nominalChars = 10;
    if (std::isfinite(letters) && letters > 10)
        nominalChars = letters >= 9.0e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(letters);

    const int64_t maxTitleChars = style.maxTitleChars ? *style.maxTitleChars : MeasureContext::noTitleCap;
    WidthFunction width = std::move(typographicWidth);
    if (scale != 1.0) {
        if (const auto* preparable = width.target<PreparableWidth>()) {
            PreparableWidth scaled{
                [measure = preparable->measure, scale](std::u16string_view s) { return measure(s) * scale; },
                // Scaled one range at a time: a row's limit would have to be scaled back, not exactly.
                [prepare = preparable->prepare, scale](std::u16string_view text) -> PreparedWidths {
                    return RangeWidthFunction(
                        [ranges = prepare(text), scale](size_t begin, size_t end) { return ranges(begin, end) * scale; });
                }};
            width = std::move(scaled);
        } else {
            width = [measure = std::move(width), scale](std::u16string_view s) { return measure(s) * scale; };
        }
    }
    return MeasureContext(nominalChars, maxWidth, device.linesThatFit(style), maxTitleChars, std::move(width));
}

} // namespace lumetra
