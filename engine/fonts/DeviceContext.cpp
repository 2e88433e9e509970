#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Legibility.h"
#include "engine/fonts/Fonts.h"

#include <memory>

namespace lumetra {

static_assert(averageGlyphSample.size() == 94);

double averageGlyphWidth(const TextStyle& style)
{
    return textWidth(averageGlyphSample, makeFont(style.fontName, style.fontSizePx))
        / static_cast<double>(averageGlyphSample.size());
}

// The width function keeps its font for as long as the context lives. Each prepared text shapes
// once and belongs to the call that prepared it.
MeasureContext deviceMeasureContext(const DisplayDevice& device, const TextStyle& style, double minLetterWidthPx)
{
    const FontMetrics font = makeFont(style.fontName, style.fontSizePx);
    PreparableWidth width{[font](std::u16string_view s) { return textWidth(s, font); },
                          [font](std::u16string_view text) -> PreparedWidths {
                              auto prepared = std::make_shared<PreparedText>(text, font);
                              PreparedWidths widths([prepared](size_t begin, size_t end) { return prepared->width(begin, end); });
                              widths.row = [prepared](size_t begin, const size_t* ends, size_t count, double limit, double* out) {
                                  return prepared->widths(begin, ends, count, limit, out);
                              };
                              return widths;
                          }};
    return measureContextForFont(device, style, minLetterWidthPx, std::move(width));
}

} // namespace lumetra
