#include "app/inspector/LegibilityAdvice.h"

#include "app/inspector/InspectorValues.h"
#include "engine/fonts/Fonts.h"

#include <QCoreApplication>

#include <cmath>

namespace lumetra::inspector {
namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("Inspector", text, comment);
}

} // namespace

LegibilityFigures legibilityFigures(const ProjectSettings& settings)
{
    const TextStyle& style = settings.style;
    const double ratio = capHeightRatio(makeFont(style.fontName, style.fontSizePx));
    return {legibility(settings.device, style, settings.venue, ratio),
            minimumLegibleFontSizePx(settings.device, settings.venue, ratio), averageGlyphWidth(style)};
}

std::vector<AdviceItem> legibilityAdvice(const LegibilityFigures& figures, const TextStyle& style,
                                         double minLetterWidthPx, const QLocale& locale)
{
    std::vector<AdviceItem> items;
    if (const auto& legible = figures.legibility) {
        // A tolerance of a nanometre: a size computed to meet the seat exactly reads as meeting it.
        const bool ok = legible->capHeightM + 0.000000001 >= legible->requiredCapHeightM;
        //: Legibility advice; both numbers are centimetres with one decimal
        const QString text = tr("Capitals %1 cm high; the farthest seat needs %2 cm.")
                                 .arg(formatDecimal(legible->capHeightM * 100, locale, 1, 1),
                                      formatDecimal(legible->requiredCapHeightM * 100, locale, 1, 1));
        items.push_back({AdviceItem::Kind::capitals, ok, text, 0});

        // Only a size the Size field could hold is offered: a whole number of pixels, never an
        // infinite one (a physical width of 0) nor one below a pixel.
        if (const auto& needed = figures.neededFontSizePx; needed && std::isfinite(*needed)
            && *needed >= smallestOfferedSizePx && *needed <= largestOfferedSizePx
            && std::trunc(*needed) != (std::isfinite(style.fontSizePx) ? std::trunc(style.fontSizePx) : -1.0)) {
            const double size = std::trunc(*needed);
            //: Button of the legibility advice: sets the font size that the farthest seat needs
            const QString button = tr("Use %1 px for the Farthest Seat").arg(static_cast<qlonglong>(size));
            items.push_back({AdviceItem::Kind::sizeButton, false, button, size});
        }
    }
    if (minLetterWidthPx > figures.letterWidthPx) {
        //: Legibility advice: the letters are narrower than the display draws sharply
        const QString text = tr("Letters are about %1 px wide: the device needs %2 px to draw them sharply, so lines "
                                "are shorter. A larger font gives more characters per line.")
                                 .arg(formatDecimal(figures.letterWidthPx, locale, 1, 1),
                                      formatDecimal(minLetterWidthPx, locale, 0, 0));
        items.push_back({AdviceItem::Kind::letterWarning, false, text, 0});
    }
    return items;
}

} // namespace lumetra::inspector
