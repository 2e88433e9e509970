/*
 * Builds small widgets for preference pages and formats the values they show. A toggle is tied to
 * the store both ways: a click writes the key and then runs the callback, while a change signal
 * for the same key makes the box read the store again with its own signals blocked, so that
 * nothing is written back.
 */
#include "app/widgets/PreferenceControls.h"

#include "app/widgets/Symbols.h"
#include "app/platform/QtPreferences.h"

#include <cmath>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QPalette>
#include <QSignalBlocker>

namespace lumetra {

// The box keeps a reference to the preferences, which must outlive it. It is returned without a
// parent, so the caller has to place it.
QCheckBox* preferenceToggle(const QString& title, QtPreferences& preferences, const PreferenceKey<bool>& preference,
                            std::function<void(bool)> changed)
{
    auto* box = new QCheckBox(title);
    const QString key = preferenceKey(preference.key);
    auto read = [&preferences, preference] { return preferences.store().value(preference); };
    // Set before the connections exist, so showing the initial value does not store it.
    box->setChecked(read());
    // `toggled` also fires for the outside writes below, which are blocked: only the operator's
    // clicks reach the store.
    QObject::connect(box, &QCheckBox::toggled, box, [&preferences, key, changed = std::move(changed)](bool on) {
        preferences.set(key, on);
        if (changed) changed(on);
    });
    // With the box as context, the connection ends when the box is destroyed.
    QObject::connect(&preferences, &QtPreferences::changed, box, [box, key, read](const QString& changedKey) {
        if (changedKey != key) return;
        const QSignalBlocker quiet(box);
        box->setChecked(read());
    });
    return box;
}

QString stringPreference(QtPreferences& preferences, const QString& key)
{
    const auto text = preferences.store().string(key.toStdString());
    return text ? QString::fromUtf16(text->data(), qsizetype(text->size())) : QString();
}

QString localeDecimal(double value, int maxFraction)
{
    int digits = maxFraction;
    const double scale = std::pow(10.0, maxFraction);
    const double rounded = std::round(value * scale) / scale;
    // Drops a digit while the value stays the same: 2.50 with two digits passes at one digit (2.5)
    // but not at none (3), so "2.5" is shown with the locale's separator.
    while (digits > 0) {
        const double fewer = std::pow(10.0, digits - 1);
        if (std::round(rounded * fewer) / fewer != rounded) break;
        --digits;
    }
    return QLocale().toString(rounded, 'f', digits);
}

QWidget* symbolLabel(const QString& symbol, const QString& text, QLabel** label)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, row->palette().color(QPalette::WindowText), 16, row->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QLabel(text);
    // Plain text shows characters such as "<" as they are instead of reading them as markup.
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    layout->addWidget(words, 1);
    if (label) *label = words;
    return row;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace lumetra
