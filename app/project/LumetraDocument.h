#pragma once

// The document of a window: one Project, read from and written to the project file, or a new
// project holding a script file opened directly as a pending script (never saved). Every change
// of the project is one named step on the document's undo stack; the document is edited while
// the stack is away from its clean state or a change was counted by hand (a script adopted as an
// untitled project stays edited after its history is cleared).

#include "app/document/PendingScript.h"
#include "app/document/ProjectChange.h"
#include "app/document/Project.h"
#include "app/platform/Document.h"

#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

namespace lumetra {

class LumetraDocument : public Document {
    Q_OBJECT
public:
    explicit LumetraDocument(QObject* parent = nullptr);
    // Pending scripts are copied into `pendingFolder` (tests use their own).
    explicit LumetraDocument(std::filesystem::path pendingFolder, QObject* parent = nullptr);
    ~LumetraDocument() override;

    // The project type, then the script types, asked anew at every call.
    static QString projectContentType();
    static QStringList readableContentTypes();
    static QStringList writableContentTypes();

    // A project file becomes the project; any other readable file a pending script under a new
    // project. Throws (DocumentError, or the project file's decoding error as a DocumentError)
    // and then changes nothing.
    void read(const QByteArray& contents, const QString& fileName, const QString& contentType) override;
    // The project file; the pending script is never written. Throws for any type but the project's.
    QByteArray write(const QString& contentType) const override;
    // Holds the project's value and encodes it when run, on whatever thread runs it.
    Writer writer(const QString& contentType) const override;
    // The window closes for good: a pending copy that was never imported goes with it.
    void closed() override;

    const Project& project() const { return *project_; }
    // The project's immutable value as it is now: a copy of the pointer, readable on any thread
    // for as long as it is held, whatever the document does meanwhile.
    std::shared_ptr<const Project> snapshot() const { return project_; }
    // One undo step named `undoName`; a project equal to the current one is no change.
    void setProject(Project project, const QString& undoName);
    // The same, merged into the last step when that step carries the same non-empty `mergeKey` and
    // nothing was saved in between: one continuous edit (typing a name, dragging a slider) is one
    // step. A merged step that ends where it began goes away.
    void setProject(Project project, const QString& undoName, const QString& mergeKey);

    const std::optional<PendingScript>& pendingScript() const { return pendingScript_; }
    // After the import: deletes the copy and forgets it.
    void clearPendingScript();

signals:
    // The project changed (by an edit, undo, redo or a read) to `change.after`, the current one.
    // An edit's undo step works out once what changed; a read changes every part.
    void projectChanged(const lumetra::ProjectChange& change);

private:
    class SetProject;
    void replaceProject(const ProjectChange& change);
    void removePendingCopy();

    std::filesystem::path pendingFolder_;
    std::shared_ptr<const Project> project_;
    std::optional<PendingScript> pendingScript_;
};

} // namespace lumetra
