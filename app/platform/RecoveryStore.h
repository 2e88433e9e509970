#pragma once

// Copies of edited documents kept while they are unsaved, so that a crash loses at most the last
// few seconds of work. One private folder per user; each copy is the document's bytes plus a small
// record of where it came from and which running instance owns it. Each instance holds a lock on
// a file of its own there for as long as it runs, so a copy whose owner's lock is free was left
// by a run that ended without closing its documents; the copies of a running instance, however
// busy or stopped it is, are never offered to another.

#include "app/document/SafeWrite.h"
#include "app/platform/DiskVersion.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lumetra {

struct RecoveredDocument {
    QString id;
    QString filePath;    // empty for an untitled document
    QString displayName;
    QString dataPath;    // the saved bytes
    qint64 order = 0;    // when the document was opened: restored documents keep their order
    // The file as the document had last read or written it: a save of the restored document
    // must not replace what someone else wrote there since.
    std::optional<DiskVersion> diskVersion;
};

class RecoveryStore {
public:
    // $XDG_STATE_HOME/lumetra/recovery (~/.local/state/lumetra/recovery).
    static QString standardFolder();
    explicit RecoveryStore(QString folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    QString folder() const { return folder_; }
    // Replaces the copy only with a whole one on the disk; false when it could not be written
    // (the previous copy stays as it was).
    bool save(const QString& id, const QByteArray& bytes, const QString& filePath, const QString& displayName,
              qint64 order, const std::optional<DiskVersion>& diskVersion = std::nullopt);
    // The same, the bytes made while they are written: a long project is never held whole. A
    // producer that throws leaves the previous copy as it was.
    bool save(const QString& id, const safeWrite::Producer& bytes, const QString& filePath, const QString& displayName,
              qint64 order, const std::optional<DiskVersion>& diskVersion = std::nullopt);
    void remove(const QString& id);
    // The copies of this instance and those whose owner has ended, in the order their documents
    // were opened; never those of another running instance.
    std::vector<RecoveredDocument> entries() const;
    // Takes over a copy listed by entries(), so that no other launch offers it too.
    bool adopt(const RecoveredDocument& copy);
    // Moves a copy that could not be read back out of the way, into the folder "unreadable"
    // beside the copies, where it is neither offered again nor lost. Returns the path of its
    // bytes there; empty when they could not be moved, and then they stay where they were.
    QString setAside(const RecoveredDocument& copy);

private:
    bool ensureFolder();
    bool writeRecord(const QString& id, const QString& filePath, const QString& displayName, qint64 order,
                     const std::optional<DiskVersion>& diskVersion);
    // Whether another instance that still runs wrote a record.
    bool ownedElsewhere(const QString& owner) const;
    QString folder_;
    QString owner_;
    int lock_ = -1;
};

} // namespace lumetra
