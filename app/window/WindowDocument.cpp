/*
 * Gives a window one way to read and replace its document's project, whichever kind of document it
 * has. The factory picks an adapter by the document's runtime type: one converts to and from JSON
 * held by the document, the other keeps the value itself and changes it through undo commands.
 * Both hold the document by reference, so it must outlive the adapter.
 */
#include "app/window/WindowDocument.h"

#include "app/document/ProjectFile.h"
#include "app/platform/StandInProjectDocument.h"

#include <nlohmann/json.hpp>

namespace lumetra {
namespace {

// The shell's project document keeps the project as its JSON object: the value is decoded once
// per revision of the document. A new document holds no full project yet and reads as Project().
class StandInWindowDocument : public WindowDocument {
public:
    explicit StandInWindowDocument(StandInProjectDocument& document) : document_(document) {}

    Document& document() override { return document_; }

    const Project& project() override
    {
        // The empty check covers the first read, when the document's revision may equal the
        // initial 0. After that, a value cached at revision 4 is decoded again once the document
        // reports 5.
        if (!cached_ || revision_ != document_.revision()) {
            Project project;
            try {
                project = document_.project().get<Project>();
            } catch (const std::exception&) {
                // The fallback is cached with its revision too, so JSON that fails to decode is
                // not tried again until the revision changes.
                project = Project();
            }
            cached_ = std::move(project);
            revision_ = document_.revision();
        }
        return *cached_;
    }

    void setProject(Project project, const QString& undoName) override
    {
        nlohmann::json value = project;
        document_.replaceProject(undoName, std::move(value));
        cached_ = std::move(project);
        // Read after the replacement, so the next project() returns this value without decoding
        // it.
        revision_ = document_.revision();
    }

    std::optional<PendingScript> pendingScript() const override
    {
        if (const auto& pending = document_.pendingScript()) return PendingScript{pending->path, pending->name};
        return std::nullopt;
    }

    void clearPendingScript() override { document_.clearPendingScript(); }

private:
    StandInProjectDocument& document_;
    std::optional<Project> cached_;
    quint64 revision_ = 0;
};

// Any other document: the project lives here, and each write is a snapshot on the document's stack.
class MemoryWindowDocument : public WindowDocument {
public:
    explicit MemoryWindowDocument(Document& document) : document_(document) {}

    Document& document() override { return document_; }
    const Project& project() override { return *project_; }

    void setProject(Project project, const QString& undoName) override
    {
        // QUndoStack::push takes ownership of the command and calls redo() at once, which is what
        // stores the new project.
        document_.undoStack()->push(new Snapshot(undoName, project_, std::move(project)));
    }

    std::optional<PendingScript> pendingScript() const override { return std::nullopt; }
    void clearPendingScript() override {}

private:
    class Snapshot : public QUndoCommand {
    public:
        Snapshot(const QString& name, std::shared_ptr<Project> target, Project after)
            : QUndoCommand(name), target_(std::move(target)), before_(*target_), after_(std::move(after))
        {
        }
        void redo() override { *target_ = after_; }
        void undo() override { *target_ = before_; }

    private:
        // Must stay declared before before_, whose initializer reads through it. Sharing ownership
        // keeps the project alive for commands still on the stack after the adapter is gone.
        std::shared_ptr<Project> target_;
        Project before_;
        Project after_;
    };

    Document& document_;
    std::shared_ptr<Project> project_ = std::make_shared<Project>();
};

} // namespace

std::unique_ptr<WindowDocument> WindowDocument::of(Document& document)
{
    if (auto* standIn = qobject_cast<StandInProjectDocument*>(&document))
        return std::make_unique<StandInWindowDocument>(*standIn);
    return std::make_unique<MemoryWindowDocument>(document);
}

} // namespace lumetra
