#include "app/platform/DocumentController.h"

#include "app/document/ProjectFile.h"
#include "app/document/ScriptDocument.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/QtPreferences.h"
#include "app/document/SafeWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace lumetra {
namespace {

const QString recentKey = QStringLiteral("documents.recent");
constexpr int recentLimit = 10;

QString absolute(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString projectType() { return QString::fromLatin1(documentTypes::projectType); }

// "play 2.lumetra" beside "play.lumetra", or the first number after it that names no file: where
// this window's version goes when the file itself is someone else's now.
QString unusedPathBeside(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(info.completeBaseName() + u' ' + QString::number(n) + suffix);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
}

QString tr(const char* text) { return QCoreApplication::translate("lumetra::DocumentController", text); }

// Why the path leads to nothing that can be opened, in the operator's words; empty when it leads
// to something (a file, or a folder, which the caller refuses on its own terms).
QString whyNothingThere(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat target {};
    if (::stat(native.constData(), &target) == 0) return {};
    const int error = errno;
    struct stat link {};
    const bool isLink = ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    switch (error) {
    case ELOOP:
        //: Why a document could not be opened: following the link leads back to it
        return tr("The file is a link that leads back to itself, directly or through other links, and never to a "
                  "file.");
    case ENOENT:
        if (isLink)
            //: Why a document could not be opened; %1 is where the link points
            return tr("The file is a link to “%1”, which does not exist.").arg(QFile::symLinkTarget(path));
        //: Why a document could not be opened
        return tr("The file does not exist.");
    case ENOTDIR:
        //: Why a document could not be opened: a name on its path is a file, not a folder
        return tr("The file does not exist: a part of its path is a file, not a folder.");
    case EACCES:
        //: Why a document could not be opened: a folder on its path may not be entered
        return tr("You do not have permission to open a folder on its path.");
    default:
        return QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
}

// The rest of the file, or nothing when it holds more than `limit` bytes: a file that grew since
// its size was checked is cut off rather than read on without end.
std::optional<QByteArray> readAtMost(QFile& file, qint64 limit)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(file.size(), 0, limit)));
    while (true) {
        const QByteArray chunk = file.read(std::min<qint64>(qint64(1) << 20, limit + 1 - bytes.size()));
        if (chunk.isEmpty()) return bytes;
        bytes += chunk;
        if (bytes.size() > limit) return std::nullopt;
    }
}

} // namespace

// Marks a document's flow as waiting for the operator while it lasts.
class DocumentController::Asking {
public:
    Asking(std::set<Document*>& asking, Document* document) : asking_(asking), document_(document)
    {
        asking_.insert(document_);
    }
    ~Asking() { asking_.erase(document_); }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

private:
    std::set<Document*>& asking_;
    Document* document_;
};

struct DocumentController::Entry {
    std::unique_ptr<Document> document;
    QString recoveryId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qint64 order = 0;
    quint64 copiedRevision = 0;
    bool hasCopy = false;
};

DocumentController::DocumentController(DocumentPrompter& prompter, Options options, QObject* parent)
    : QObject(parent),
      prompter_(prompter),
      options_(std::move(options)),
      recovery_(options_.recoveryFolder.isEmpty() ? RecoveryStore::standardFolder() : options_.recoveryFolder)
{
    autosaveTimer_.setSingleShot(true);
    connect(&autosaveTimer_, &QTimer::timeout, this, &DocumentController::autosaveNow);
    copier_.setMaxThreadCount(1);
    connect(&copyingWatcher_, &QFutureWatcherBase::finished, this, [this] {
        // The word of an earlier round may come after a new one began: never wait for that here.
        if (copying_ && copying_->isFinished()) waitForCopies();
    });
}

DocumentController::~DocumentController()
{
    waitForCopies();
    // Whatever is still open was not closed by the operator: its copy stays for the next launch.
    for (auto& entry : entries_) {
        disconnect(entry->document.get(), nullptr, this, nullptr);
        entry->document->closed();
    }
    entries_.clear();
}

std::vector<Document*> DocumentController::documents() const
{
    std::vector<Document*> out;
    for (const auto& entry : entries_) out.push_back(entry->document.get());
    return out;
}

