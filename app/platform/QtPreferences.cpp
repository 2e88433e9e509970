/*
 * Carries the store's change notices over to Qt: an observer registered at construction turns each
 * one into changed on this object's thread. Writes go through the store and come back as that
 * signal, so nothing here emits it directly.
 */
#include "app/platform/QtPreferences.h"

#include <QCoreApplication>
#include <QThread>

namespace lumetra {

QtPreferences::QtPreferences(Preferences& store, QObject* parent) : QObject(parent), store_(store)
{
    observer_ = store_.addObserver([this](const std::string& key) {
        const QString name = QString::fromStdString(key);
        if (QThread::currentThread() == thread()) emit changed(name);
        // Queued with this object as context: dropped if it is gone by then.
        else QMetaObject::invokeMethod(this, [this, name] { emit changed(name); }, Qt::QueuedConnection);
    });
}

// The observer captures this, so it must leave the store before the object goes.
QtPreferences::~QtPreferences() { store_.removeObserver(observer_); }

QtPreferences& QtPreferences::shared()
{
    static QtPreferences* preferences = [] {
        auto* p = new QtPreferences(Preferences::shared());
        // The first use may be on another thread, and the signal would then be emitted there.
        if (auto* app = QCoreApplication::instance()) p->moveToThread(app->thread());
        return p;
    }();
    return *preferences;
}

void QtPreferences::set(const QString& key, nlohmann::json value) { store_.set(key.toStdString(), std::move(value)); }

void QtPreferences::remove(const QString& key) { store_.remove(key.toStdString()); }

QStringList QtPreferences::stringList(const QString& key) const
{
    QStringList out;
    const auto value = store_.stored(key.toStdString());
    if (!value || !value->is_array()) return out;
    for (const auto& item : *value) {
        // Items that are no strings are skipped: ["a", 3, "b"] reads as a and b.
        if (item.is_string()) out << QString::fromStdString(item.get<std::string>());
    }
    return out;
}

void QtPreferences::setStringList(const QString& key, const QStringList& values)
{
    auto array = nlohmann::json::array();
    for (const QString& v : values) array.push_back(v.toStdString());
    set(key, std::move(array));
}

} // namespace lumetra
