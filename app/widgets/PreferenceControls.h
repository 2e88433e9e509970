#pragma once

// Controls bound to one preference: they show the stored value (the key's default while it is
// absent), write it when the operator changes them, and follow every later write to the key from
// anywhere in the application.

#include "app/platform/Preferences.h"

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QWidget;

namespace lumetra {

class QtPreferences;

// `changed` runs after the operator's change has been stored, never for outside writes.
QCheckBox* preferenceToggle(const QString& title, QtPreferences& preferences, const PreferenceKey<bool>& preference,
                            std::function<void(bool)> changed = {});

// The text under a key, its default while absent, else empty.
QString stringPreference(QtPreferences& preferences, const QString& key);

// A number in the current locale with at most `maxFraction` fraction digits and no trailing zeros.
QString localeDecimal(double value, int maxFraction);

// A symbol before a wrapping text; `text` receives the text's label when given.
QWidget* symbolLabel(const QString& symbol, const QString& text, QLabel** label = nullptr);

// The small secondary text under a control.
QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);

} // namespace lumetra
