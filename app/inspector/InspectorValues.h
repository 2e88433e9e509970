#pragma once

// The rules behind the inspector's fields, sliders, toggles and profile menus, as plain functions:
// what a typed text becomes, where a slider snaps, which saved profile matches the current values.
// The widgets only show and call these.

#include "engine/Display.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumetra::inspector {

// The slider's writer: the nearest multiple of `step`, halves away from zero; no clamping. A step
// that is not a positive number leaves the value as it is.
double snapToStep(double value, double step);

// What a number field accepts. `positive` refuses 0 and below (a size, a distance, an angle).
enum class NumberRule { any, positive };

// The typed text read in the locale (group separators allowed, spaces around ignored); absent for
// text that is not a finite number or that the rule refuses.
std::optional<double> parseDecimal(const QString& text, const QLocale& locale, NumberRule rule = NumberRule::any);
// The same for whole numbers: "1920.5" is refused, not rounded.
std::optional<int64_t> parseInteger(const QString& text, const QLocale& locale, NumberRule rule = NumberRule::any);

// A number in the locale with at least `minFraction` and at most `maxFraction` digits after the
// separator; grouping as the locale does unless `grouping` is false.
QString formatDecimal(double value, const QLocale& locale, int minFraction, int maxFraction, bool grouping = true);
QString formatInteger(int64_t value, const QLocale& locale, bool grouping = true);
// The locale's shortest exact form of the number ("16", "16,5").
QString formatShortest(double value, const QLocale& locale);

// The Title Length toggle: on keeps a present cap, else offers 80; off removes it.
std::optional<int64_t> titleLengthToggled(bool on, std::optional<int64_t> cap);

// Saved profiles (devices or venues), known by name.
template <class Profile>
bool isSavedProfile(const std::vector<Profile>& saved, const Profile& current)
{
    for (const Profile& profile : saved)
        if (profile == current) return true;
    return false;
}
bool sameProfileName(std::u16string_view a, std::u16string_view b);
// The first saved profile of the current name differs from the current values in some field.
template <class Profile>
bool differsFromSaved(const std::vector<Profile>& saved, const Profile& current)
{
    for (const Profile& profile : saved)
        if (sameProfileName(profile.name, current.name) && !(profile == current)) return true;
    return false;
}
// The first saved profile with that name.
template <class Profile>
std::optional<Profile> savedProfile(const std::vector<Profile>& saved, std::u16string_view name)
{
    for (const Profile& profile : saved)
        if (sameProfileName(profile.name, name)) return profile;
    return std::nullopt;
}
// The current name, or "Name (edited)" while it differs from its saved profile.
QString profileMenuTitle(const QString& current, bool differs);

// The localised name of a kind of device, and the order the Type pop-up offers them in.
QString deviceKindName(DisplayDevice::Kind kind);
std::vector<DisplayDevice::Kind> deviceKindChoices();

} // namespace lumetra::inspector