DocumentController::Entry* DocumentController::entryOf(Document* document)
{
    for (auto& entry : entries_) {
        if (entry->document.get() == document) return entry.get();
    }
    return nullptr;
}

Document* DocumentController::add(std::unique_ptr<Document> document)
{
    auto entry = std::make_unique<Entry>();
    entry->order = ++openCounter_ + QDateTime::currentMSecsSinceEpoch() * 1000;
    Document* raw = document.get();
    entry->document = std::move(document);
    entries_.push_back(std::move(entry));
    // The timer starts at the first change after a copy and is not restarted by the next ones, so
    // steady editing never puts the copy off by more than the delay.
    connect(raw, &Document::changed, this, [this] {
        if (options_.autosaveDelayMs >= 0 && !autosaveTimer_.isActive()) autosaveTimer_.start(options_.autosaveDelayMs);
    });
    emit documentOpened(raw);
    emit documentsChanged();
    return raw;
}

void DocumentController::remove(Document* document)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->document.get() == document; });
    if (it == entries_.end()) return;
    std::unique_ptr<Entry> entry = std::move(*it);
    entries_.erase(it);
    emit documentClosed(document);
    document->closed();
    waitForCopies(); // a copy under way would otherwise outlive the document
    recovery_.remove(entry->recoveryId);
    entry->document.release()->deleteLater();
    emit documentsChanged();
}

QString DocumentController::nextUntitledName()
{
    //: Name of a new document that has not been saved yet
    const QString base = tr("Untitled");
    auto used = [&](const QString& name) {
        return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
            return e->document->filePath().isEmpty() && e->document->displayName() == name;
        });
    };
    if (!used(base)) return base;
    for (int n = 2;; ++n) {
        if (QString name = base + u' ' + QString::number(n); !used(name)) return name;
    }
}

Document* DocumentController::newDocument()
{
    auto document = options_.factory();
    document->setFileType(projectType());
    document->setUntitledName(nextUntitledName());
    return add(std::move(document));
}

void DocumentController::openFiles(const QStringList& paths)
{
    for (const QString& path : paths) openFile(path);
}

bool DocumentController::readInto(Document& document, const QString& path, const QString& type,
                                  std::optional<DiskVersion>* version)
{
    const QFileInfo info(path);
    //: Opening or reverting a document failed; %1 is the file name
    const QString failure = tr("The document “%1” could not be opened.").arg(info.fileName());
    QString reason;
    if (const QString nothing = whyNothingThere(path); !nothing.isEmpty()) {
        reason = nothing;
    } else if (!info.isFile()) {
        //: Why a document could not be opened: a folder was chosen
        reason = tr("The file is not in the correct format.");
    } else if (!documentTypes::isReadable(type)) {
        //: Why a document could not be opened
        reason = tr("Lumetra cannot open files of this type.");
    } else {
        // A file is read whole (a script is copied whole before it is read): one larger than any
        // project or play is refused before anything of it is read.
        const bool project = documentTypes::isProjectType(type);
        const std::string native = QFile::encodeName(path).toStdString();
        try {
            if (project) requireProjectFileSize(native);
            else requireScriptFileSize(native);
        } catch (const std::exception& e) {
            prompter_.showError(failure, QString::fromUtf8(e.what()));
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            const std::optional<QByteArray> bytes =
                readAtMost(file, qint64(project ? maxProjectFileBytes : maxScriptFileBytes));
            if (file.error() != QFileDevice::NoError) {
                reason = file.errorString();
            } else if (!bytes) {
                reason = QString::fromUtf8(
                    documentError::fileTooLarge(native, project ? maxProjectFileMegabytes : maxScriptFileMegabytes).what());
            } else {
                try {
                    document.read(*bytes, info.fileName(), type);
                    struct stat status {};
                    // The status of the file read, not of whatever the name leads to by now.
                    if (version && ::fstat(file.handle(), &status) == 0) *version = DiskVersion::of(status, *bytes);
                    return true;
                } catch (const std::exception& e) {
                    reason = QString::fromUtf8(e.what());
                }
            }
        }
    }
    prompter_.showError(failure, reason);
    return false;
}

