/*
 * Maps each adjust mode to a fixed raw string and back, and separately to a translated title, so
 * the raw form stays the same in every interface language.
 */
#include "app/output/AdjustMode.h"

#include <QCoreApplication>

namespace lumetra {

std::u16string_view rawValue(AdjustMode mode)
{
    switch (mode) {
    case AdjustMode::area: return u"Area";
    case AdjustMode::corners: return u"Corners";
    case AdjustMode::masks: return u"Masks";
    }
    // Reached only by a value outside the enumeration, which reads as the area.
    return u"Area";
}

std::optional<AdjustMode> adjustModeFromRaw(std::u16string_view raw)
{
    // Comparing with rawValue() keeps one spelling for both directions.
    for (AdjustMode mode : allAdjustModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

QString adjustModeTitle(AdjustMode mode)
{
    switch (mode) {
    case AdjustMode::area:
        //: Projection area mode
        return QCoreApplication::translate("AdjustMode", "Area");
    case AdjustMode::corners:
        //: Corner pin mode
        return QCoreApplication::translate("AdjustMode", "Corners");
    case AdjustMode::masks:
        //: Edge masks mode
        return QCoreApplication::translate("AdjustMode", "Masks");
    }
    return {};
}

} // namespace lumetra
