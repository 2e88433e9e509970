#pragma once

// The stored form of a colour preference: "#" and six hexadecimal digits for red, green and blue.

#include <QColor>
#include <QString>

namespace lumetra {

// The colour of a stored text; never fails: a text it cannot read gives the standard gray.
QColor colorFromHex(const QString& text);
// "#RRGGBB" in upper case.
QString hexFromColor(const QColor& colour);

} // namespace lumetra
