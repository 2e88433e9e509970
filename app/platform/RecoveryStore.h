#pragma once

// Copies of edited documents kept while they are unsaved, so that a crash loses at most the last
// few seconds of work. One private folder per user; each copy is the document's bytes plus a small
// record of where it came from. A clean exit leaves the folder empty, so whatever is found at
// launch was left by a run that ended without closing its documents.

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
};

class RecoveryStore {
public:
    // $XDG_STATE_HOME/lumetra/recovery (~/.local/state/lumetra/recovery).
    static QString standardFolder();
    explicit RecoveryStore(QString folder);

    QString folder() const { return folder_; }
    // Writes atomically; false when the copy could not be written (the previous copy stays).
    bool save(const QString& id, const QByteArray& bytes, const QString& filePath, const QString& displayName,
              qint64 order);
    void remove(const QString& id);
    // Complete copies only, in the order their documents were opened.
    std::vector<RecoveredDocument> entries() const;

private:
    bool ensureFolder() const;
    QString folder_;
};

} // namespace lumetra
