/*
 * Derives title colours by replacing the alpha, and title fonts by scaling the point size, on
 * copies.
 */
#include "app/widgets/TitleLook.h"

namespace lumetra {

QColor secondaryColor(const QColor& primary)
{
    QColor c = primary;
    c.setAlphaF(0.55f);
    return c;
}

QColor tertiaryColor(const QColor& primary)
{
    QColor c = primary;
    c.setAlphaF(0.3f);
    return c;
}

QFont titleFont(const QFont& base)
{
    QFont f = base;
    // A font sized in pixels reports -1 points, hence the fixed 15; 13 points become 20.
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 20.0 / 13.0 : 15.0);
    return f;
}

QFont captionFont(const QFont& base)
{
    QFont f = base;
    // Likewise 13 points become 10.
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 10.0 / 13.0 : 8.0);
    return f;
}

} // namespace lumetra