Document* DocumentController::openFile(const QString& given)
{
    const QString path = absolute(given);
    for (auto& entry : entries_) {
        if (!entry->document->filePath().isEmpty() && absolute(entry->document->filePath()) == path) {
            emit documentActivated(entry->document.get());
            return entry->document.get();
        }
    }
    const QString type = documentTypes::typeOfFile(path);
    auto document = options_.factory();
    std::optional<DiskVersion> version;
    if (!readInto(*document, path, type, &version)) {
        if (!QFileInfo::exists(path)) forgetRecent(path);
        return nullptr;
    }
    // Temporary files of saves and exports cut short by a crash go, rather than stay for ever.
    if (documentTypes::isProjectType(type))
        safeWrite::removeStaleTemporaries(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    document->setFilePath(path);
    document->setDiskVersion(std::move(version));
    document->setFileType(type);
    lastDirectory_ = QFileInfo(path).absolutePath();
    noteRecent(path);
    return add(std::move(document));
}

QString DocumentController::lastDirectory() const
{
    return lastDirectory_.isEmpty() ? QDir::homePath() : lastDirectory_;
}

void DocumentController::open() { openFiles(prompter_.chooseFilesToOpen(lastDirectory())); }

bool DocumentController::save(Document* document)
{
    if (!document || asking_.count(document)) return false;
    const Asking asking(asking_, document);
    return saveNow(document);
}

bool DocumentController::saveNow(Document* document)
{
    if (document->filePath().isEmpty() || !documentTypes::isProjectType(document->fileType())) return saveAsNow(document);
    return saveTo(document, document->filePath());
}

bool DocumentController::saveAs(Document* document)
{
    if (!document || asking_.count(document)) return false;
    const Asking asking(asking_, document);
    return saveAsNow(document);
}

bool DocumentController::saveAsNow(Document* document, const QString& suggestedPath)
{
    QString suggested = suggestedPath.isEmpty() ? document->filePath() : suggestedPath;
    if (suggested.isEmpty() || !documentTypes::isProjectType(document->fileType())) {
        suggested = QDir(lastDirectory()).filePath(document->displayName() + u'.' + QLatin1String(documentTypes::projectExtension));
    }
    QString path = prompter_.chooseSavePath(*document, suggested);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += u'.' + QLatin1String(documentTypes::projectExtension);
    return saveTo(document, path);
}

bool DocumentController::saveTo(Document* document, const QString& path)
{
    Entry* entry = entryOf(document);
    if (!entry) return false;
    // Another instance or another program may have written the file since: their work is not
    // replaced without the operator's word.
    if (!document->filePath().isEmpty() && absolute(path) == absolute(document->filePath())
        && compareWithDisk(path, document->diskVersion()) == DiskState::changed) {
        switch (prompter_.askChangedOnDisk(*document, mayReplace(*document))) {
        case DocumentPrompter::ChangedAnswer::cancel: return false;
        case DocumentPrompter::ChangedAnswer::overwrite: break;
        case DocumentPrompter::ChangedAnswer::revert: return revertNow(document);
        case DocumentPrompter::ChangedAnswer::saveElsewhere: return saveAsNow(document, unusedPathBeside(path));
        }
    }
    //: Saving failed; %1 is the document's name
    const QString failure = tr("The document “%1” could not be saved.").arg(document->displayName());
    QByteArray bytes;
    try {
        bytes = document->write(projectType());
    } catch (const std::exception& e) {
        prompter_.showError(failure, QString::fromUtf8(e.what()));
        return false;
    }
    // The old file is replaced only by the whole new one, on the disk: a failed save (a full disk
    // among others) leaves it as it was and the document edited.
    struct stat written {};
    try {
        safeWrite::replaceFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())),
                               std::nullopt, &written);
    } catch (const std::exception& e) {
        prompter_.showError(failure, QString::fromLocal8Bit(e.what()));
        return false;
    }
    const QString saved = absolute(path);
    document->setFileType(projectType());
    document->setDisplayName(QString());
    document->setFilePath(saved);
    document->setDiskVersion(DiskVersion::of(written, bytes));
    document->markSaved();
    waitForCopies(); // a copy under way must not come back after the saved file
    recovery_.remove(entry->recoveryId);
    entry->hasCopy = false;
    lastDirectory_ = QFileInfo(saved).absolutePath();
    noteRecent(saved);
    return true;
}

