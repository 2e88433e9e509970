#include "app/project/LumetraDocument.h"

#include "app/document/Migration.h"

#include "app/document/ProjectFile.h"
#include "app/platform/DocumentTypes.h"

#include <QUndoCommand>

#include <utility>

namespace lumetra {

class LumetraDocument::SetProject : public QUndoCommand {
public:
    SetProject(LumetraDocument& document, Project after, const QString& name, QString mergeKey = {})
        : QUndoCommand(name),
          document_(document),
          mergeKey_(std::move(mergeKey)),
          change_(ProjectChange::between(document.project_, std::make_shared<const Project>(std::move(after))))
    {
    }
    void redo() override { document_.replaceProject(change_); }
    void undo() override { document_.replaceProject(change_.reversed()); }
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const SetProject*>(other);
        if (!next || next->mergeKey_ != mergeKey_) return false;
        change_ = ProjectChange::between(change_.before, next->change_.after);
        setObsolete(*change_.after == *change_.before);
        return true;
    }

private:
    LumetraDocument& document_;
    QString mergeKey_;
    // Its two projects are shared with the neighbouring steps: a step keeps one project of its own.
    ProjectChange change_;
};

LumetraDocument::LumetraDocument(QObject* parent) : LumetraDocument(pendingScripts::standardFolder(), parent) {}

LumetraDocument::LumetraDocument(std::filesystem::path pendingFolder, QObject* parent)
    : Document(parent), pendingFolder_(std::move(pendingFolder)), project_(std::make_shared<const Project>())
{
}

LumetraDocument::~LumetraDocument() = default;

QString LumetraDocument::projectContentType() { return QString::fromLatin1(documentTypes::projectType); }

QStringList LumetraDocument::readableContentTypes() { return documentTypes::readableTypes(); }

QStringList LumetraDocument::writableContentTypes() { return {projectContentType()}; }

void LumetraDocument::read(const QByteArray& contents, const QString& fileName, const QString& contentType)
{
    if (documentTypes::isProjectType(contentType)) {
        // A project file is a JSON object; bytes that do not even start like one (a picture
        // renamed, an empty file) are no broken project, and the parser's words would mislead.
        const std::string_view bytes(contents.constData(), size_t(contents.size()));
        const size_t start = bytes.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos || bytes[start] != '{')
            //: Opening a file that is not a project at all
            throw DocumentError(tr("The file is not a Lumetra project.").toStdString());
        Project project;
        try {
            project = decodeProject(bytes);
        } catch (const DecodingError& error) {
            //: Opening a project file that does not read; %1 is what was wrong and where
            throw DocumentError(tr("The file is not a Lumetra project (%1).").arg(QString::fromUtf8(error.what())).toStdString());
        } catch (const TooManyTitles& error) {
            //: Opening a project file of too many titles; %1 is the file's name, %2 the limit
            throw DocumentError(tr("The file “%1” couldn’t be opened because it holds more than %2 titles, far more "
                                   "than any play.")
                                    .arg(fileName)
                                    .arg(error.limit)
                                    .toStdString());
        }
        // Codes an older version wrote in their long form are read in the short one: a repair that
        // needs no undo step and does not mark the project edited.
        normalizeLanguageCodes(project);
        removePendingCopy();
        pendingScript_.reset();
        replaceProject(ProjectChange::whole(project_, std::make_shared<const Project>(std::move(project))));
        return;
    }
    PendingScript pending = pendingScripts::write(std::string_view(contents.constData(), size_t(contents.size())),
                                                  fileName.toStdU16String(),
                                                  documentTypes::preferredExtension(contentType).toStdU16String(),
                                                  pendingFolder_);
    removePendingCopy();
    pendingScript_ = std::move(pending);
    replaceProject(ProjectChange::whole(project_, std::make_shared<const Project>()));
}

namespace {

void encodeInPieces(const Project& project, const Document::Sink& sink)
{
    try {
        encodeProject(project, sink);
    } catch (const EncodingError& error) {
        throw DocumentError(error.what());
    }
}

} // namespace

QByteArray LumetraDocument::write(const QString& contentType) const
{
    // A file that would not open again is not written: the save says why and the old file stays.
    // The recovery copy (writer()) is kept past the limits: such work is better kept than lost, and
    // a copy that does not read back is set aside with the reason.
    if (project_->titles.size() > maxProjectTitles)
        //: Saving a project of too many titles; %1 is the limit
        throw DocumentError(tr("The project holds more than %1 titles, more than Lumetra opens, so it was not saved. "
                               "Delete titles to save it.")
                                .arg(maxProjectTitles)
                                .toStdString());
    const Writer write = writer(contentType);
    // Made straight into the bytes that are returned: a long play's file is not held twice.
    QByteArray bytes;
    bytes.reserve(qsizetype(estimatedProjectFileSize(*project_)));
    write([&bytes](std::string_view piece) { bytes.append(piece.data(), qsizetype(piece.size())); });
    if (quint64(bytes.size()) > maxProjectFileBytes)
        //: Saving a project whose file would be too large; %1 is the limit in megabytes
        throw DocumentError(tr("The project would take more than %1 MB, more than Lumetra opens, so it was not saved. "
                               "Remove a language or a script from the project to save it.")
                                .arg(maxProjectFileMegabytes)
                                .toStdString());
    return bytes;
}

Document::Writer LumetraDocument::writer(const QString& contentType) const
{
    if (!documentTypes::isProjectType(contentType))
        //: Saving in a file type the application cannot write
        throw DocumentError(tr("Lumetra can only save projects.").toStdString());
    return [project = project_](const Sink& sink) { encodeInPieces(*project, sink); };
}

void LumetraDocument::closed() { removePendingCopy(); }

void LumetraDocument::setProject(Project project, const QString& undoName)
{
    if (project == *project_) return;
    undoStack()->push(new SetProject(*this, std::move(project), undoName));
}

void LumetraDocument::setProject(Project project, const QString& undoName, const QString& mergeKey)
{
    if (project == *project_) return;
    undoStack()->push(new SetProject(*this, std::move(project), undoName, mergeKey));
}

void LumetraDocument::clearPendingScript()
{
    removePendingCopy();
    pendingScript_.reset();
}

void LumetraDocument::replaceProject(const ProjectChange& change)
{
    project_ = change.after;
    emit projectChanged(change);
}

void LumetraDocument::removePendingCopy()
{
    if (!pendingScript_) return;
    std::error_code ignored;
    std::filesystem::remove(pendingScript_->url, ignored);
}

} // namespace lumetra
