/*
 * Converts between numbers and the text of the inspector's fields, snaps slider values to a step
 * and words the titles of menus. The functions keep no state of their own: the locale comes in as
 * an argument, and a refused text goes out as an empty optional, which the view's handlers take as
 * "change nothing". Both parsers trim, convert, then pass the number through one shared check, so
 * the two kinds of field refuse by the same rule.
 */
#include "app/inspector/InspectorValues.h"

#include "engine/Text.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace lumetra::inspector {
namespace {

// These functions belong to no class that could supply a translation context, so the context is
// fixed here as "Inspector".
QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("Inspector", text, comment);
}

bool accepted(double value, NumberRule rule)
{
    // NaN and infinity are refused under both rules. After that `positive` compares strictly, so 0
    // is refused too.
    if (!std::isfinite(value)) return false;
    return rule != NumberRule::positive || value > 0;
}

} // namespace

double snapToStep(double value, double step)
{
    if (!std::isfinite(step) || step <= 0 || !std::isfinite(value)) return value;
    // std::round rounds halves away from zero. The quotient is first taken to 9 decimals, so a half
    // that binary fractions put a hair under .5 (1.025 / 0.05) still counts as a half.
    const double quotient = value / step;
    // Worked through: 1.025 / 0.05 settles to 20.5, rounds to 21 and gives 1.05. From 1e9 upwards
    // a double has no nine decimals left to settle, so the quotient is used as it is.
    const double settled = std::abs(quotient) < 1e9 ? std::round(quotient * 1e9) / 1e9 : quotient;
    return std::round(settled) * step;
}

std::optional<double> parseDecimal(const QString& text, const QLocale& locale, NumberRule rule)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok || !accepted(value, rule)) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(const QString& text, const QLocale& locale, NumberRule rule)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong value = locale.toLongLong(trimmed, &ok);
    // The conversion to double serves the check alone; the returned number is the exact integer. A
    // number too large for 64 bits has already failed through `ok`.
    if (!ok || !accepted(static_cast<double>(value), rule)) return std::nullopt;
    return static_cast<int64_t>(value);
}

QString formatDecimal(double value, const QLocale& locale, int minFraction, int maxFraction, bool grouping)
{
    QLocale l = locale;
    l.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString out = l.toString(value, 'f', maxFraction);
    if (maxFraction > minFraction) {
        // Trailing zeros beyond the minimum go, and the separator with them when none is left.
        const QString point = l.decimalPoint();
        const qsizetype at = out.lastIndexOf(point);
        if (at >= 0) {
            qsizetype end = out.size();
            // With a minimum of 0 and a maximum of 2, "2.50" loses one zero and becomes "2.5",
            // while "2.00" shrinks to "2." and then, by the next test, to "2". With a minimum of 1
            // it stops at "2.0".
            const qsizetype keep = at + point.size() + minFraction;
            while (end > keep && out[end - 1] == l.zeroDigit().front()) --end;
            if (end == at + point.size()) end = at;
            out.truncate(end);
        }
    }
    return out;
}

QString formatInteger(int64_t value, const QLocale& locale, bool grouping)
{
    QLocale l = locale;
    l.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return l.toString(static_cast<qlonglong>(value));
}

QString formatShortest(double value, const QLocale& locale)
{
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<int64_t> titleLengthToggled(bool on, std::optional<int64_t> cap)
{
    if (!on) return std::nullopt;
    return cap.value_or(80);
}

bool sameProfileName(std::u16string_view a, std::u16string_view b) { return text::canonicallyEqual(a, b); }

QString profileMenuTitle(const QString& current, bool differs)
{
    if (!differs) return current;
    //: A saved profile whose values were changed
    return tr("%1 (edited)").arg(current);
}

QString deviceKindName(DisplayDevice::Kind kind)
{
    switch (kind) {
    case DisplayDevice::Kind::led:
        //: Kind of display device
        return tr("LED");
    case DisplayDevice::Kind::projector:
        //: Kind of display device
        return tr("Projector");
    case DisplayDevice::Kind::screen:
        //: Kind of display device
        return tr("Screen");
    }
    return {};
}

std::vector<DisplayDevice::Kind> deviceKindChoices()
{
    return {DisplayDevice::Kind::projector, DisplayDevice::Kind::led, DisplayDevice::Kind::screen};
}

} // namespace lumetra::inspector
