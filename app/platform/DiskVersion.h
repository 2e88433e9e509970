#pragma once

// What a document's file was on the disk when its window last read or wrote it, so that a save
// can tell whether someone else has written the file since: another instance of the application
// with its own copy of the project, or another program. A save never replaces such a file
// without asking.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

struct stat;

namespace lumetra {

struct DiskVersion {
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    qint64 seenNs = 0;     // when this window read or wrote it
    QByteArray hash;       // of the content
    bool operator==(const DiskVersion&) const = default;

    // The version of `bytes`, just read from or written to a file whose status is `status`.
    static DiskVersion of(const struct stat& status, const QByteArray& bytes);
    static QByteArray hashOf(const QByteArray& bytes);

    // For the record kept with a copy after a crash; absent when the object is not one.
    QJsonObject toJson() const;
    static std::optional<DiskVersion> fromJson(const QJsonObject& object);
};

enum class DiskState {
    unchanged, // the file is the one this window read or wrote, or holds the same bytes
    changed,   // someone else wrote it, or this window never knew it
    missing,   // there is no file any more: nothing of anyone's would be lost
};

// Compares the file at `path` with what this window knew of it. Equal size and time are taken
// on trust only when the time was already well past when the window looked (a write in the
// same tick of a coarse clock keeps the time); otherwise the content decides.
DiskState compareWithDisk(const QString& path, const std::optional<DiskVersion>& known);

} // namespace lumetra
