#include "app/platform/RecoveryStore.h"

#include "app/document/SafeWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {
namespace {

constexpr unsigned ownerOnly = 0600;

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool writeFile(const QString& path, const safeWrite::Producer& bytes)
{
    try {
        safeWrite::replaceFile(nativePath(path), bytes, ownerOnly);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

safeWrite::Producer whole(const QByteArray& bytes)
{
    return [&bytes](const safeWrite::Sink& sink) { sink(std::string_view(bytes.constData(), size_t(bytes.size()))); };
}

QString lockName(const QString& owner) { return owner + QStringLiteral(".lock"); }

} // namespace

QString RecoveryStore::standardFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/lumetra/recovery");
}

RecoveryStore::RecoveryStore(QString folder)
    : folder_(std::move(folder)), owner_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

RecoveryStore::~RecoveryStore()
{
    if (lock_ < 0) return;
    // Unlinked while still locked: a scan that opened it meanwhile finds the owner gone either way.
    ::unlink(nativePath(QDir(folder_).filePath(lockName(owner_))).c_str());
    ::close(lock_);
}

bool RecoveryStore::ensureFolder()
{
    if (!QDir().mkpath(folder_)) return false;
    // Unsaved work of the user: nobody else may list or read it.
    if (::chmod(QFile::encodeName(folder_).constData(), S_IRWXU) != 0) return false;
    if (lock_ >= 0) return true;
    // This instance's lock, held until it ends (the kernel lets go when the process dies); taken
    // before its first copy is written, so no copy of a running instance is ever unowned.
    const std::string path = nativePath(QDir(folder_).filePath(lockName(owner_)));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, ownerOnly);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lock_ = fd;
    return true;
}

bool RecoveryStore::writeRecord(const QString& id, const QString& filePath, const QString& displayName, qint64 order,
                                const std::optional<DiskVersion>& diskVersion)
{
    QJsonObject record{{QStringLiteral("filePath"), filePath},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("order"), order},
                       {QStringLiteral("owner"), owner_}};
    if (diskVersion) record.insert(QStringLiteral("diskVersion"), diskVersion->toJson());
    return writeFile(QDir(folder_).filePath(id + QStringLiteral(".json")), whole(QJsonDocument(record).toJson()));
}

bool RecoveryStore::save(const QString& id, const QByteArray& bytes, const QString& filePath,
                         const QString& displayName, qint64 order, const std::optional<DiskVersion>& diskVersion)
{
    return save(id, whole(bytes), filePath, displayName, order, diskVersion);
}

bool RecoveryStore::save(const QString& id, const safeWrite::Producer& bytes, const QString& filePath,
                         const QString& displayName, qint64 order, const std::optional<DiskVersion>& diskVersion)
{
    if (!ensureFolder()) return false;
    // The data first: a record is only listed when its data is there.
    return writeFile(QDir(folder_).filePath(id + QStringLiteral(".data")), bytes)
        && writeRecord(id, filePath, displayName, order, diskVersion);
}

bool RecoveryStore::adopt(const RecoveredDocument& copy)
{
    return ensureFolder() && writeRecord(copy.id, copy.filePath, copy.displayName, copy.order, copy.diskVersion);
}

QString RecoveryStore::setAside(const RecoveredDocument& copy)
{
    const QDir dir(folder_);
    const QString aside = dir.filePath(QStringLiteral("unreadable"));
    if (!QDir().mkpath(aside)) return {};
    const QString kept = QDir(aside).filePath(copy.id + QStringLiteral(".lumetra"));
    if (::rename(nativePath(copy.dataPath).c_str(), nativePath(kept).c_str()) != 0) return {};
    // Where the copy came from goes with it.
    const QString record = dir.filePath(copy.id + QStringLiteral(".json"));
    ::rename(nativePath(record).c_str(), nativePath(QDir(aside).filePath(copy.id + QStringLiteral(".json"))).c_str());
    return kept;
}

void RecoveryStore::remove(const QString& id)
{
    const QDir dir(folder_);
    QFile::remove(dir.filePath(id + QStringLiteral(".json")));
    QFile::remove(dir.filePath(id + QStringLiteral(".data")));
}

bool RecoveryStore::ownedElsewhere(const QString& owner) const
{
    if (owner == owner_) return false;
    if (owner.isEmpty() || QUuid::fromString(owner).isNull()) return false;
    const std::string path = nativePath(QDir(folder_).filePath(lockName(owner)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // A free lock was left by an instance that ended: its file is of no further use.
    if (!held) ::unlink(path.c_str());
    ::close(fd);
    return held;
}

std::vector<RecoveredDocument> RecoveryStore::entries() const
{
    std::vector<RecoveredDocument> found;
    std::map<QString, bool> running;
    const QDir dir(folder_);
    const auto records = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo& info : records) {
        const QString data = dir.filePath(info.completeBaseName() + QStringLiteral(".data"));
        if (!QFileInfo(data).isFile()) continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject record = QJsonDocument::fromJson(file.read(64 * 1024)).object();
        const QString owner = record.value(QStringLiteral("owner")).toString();
        auto known = running.find(owner);
        if (known == running.end()) known = running.emplace(owner, ownedElsewhere(owner)).first;
        if (known->second) continue;
        // Any number may stand there: one out of the integers' range would not convert.
        const double order = record.value(QStringLiteral("order")).toDouble();
        // A file is named by a whole path. Anything else (a relative or resource path, a NUL
        // that would cut the path short) would be resolved somewhere no one chose: the copy
        // comes back untitled instead, to be saved where the operator says.
        QString filePath = record.value(QStringLiteral("filePath")).toString();
        const bool named = filePath.startsWith(u'/') && !filePath.contains(QChar(0));
        if (!named) filePath.clear();
        found.push_back({info.completeBaseName(), filePath, record.value(QStringLiteral("displayName")).toString(), data,
                         std::isfinite(order) ? qint64(std::clamp(order, -9.0e18, 9.0e18)) : 0,
                         named ? DiskVersion::fromJson(record.value(QStringLiteral("diskVersion")).toObject())
                               : std::nullopt});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return found;
}

} // namespace lumetra
