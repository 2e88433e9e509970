#pragma once

// The document architecture of the application: the open documents in the order they were
// opened, New, Open, Open Recent, Save, Save As, Revert and Close, the "save changes?" question,
// atomic saves, and copies of edited documents, taken a few seconds after each first unsaved change, that are offered back after a crash.
// Windows follow the controller's signals; dialogs go through a DocumentPrompter.

#include "app/platform/Document.h"
#include "app/platform/DocumentPrompter.h"
#include "app/platform/RecoveryStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumetra {

class QtPreferences;

class DocumentController : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Document>()>;

    struct Options {
        Factory factory;                 // a new, empty document
        QString recoveryFolder;          // RecoveryStore::standardFolder() when empty
        QtPreferences* preferences = nullptr; // keeps the recent documents; none when absent
        int autosaveDelayMs = 5000;      // at most this long after the first unsaved change, a copy is kept
        // Whether the document's content may be replaced by its file now (Revert, or the answer
        // Revert to a file changed elsewhere); no while its window runs a show. Always when absent.
        std::function<bool(const Document&)> mayReplace;
    };

    DocumentController(DocumentPrompter& prompter, Options options, QObject* parent = nullptr);
    ~DocumentController() override;

    // Open order.
    std::vector<Document*> documents() const;

    Document* newDocument();
    // Opens each file, or brings forward the document already showing it; failures are reported.
    void openFiles(const QStringList& paths);
    Document* openFile(const QString& path);
    void open();                         // asks for files
    // Save, Save As, Revert and Close refuse (false) a document whose question or panel is open:
    // questions are window-modal, so another window can ask for the same document meanwhile.
    // A save into the document's own file first makes sure nobody else wrote that file since the
    // document read or wrote it; if somebody did, the operator chooses what happens to each
    // version. True when the document and its file agree afterwards.
    bool save(Document* document);       // Save As when the document has no project file yet
    bool saveAs(Document* document);
    bool saveTo(Document* document, const QString& path);
    // Refused while the document may not be replaced (Options::mayReplace).
    bool revert(Document* document);
    // Asks to save an edited document first; false when the operator cancels or the save fails.
    bool close(Document* document);
    // Closes every document, in open order; false (and the rest stay open) on the first refusal.
    bool closeAll();

    QStringList recentFiles() const;
    void clearRecentFiles();

    // Every open document read from a script file becomes an untitled, edited project named after
    // the file, so that saving asks where to put the project and never overwrites the script.
    void adoptImportedScriptDocuments();

    // Copies of edited documents (normally on the autosave timer). The documents' values are
    // taken here; encoding and writing them run on a worker thread, so that a long play's copy
    // costs the operator nothing. A round still under way is finished first.
    void autosaveNow();
    // Waits until the copies under way are on the disk, and notes them.
    void waitForCopies();
    // At launch: offers the copies a previous run left behind; returns the documents restored.
    std::vector<Document*> offerRecovery();
    RecoveryStore& recovery() { return recovery_; }

signals:
    void documentOpened(lumetra::Document* document);
    // The document should be shown (already open when asked for again).
    void documentActivated(lumetra::Document* document);
    // Emitted before the document is deleted.
    void documentClosed(lumetra::Document* document);
    void documentsChanged();
    void recentFilesChanged();

private:
    struct Entry;
    class Asking;
    Entry* entryOf(Document* document);
    bool saveNow(Document* document);
    bool saveAsNow(Document* document, const QString& suggestedPath = {});
    bool revertNow(Document* document);
    bool mayReplace(const Document& document) const;
    Document* add(std::unique_ptr<Document> document);
    void remove(Document* document);
    QString nextUntitledName();
    void noteRecent(const QString& path);
    void forgetRecent(const QString& path);
    // `version`, when given, receives the file's version as read.
    bool readInto(Document& document, const QString& path, const QString& type,
                  std::optional<DiskVersion>* version = nullptr);
    QString lastDirectory() const;
    // A copy to write: what the document's entry says of it, and its bytes still to be made.
    struct Copy {
        QString recoveryId;
        Document::Writer writer;
        QString origin;
        QString displayName;
        qint64 order = 0;
        quint64 revision = 0;
        std::optional<DiskVersion> diskVersion; // the file as the document knew it
    };
    struct Copied {
        QString recoveryId;
        quint64 revision = 0;
    };
    static std::vector<Copied> writeCopies(RecoveryStore& store, const std::vector<Copy>& copies);
    void noteCopies(const std::vector<Copied>& copied);

    DocumentPrompter& prompter_;
    Options options_;
    RecoveryStore recovery_;
    std::vector<std::unique_ptr<Entry>> entries_;
    QTimer autosaveTimer_;
    // One worker writes the copies, in order; the store is touched here only while it is idle.
    QThreadPool copier_;
    std::optional<QFuture<std::vector<Copied>>> copying_; // the round under way
    QFutureWatcher<std::vector<Copied>> copyingWatcher_;
    qint64 openCounter_ = 0;
    QString lastDirectory_;
    std::set<Document*> asking_; // documents whose flow waits for the operator
};

} // namespace lumetra
