#pragma once

// The document controller's questions as dialogs over the active window.

#include "app/platform/DocumentPrompter.h"

namespace lumetra {

class DialogPrompter : public DocumentPrompter {
public:
    SaveAnswer askSaveChanges(Document& document) override;
    bool confirmRevert(Document& document) override;
    QStringList chooseFilesToOpen(const QString& directory) override;
    QString chooseSavePath(Document& document, const QString& suggestedPath) override;
    bool offerRecovery(const QStringList& names) override;
    void showError(const QString& message, const QString& reason) override;
};

} // namespace lumetra
