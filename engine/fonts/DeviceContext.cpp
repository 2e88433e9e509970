#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Legibility.h"
#include "engine/fonts/Fonts.h"

namespace lumetra {

static_assert(averageGlyphSample.size() == 94);

double averageGlyphWidth(const TextStyle& style)
{
    return textWidth(averageGlyphSample, makeFont(style.fontName, style.fontSizePx))
        / static_cast<double>(averageGlyphSample.size());
}

// The width function keeps its font for as long as the context lives.
MeasureContext MeasureContext::forDevice(const DisplayDevice& device, const TextStyle& style, double minLetterWidthPx)
{
    FontMetrics font = makeFont(style.fontName, style.fontSizePx);
    return measureContextForFont(device, style, minLetterWidthPx,
                                 [font = std::move(font)](std::u16string_view s) { return textWidth(s, font); });
}

} // namespace lumetra
