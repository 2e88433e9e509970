/*
 * Holds a project as one JSON object that read() replaces whole and setValue() changes key by key
 * through undo commands. Contents of another type become a temporary file named by pendingScript_,
 * next to a fresh project. That file is removed by the next successful read() or by closed().
 */
#include "app/platform/StandInProjectDocument.h"

#include "app/platform/DocumentTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace lumetra {
namespace {

nlohmann::json newProject() { return nlohmann::json{{"format", "lumetra/1"}}; }

// Refers to the document's own JSON object, which must outlive the command; read() assigns into
// that object, so the reference stays valid.
class SetValueCommand : public QUndoCommand {
public:
    SetValueCommand(const QString& name, nlohmann::json& project, std::string key, nlohmann::json value)
        : QUndoCommand(name), project_(project), key_(std::move(key)), after_(std::move(value))
    {
        // Left empty when the key is absent, so undo() erases the key; a key that held null gets
        // its null back.
        if (auto it = project_.find(key_); it != project_.end()) before_ = *it;
    }
    void redo() override { project_[key_] = after_; }
    void undo() override
    {
        if (before_) project_[key_] = *before_;
        else project_.erase(key_);
    }

private:
    nlohmann::json& project_;
    std::string key_;
    nlohmann::json after_;
    std::optional<nlohmann::json> before_;
};

} // namespace

StandInProjectDocument::StandInProjectDocument(QObject* parent) : Document(parent), project_(newProject()) {}

StandInProjectDocument::~StandInProjectDocument() = default;

void StandInProjectDocument::read(const QByteArray& contents, const QString& fileName, const QString& contentType)
{
    if (documentTypes::isProjectType(contentType)) {
        // With exceptions off, malformed text gives a discarded value, which is no object either,
        // so one test covers both broken JSON and a file such as [1].
        auto parsed = nlohmann::json::parse(contents.begin(), contents.end(), nullptr, false);
        if (!parsed.is_object())
            //: Reading a project file that holds no project
            throw DocumentError(tr("The file is not a Lumetra project.").toStdString());
        // The old copy and project are touched only after the check, so a rejected file leaves the
        // document as it was.
        removePendingCopy();
        project_ = std::move(parsed);
        pendingScript_.reset();
        return;
    }
    const QString name = fileName.isEmpty() ? QStringLiteral("Script") : fileName;
    // Takes the part after the last dot: "play.en.txt" gives "txt". The content type decides when
    // there is none, then "txt".
    QString extension = QFileInfo(name).suffix();
    if (extension.isEmpty()) extension = documentTypes::preferredExtension(contentType);
    if (extension.isEmpty()) extension = QStringLiteral("txt");
    const QString copy = QDir(QDir::tempPath())
        .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + extension);
    QFile file(copy);
    // The flush brings out write errors, such as a full disk, while the earlier project and copy
    // are still in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush())
        throw DocumentError(file.errorString().toStdString());
    file.close();
    removePendingCopy();
    project_ = newProject();
    pendingScript_ = PendingScript{copy, name};
}

QByteArray StandInProjectDocument::write(const QString& contentType) const
{
    if (!documentTypes::isProjectType(contentType))
        //: Saving in a file type the application cannot write
        throw DocumentError(tr("Lumetra can only save projects.").toStdString());
    return QByteArray::fromStdString(project_.dump(2) + "\n");
}

void StandInProjectDocument::closed() { removePendingCopy(); }

void StandInProjectDocument::setValue(const QString& undoName, const std::string& key, nlohmann::json value)
{
    // push() runs redo() at once, which stores the value.
    undoStack()->push(new SetValueCommand(undoName, project_, key, std::move(value)));
}

void StandInProjectDocument::removePendingCopy()
{
    // Leaves pendingScript_ set, so callers that go on using the document reset or replace it. A
    // file already gone is ignored.
    if (pendingScript_) QFile::remove(pendingScript_->path);
}

} // namespace lumetra
