#pragma once

// The window's hold on its document: the project as a value, every write one undo step, and the
// pending script of a document opened from a script file. One adapter per document type.

#include "app/document/Project.h"
#include "app/platform/Document.h"

#include <QString>

#include <memory>
#include <optional>

namespace lumetra {

class WindowDocument {
public:
    struct PendingScript {
        QString path; // the temporary copy
        QString name; // the opened file's name with its extension
        bool operator==(const PendingScript&) const = default;
    };

    virtual ~WindowDocument() = default;

    // The adapter for a document.
    static std::unique_ptr<WindowDocument> of(Document& document);

    virtual Document& document() = 0;
    // The project as it is now; the reference holds until the next change of the document.
    virtual const Project& project() = 0;
    // One undoable change named `undoName`.
    virtual void setProject(Project project, const QString& undoName) = 0;
    virtual std::optional<PendingScript> pendingScript() const = 0;
    // Forgets the pending script; the window deletes its copy.
    virtual void clearPendingScript() = 0;
};

} // namespace lumetra
