#pragma once

// Answers the document controller's questions from a script and records what was asked.

#include "app/platform/Document.h"
#include "app/platform/DocumentPrompter.h"

#include <deque>
#include <functional>

namespace lumetra::testing {

class ScriptedPrompter : public DocumentPrompter {
public:
    std::deque<SaveAnswer> saveAnswers;
    std::deque<QString> savePaths;
    QStringList filesToOpen;
    bool restore = true;
    bool revert = true;
    std::deque<ChangedAnswer> changedAnswers; // cancel once they run out

    QStringList asked;       // names of the documents the save question was asked about
    QStringList errors;      // "message | reason"
    QStringList offered;     // names offered for recovery
    QStringList changedAsked; // names of the documents whose file was changed elsewhere
    QList<bool> revertOffered; // whether each of those questions offered Revert
    QStringList suggested;    // paths the Save panel offered
    // What the operator does in other windows while the save question is open.
    std::function<void(Document&)> whileAsking;

    SaveAnswer askSaveChanges(Document& document) override
    {
        asked << document.displayName();
        if (whileAsking) whileAsking(document);
        if (saveAnswers.empty()) return SaveAnswer::cancel;
        SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool confirmRevert(Document&) override { return revert; }
    ChangedAnswer askChangedOnDisk(Document& document, bool offerRevert) override
    {
        changedAsked << document.displayName();
        revertOffered << offerRevert;
        if (changedAnswers.empty()) return ChangedAnswer::cancel;
        const ChangedAnswer answer = changedAnswers.front();
        changedAnswers.pop_front();
        return answer;
    }
    QStringList chooseFilesToOpen(const QString&) override { return filesToOpen; }
    QString chooseSavePath(Document&, const QString& suggestedPath) override
    {
        suggested << suggestedPath;
        if (savePaths.empty()) return {};
        QString path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    bool offerRecovery(const QStringList& names) override
    {
        offered = names;
        return restore;
    }
    void showError(const QString& message, const QString& reason) override { errors << message + " | " + reason; }
};

} // namespace lumetra::testing
