#pragma once

// What the document controller needs of a document: reading and writing its bytes, an undo stack,
// and the bookkeeping of a desktop document (file, type, name, edited state). LumetraDocument
// implements the reading and writing; the rest is kept here for every document type.

#include "app/document/DocumentError.h"
#include "app/platform/DiskVersion.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>

namespace lumetra {

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // Replaces the content with what the bytes hold, or throws DocumentError (what() is the
    // user-facing reason) and changes nothing.
    // fileName is the file's name with its extension, empty when there is none.
    virtual void read(const QByteArray& contents, const QString& fileName, const QString& contentType) = 0;
    // The bytes of the document as a file of the content type; throws DocumentError.
    virtual QByteArray write(const QString& contentType) const = 0;
    // The same bytes, made later on any thread from the document as it is now: the call takes
    // what it needs at once (an immutable value, cheaply) and the writer encodes it when run,
    // handing the bytes to the sink piece by piece (a long project is never held whole), and
    // throwing what write() would. By default the bytes are made now.
    using Sink = std::function<void(std::string_view)>;
    using Writer = std::function<void(const Sink&)>;
    virtual Writer writer(const QString& contentType) const;
    // Called once when the document is closed for good.
    virtual void closed() {}

    QUndoStack* undoStack() { return &undoStack_; }

    // Absent for an untitled document.
    QString filePath() const { return filePath_; }
    // A new path forgets the disk version of the old one.
    void setFilePath(const QString& path);
    // The file as this document last read or wrote it; absent when it never did.
    const std::optional<DiskVersion>& diskVersion() const { return diskVersion_; }
    void setDiskVersion(std::optional<DiskVersion> version) { diskVersion_ = std::move(version); }
    QString fileType() const { return fileType_; }
    void setFileType(const QString& type) { fileType_ = type; }

    // The explicit name when one was set, else the file's name, else the untitled name.
    QString displayName() const;
    void setDisplayName(const QString& name);
    void setUntitledName(const QString& name);

    // Edited while the undo stack is away from its clean state or a change was counted by hand.
    bool isEdited() const;
    void updateChangeCount();
    void markSaved();
    // Grows with every change, saved or not: the autosave writes a document once per revision.
    quint64 revision() const { return revision_; }

signals:
    void editedChanged(bool edited);
    void displayNameChanged();
    void changed();

private:
    void noteChange();

    QUndoStack undoStack_;
    QString filePath_;
    std::optional<DiskVersion> diskVersion_;
    QString fileType_;
    QString displayName_;
    QString untitledName_;
    int extraChanges_ = 0;
    bool edited_ = false;
    quint64 revision_ = 0;
};

} // namespace lumetra
