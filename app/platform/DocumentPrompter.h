#pragma once

// The questions and panels of the document controller. The app shows dialogs; tests answer from
// a script.

#include <QString>
#include <QStringList>

namespace lumetra {

class Document;

class DocumentPrompter {
public:
    enum class SaveAnswer { save, dontSave, cancel };
    // What to do with a document whose file someone else wrote since the document read or wrote it.
    enum class ChangedAnswer {
        saveElsewhere, // keep this version under a new name; the file stays theirs
        overwrite,     // replace their version with this one
        revert,        // take their version and drop this one's changes
        cancel,
    };

    virtual ~DocumentPrompter() = default;
    // "Do you want to save the changes…?" before an edited document is closed.
    virtual SaveAnswer askSaveChanges(Document& document) = 0;
    virtual bool confirmRevert(Document& document) = 0;
    // Before a save would replace a file that someone else wrote since this document read or wrote it.
    // Revert is offered only when the document may be replaced now (never during its window's show).
    // A prompter that cannot ask leaves the file alone.
    virtual ChangedAnswer askChangedOnDisk(Document&, bool offerRevert)
    {
        (void)offerRevert;
        return ChangedAnswer::cancel;
    }
    // Empty when the panel is cancelled.
    virtual QStringList chooseFilesToOpen(const QString& directory) = 0;
    virtual QString chooseSavePath(Document& document, const QString& suggestedPath) = 0;
    // After a crash: true to reopen the recovered documents, false to discard them.
    virtual bool offerRecovery(const QStringList& names) = 0;
    virtual void showError(const QString& message, const QString& reason) = 0;
};

} // namespace lumetra