bool DocumentController::revert(Document* document)
{
    if (!document || document->filePath().isEmpty() || !documentTypes::isProjectType(document->fileType())) return false;
    if (asking_.count(document) || !mayReplace(*document)) return false;
    const Asking asking(asking_, document);
    if (!prompter_.confirmRevert(*document)) return false;
    return revertNow(document);
}

bool DocumentController::mayReplace(const Document& document) const
{
    return !options_.mayReplace || options_.mayReplace(document);
}

bool DocumentController::revertNow(Document* document)
{
    // Asked again here: the window may have entered its show while a question was open.
    if (!mayReplace(*document)) return false;
    std::optional<DiskVersion> version;
    if (!readInto(*document, document->filePath(), document->fileType(), &version)) return false;
    document->setDiskVersion(std::move(version));
    document->undoStack()->clear();
    document->markSaved();
    return true;
}

bool DocumentController::close(Document* document)
{
    if (!entryOf(document) || asking_.count(document)) return false;
    {
        const Asking asking(asking_, document);
        if (document->isEdited()) {
            switch (prompter_.askSaveChanges(*document)) {
            case DocumentPrompter::SaveAnswer::cancel: return false;
            case DocumentPrompter::SaveAnswer::save:
                if (!saveNow(document)) return false;
                break;
            case DocumentPrompter::SaveAnswer::dontSave: break;
            }
        }
    }
    remove(document);
    return true;
}

bool DocumentController::closeAll()
{
    for (Document* document : documents()) {
        if (!close(document)) return false;
    }
    return true;
}

QStringList DocumentController::recentFiles() const
{
    return options_.preferences ? options_.preferences->stringList(recentKey) : QStringList();
}

void DocumentController::noteRecent(const QString& path)
{
    if (!options_.preferences) return;
    QStringList list = recentFiles();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > recentLimit) list.removeLast();
    options_.preferences->setStringList(recentKey, list);
    emit recentFilesChanged();
}

void DocumentController::forgetRecent(const QString& path)
{
    if (!options_.preferences) return;
    QStringList list = recentFiles();
    if (list.removeAll(path) == 0) return;
    options_.preferences->setStringList(recentKey, list);
    emit recentFilesChanged();
}

void DocumentController::clearRecentFiles()
{
    if (!options_.preferences) return;
    options_.preferences->remove(recentKey);
    emit recentFilesChanged();
}

void DocumentController::adoptImportedScriptDocuments()
{
    for (Document* document : documents()) {
        const QString type = document->fileType();
        // A project (every new window's document) is told apart before asking the MIME database,
        // which loads on first use: a new window does not wait for it.
        if (type.isEmpty() || documentTypes::isProjectType(type) || !documentTypes::isReadable(type)) continue;
        const QString path = document->filePath();
        document->setFilePath(QString());
        document->setFileType(projectType());
        if (!path.isEmpty()) document->setDisplayName(QFileInfo(path).completeBaseName());
        document->updateChangeCount();
    }
}

void DocumentController::autosaveNow()
{
    autosaveTimer_.stop();
    waitForCopies();
    std::vector<Copy> copies;
    for (auto& entry : entries_) {
        Document& document = *entry->document;
        if (!document.isEdited()) {
            if (entry->hasCopy) recovery_.remove(entry->recoveryId);
            entry->hasCopy = false;
            continue;
        }
        if (entry->hasCopy && entry->copiedRevision == document.revision()) continue;
        try {
            // A script file is never the place to save a project again.
            const QString origin = documentTypes::isProjectType(document.fileType()) ? document.filePath() : QString();
            const std::optional<DiskVersion> version = origin.isEmpty() ? std::nullopt : document.diskVersion();
            copies.push_back({entry->recoveryId, document.writer(projectType()), origin, document.displayName(),
                              entry->order, document.revision(), version});
        } catch (const std::exception&) {
            // Nothing to keep for a document that cannot be written; the next change tries again.
        }
    }
    if (copies.empty()) return;
    copying_ = QtConcurrent::run(&copier_, [this, copies = std::move(copies)] { return writeCopies(recovery_, copies); });
    copyingWatcher_.setFuture(*copying_);
}

