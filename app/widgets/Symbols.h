#pragma once

// The small monochrome symbols of the editor (bundled SVGs under app/resources/symbols), tinted
// with the colour they are drawn in.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lumetra {

// A null pixmap for a name that has no symbol. Cached per name, colour, size and scale.
QPixmap symbolPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString& name, const QColor& color);
bool hasSymbol(const QString& name);

} // namespace lumetra
