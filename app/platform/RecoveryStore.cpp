#include "app/platform/RecoveryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <sys/stat.h>

namespace lumetra {
namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit()) return false;
    return QFile::setPermissions(path, ownerOnly);
}

} // namespace

QString RecoveryStore::standardFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/lumetra/recovery");
}

RecoveryStore::RecoveryStore(QString folder) : folder_(std::move(folder)) {}

bool RecoveryStore::ensureFolder() const
{
    if (!QDir().mkpath(folder_)) return false;
    // Unsaved work of the user: nobody else may list or read it.
    return ::chmod(QFile::encodeName(folder_).constData(), S_IRWXU) == 0;
}

bool RecoveryStore::save(const QString& id, const QByteArray& bytes, const QString& filePath,
                         const QString& displayName, qint64 order)
{
    if (!ensureFolder()) return false;
    const QDir dir(folder_);
    const QJsonObject record{{QStringLiteral("filePath"), filePath}, {QStringLiteral("displayName"), displayName},
                              {QStringLiteral("order"), order}};
    // The data first: a record is only listed when its data is there.
    return writeFile(dir.filePath(id + QStringLiteral(".data")), bytes)
        && writeFile(dir.filePath(id + QStringLiteral(".json")), QJsonDocument(record).toJson());
}

void RecoveryStore::remove(const QString& id)
{
    const QDir dir(folder_);
    QFile::remove(dir.filePath(id + QStringLiteral(".json")));
    QFile::remove(dir.filePath(id + QStringLiteral(".data")));
}

std::vector<RecoveredDocument> RecoveryStore::entries() const
{
    std::vector<RecoveredDocument> found;
    const QDir dir(folder_);
    const auto records = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo& info : records) {
        const QString data = dir.filePath(info.completeBaseName() + QStringLiteral(".data"));
        if (!QFileInfo(data).isFile()) continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject record = QJsonDocument::fromJson(file.read(64 * 1024)).object();
        found.push_back({info.completeBaseName(), record.value(QStringLiteral("filePath")).toString(),
                         record.value(QStringLiteral("displayName")).toString(), data,
                         qint64(record.value(QStringLiteral("order")).toDouble())});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return found;
}

} // namespace lumetra