std::vector<DocumentController::Copied> DocumentController::writeCopies(RecoveryStore& store,
                                                                        const std::vector<Copy>& copies)
{
    std::vector<Copied> copied;
    for (const Copy& copy : copies) {
        try {
            if (store.save(copy.recoveryId, copy.writer, copy.origin, copy.displayName, copy.order,
                           copy.diskVersion))
                copied.push_back({copy.recoveryId, copy.revision});
        } catch (const std::exception&) {
            // As above: the next change tries again.
        }
    }
    return copied;
}

void DocumentController::waitForCopies()
{
    if (!copying_) return;
    QFuture<std::vector<Copied>> done = *std::exchange(copying_, std::nullopt);
    noteCopies(done.result());
}

void DocumentController::noteCopies(const std::vector<Copied>& copied)
{
    for (const Copied& copy : copied) {
        for (auto& entry : entries_) {
            if (entry->recoveryId != copy.recoveryId) continue;
            entry->hasCopy = true;
            entry->copiedRevision = copy.revision;
        }
    }
}

std::vector<Document*> DocumentController::offerRecovery()
{
    waitForCopies();
    std::vector<Document*> restored;
    const auto found = recovery_.entries();
    if (found.empty()) return restored;
    QStringList names;
    for (const auto& entry : found) names << entry.displayName;
    if (!prompter_.offerRecovery(names)) {
        for (const auto& entry : found) recovery_.remove(entry.id);
        return restored;
    }
    for (const auto& entry : found) {
        auto document = options_.factory();
        QFile file(entry.dataPath);
        QString reason;
        bool read = false;
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            // A copy is a project and held to the same limit: one beyond it is refused unread.
            const std::optional<QByteArray> bytes =
                file.size() > qint64(maxProjectFileBytes) ? std::nullopt : readAtMost(file, qint64(maxProjectFileBytes));
            if (file.error() != QFileDevice::NoError) {
                reason = file.errorString();
            } else if (!bytes) {
                const std::string data = QFile::encodeName(entry.dataPath).toStdString();
                reason = QString::fromUtf8(documentError::renamed(documentError::fileTooLarge(data, maxProjectFileMegabytes),
                                                                  data, entry.displayName.toStdString())
                                               .what());
            } else {
                try {
                    document->read(*bytes, entry.displayName, projectType());
                    read = true;
                } catch (const std::exception& e) {
                    reason = QString::fromUtf8(e.what());
                }
            }
        }
        if (!read) {
            // The copy may be all that is left of the work: it is kept where it is not offered again.
            file.close();
            if (const QString kept = recovery_.setAside(entry); !kept.isEmpty())
                //: After the reason a copy could not be restored; %1 is where it is kept
                reason += QStringLiteral("\n\n") + tr("The copy is kept as “%1”.").arg(QDir::toNativeSeparators(kept));
            //: A copy kept after a crash could not be read back; %1 is the document's name
            prompter_.showError(tr("The document “%1” could not be restored.").arg(entry.displayName), reason);
            continue;
        }
        document->setFileType(projectType());
        if (entry.filePath.isEmpty()) {
            document->setUntitledName(entry.displayName);
        } else {
            document->setFilePath(entry.filePath);
            document->setDiskVersion(entry.diskVersion);
        }
        document->updateChangeCount();
        // Ours from now on: a later launch must not offer it again while this one runs.
        recovery_.adopt(entry);
        Document* raw = add(std::move(document));
        // The copy on disk stays until the document is saved or closed.
        Entry* added = entryOf(raw);
        added->recoveryId = entry.id;
        added->order = entry.order;
        added->hasCopy = true;
        added->copiedRevision = raw->revision();
        restored.push_back(raw);
    }
    return restored;
}

} // namespace lumetra
