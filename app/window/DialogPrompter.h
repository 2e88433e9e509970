#pragma once

// The document controller's questions as dialogs. A question about a document belongs to its
// window: window-modal over it, so the application's other windows go on working meanwhile. The
// rest go over the active window.

#include "app/platform/DocumentPrompter.h"

#include <functional>

class QWidget;

namespace lumetra {

class DialogPrompter : public DocumentPrompter {
public:
    // The window showing a document; none while it has none.
    using WindowOf = std::function<QWidget*(Document*)>;

    explicit DialogPrompter(WindowOf windowOf = {}) : windowOf_(std::move(windowOf)) {}

    SaveAnswer askSaveChanges(Document& document) override;
    bool confirmRevert(Document& document) override;
    ChangedAnswer askChangedOnDisk(Document& document, bool offerRevert) override;
    QStringList chooseFilesToOpen(const QString& directory) override;
    QString chooseSavePath(Document& document, const QString& suggestedPath) override;
    bool offerRecovery(const QStringList& names) override;
    void showError(const QString& message, const QString& reason) override;

private:
    // The window a question about the document goes over.
    QWidget* ownerOf(Document& document) const;

    WindowOf windowOf_;
};

} // namespace lumetra
