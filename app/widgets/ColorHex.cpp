/*
 * Converts colours to and from their stored hexadecimal text. Reading ignores "#" and spaces at
 * both ends and falls back to gray unless exactly six usable characters remain; writing rounds
 * each channel to a byte, and an invalid colour gets a fixed text.
 */
#include "app/widgets/ColorHex.h"

#include <cmath>

namespace lumetra {
namespace {

QColor standardGray() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

QColor colorFromHex(const QString& text)
{
    qsizetype first = 0, last = text.size();
    auto strip = [](QChar c) { return c == u'#' || c == u' '; };
    while (first < last && strip(text[first])) ++first;
    while (last > first && strip(text[last - 1])) --last;
    const QStringView digits = QStringView(text).mid(first, last - first);
    // The length is checked before the plus sign is skipped: "+12345" passes and reads as
    // 0x012345, while "#FFF" gives gray.
    if (digits.size() != 6) return standardGray();
    // The standard integer parse: an optional leading plus sign, then at least one digit.
    qsizetype i = digits.front() == u'+' ? 1 : 0;
    if (i == digits.size()) return standardGray();
    quint32 value = 0;
    for (; i < digits.size(); ++i) {
        const int d = hexDigit(digits[i]);
        if (d < 0) return standardGray();
        // Six digits fill at most 24 bits, so the value cannot overflow.
        value = value * 16 + quint32(d);
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString hexFromColor(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    if (!rgb.isValid()) return QStringLiteral("#30B0C7");
    // 0.5 becomes 127.5, rounds to 128 and is written as "80".
    auto component = [](float value) { return int(std::round(double(value) * 255.0)); };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace lumetra
