/*
 * Records a file's size, modification time, time of observation and content hash, and later judges
 * from them whether the file on disk still matches. DiskVersion::of builds the record, toJson and
 * fromJson carry it through JSON, and compareWithDisk opens the path once and weighs the cheapest
 * evidence first: size, then time, then a hash of the content. A file it cannot open or read
 * counts as changed, unless it does not exist.
 */
#include "app/platform/DiskVersion.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {
namespace {

constexpr auto algorithm = QCryptographicHash::Blake2b_256;
constexpr qint64 second = 1'000'000'000;
// Longer than the coarsest clock of a file system in use (two seconds on FAT).
constexpr qint64 trustMarginNs = 3 * second;

qint64 modifiedTimeNs(const struct stat& status) { return qint64(status.st_mtim.tv_sec) * second + status.st_mtim.tv_nsec; }

qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * second + now.tv_nsec;
}

// Nanosecond counts pass 2^53: they are kept as decimal strings, not JSON numbers.
std::optional<qint64> integerIn(const QJsonObject& object, const char* key)
{
    bool ok = false;
    // A missing key or a plain JSON number becomes an empty string here, which does not parse, so
    // both give nothing.
    const qint64 value = object.value(QLatin1String(key)).toString().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

DiskVersion DiskVersion::of(const struct stat& status, const QByteArray& bytes)
{
    return {qint64(status.st_size), modifiedTimeNs(status), nowNs(), hashOf(bytes)};
}

QByteArray DiskVersion::hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, algorithm); }

QJsonObject DiskVersion::toJson() const
{
    return {{QStringLiteral("size"), QString::number(size)},
            {QStringLiteral("modified"), QString::number(modifiedNs)},
            {QStringLiteral("seen"), QString::number(seenNs)},
            {QStringLiteral("hash"), QString::fromLatin1(hash.toHex())}};
}

std::optional<DiskVersion> DiskVersion::fromJson(const QJsonObject& object)
{
    const auto size = integerIn(object, "size");
    const auto modified = integerIn(object, "modified");
    const auto seen = integerIn(object, "seen");
    const QByteArray hash = QByteArray::fromHex(object.value(QStringLiteral("hash")).toString().toLatin1());
    // fromHex skips characters that are not hex digits, so a damaged hash shows up as a wrong
    // length.
    if (!size || !modified || !seen || hash.size() != QCryptographicHash::hashLength(algorithm)) return std::nullopt;
    return DiskVersion{*size, *modified, *seen, hash};
}

DiskState compareWithDisk(const QString& path, const std::optional<DiskVersion>& known)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? DiskState::missing : DiskState::changed;
    QFile file;
    // On success the QFile owns the descriptor and closes it on every return below; until then it
    // must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return DiskState::changed;
    }
    struct stat status {};
    if (!known || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || qint64(status.st_size) != known->size)
        return DiskState::changed;
    // With a modification time of 10 s, a file seen at 14 s is trusted (10 + 3 < 14), while one
    // seen at 12 s goes on to the hash.
    if (modifiedTimeNs(status) == known->modifiedNs && known->modifiedNs + trustMarginNs < known->seenNs)
        return DiskState::unchanged;
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file)) return DiskState::changed;
    return hash.result() == known->hash ? DiskState::unchanged : DiskState::changed;
}

} // namespace lumetra
