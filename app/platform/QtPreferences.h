#pragma once

// The preferences as the Qt side sees them: the shared store plus a changed(key) signal, emitted
// on this object's thread after every write to the store, whoever made it. Reads go to store().

#include "app/platform/Preferences.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace lumetra {

// A declared preference's key as `changed` names it.
inline QString preferenceKey(std::string_view key) { return QString::fromLatin1(key.data(), qsizetype(key.size())); }

class QtPreferences : public QObject {
    Q_OBJECT
public:
    explicit QtPreferences(Preferences& store, QObject* parent = nullptr);
    ~QtPreferences() override;

    // Over Preferences::shared(); lives on the main thread.
    static QtPreferences& shared();

    Preferences& store() { return store_; }
    void set(const QString& key, nlohmann::json value);
    void remove(const QString& key);

    // A list of strings; empty when absent or of another type.
    QStringList stringList(const QString& key) const;
    void setStringList(const QString& key, const QStringList& values);

signals:
    void changed(const QString& key);

private:
    Preferences& store_;
    int observer_ = 0;
};

} // namespace lumetra
