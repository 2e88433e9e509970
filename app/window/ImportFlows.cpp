/*
 * Brings scripts and titles files into the project and writes titles files out. A script import
 * has two halves: a background job reads the file into an outcome, and a callback then applies
 * that outcome to a fresh copy of the project and stores it. The busy flag shared through the
 * script reading object and the window's working state keep a second import from starting in
 * between. The titles exchange has no job and runs within the call. Errors end up in the window
 * state as text, and a failed read or exchange leaves the project untouched.
 */
#include "app/window/ImportFlows.h"

#include "app/window/StateWrites.h"
#include "app/exchange/ExportChoice.h"
#include "app/exchange/TitlesExchange.h"
#include "app/output/OutputManager.h"
#include "app/project/LumetraDocument.h"
#include "app/window/FlowHost.h"
#include "engine/Alignment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUndoStack>

namespace lumetra {
namespace {

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::filesystem::path filePath(const QString& path) { return std::filesystem::path(path.toStdString()); }

QString noDialogueText()
{
    //: Import report when no speech was found
    return ImportFlows::tr("No dialogue found. Speaker names must be in capitals on their own line, or written as "
                           "“Name: speech”.");
}

} // namespace

QString analysingText(const QString& name)
{
    //: Busy text while a script is read; %1 is the file name without its extension
    return QCoreApplication::translate("lumetra::ImportFlows", "Analysing %1…").arg(QFileInfo(name).completeBaseName());
}

ImportFlows::ImportFlows(FlowHost& window, ScriptReading& reading, OutputManager& output, QObject* parent)
    : QObject(parent), window_(window), reading_(reading), output_(output)
{
}

void ImportFlows::close() { scriptImport_.cancel(); }

void ImportFlows::importScript()
{
    // The hook is tested as well because calling an empty std::function throws.
    if (!window_.canChangeProject() || reading_.busy || window_.isClosed() || !window_.hooks().chooseScriptFile)
        return;
    const std::optional<QString> path = window_.hooks().chooseScriptFile();
    if (!path || path->isEmpty()) return;
    importScriptFile(*path, QFileInfo(*path).fileName());
}

void ImportFlows::importScriptFile(const QString& path, const QString& name, Action then)
{
    // One job at a time: its result would overwrite what another one stores.
    if (window_.isClosed() || window_.state().working || reading_.busy) {
        // A refused import still runs the follow-up, at once and before this call returns; only a
        // closed window drops it.
        if (then && !window_.isClosed()) then();
        return;
    }
    // Set before the state changes, so a handler run by that change cannot start a second import.
    reading_.busy = true;
    window_.setState(write::working(analysingText(name)));
    // Taken here and copied into the job, which then works on its own values and never touches the
    // window.
    const MeasureContext measure = window_.measureContext();
    scriptImport_.start([file = filePath(path), name = name.toStdU16String(), measure] {
        ImportOutcome outcome;
        try {
            outcome.script = readImportedScript(file, name, measure);
        } catch (const std::exception& error) {
            // The exception ends here as text inside the outcome, so a failed read reaches the
            // same callback as a good one.
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }, [self = QPointer<ImportFlows>(this), name, then](ImportOutcome outcome) {
        self->reading_.busy = false;
        self->finishImport(std::move(outcome), name);
        // Storing the result runs handlers of the window, so the flow and the window are checked
        // again before the follow-up.
        if (then && self && !self->window_.isClosed()) then();
    });
}

void ImportFlows::finishImport(ImportOutcome outcome, const QString& name)
{
    const auto fail = [this](const QString& error) {
        window_.setState(write::failedWork(error, FailedJob::importScript));
    };
    if (outcome.error) return fail(*outcome.error);
    // Read after the job: what changed meanwhile is kept.
    Project p = window_.project();
    // The text and the count are taken out first, because the script is moved away when it is
    // applied.
    const PackedText base = outcome.script.text; // the project's script and the structure's base, one text
    const int64_t toCheck = outcome.script.toCheck;
    try {
        applyImportedScript(p, std::move(outcome.script), name.toStdU16String(), output_.currentGeometry(),
                            window_.measureContext());
    } catch (const AlignmentTooLarge& error) {
        // An added language's script cannot be paired with the new script: the project stays as it was.
        return fail(QString::fromUtf8(error.what()));
    }
    // Asked before the project is moved into the document.
    const bool noTitles = p.titles.empty();
    window_.setState(write::structureBase(base));
    //: Undo name
    window_.document().setProject(std::move(p), tr("Import Script"));
    // A script that gave no titles is reported as a failure although the project has been stored
    // by now and can be undone. Where there are titles to check, say 3, that report and the end of
    // the work go into one state change.
    if (toCheck > 0) window_.setState(write::both(write::toCheckAfterImport(toCheck), write::workDone()));
    else if (noTitles) window_.setState(write::failedWork(noDialogueText(), FailedJob::importScript));
    else window_.setState(write::workDone());
}

void ImportFlows::importPendingScript()
{
    const auto& pending = window_.document().pendingScript();
    if (!pending || window_.isClosed()) return;
    QPointer<ImportFlows> self(this);
    // The path and name are converted to strings of their own, so clearing the pending script
    // later does not affect the import. The follow-up also runs when the import failed, and the
    // pending script is cleared then too.
    importScriptFile(QString::fromStdString(pending->url.string()), qstring(pending->name), [self] {
        if (!self || self->window_.isClosed()) return;
        // Deletes the copy (a failure is ignored) and forgets it.
        self->window_.document().clearPendingScript();
        // The import and the clearing are not undoable: the window opens with no history.
        self->window_.document().undoStack()->clear();
        self->window_.redraw();
    });
}

void ImportFlows::exportTitles()
{
    if (window_.isClosed() || !window_.hooks().chooseExportFile) return;
    // An inline edit has to be in the project before the copy below is taken, or the file would
    // lack it.
    window_.endEditing();
    ExportChoice choice;
    choice.setLanguage(window_.state().editLanguage);
    // The file gets the titles as they were before the panel opened; what changes meanwhile is not
    // exported.
    const Project copy = window_.project();
    const std::optional<QString> path = window_.hooks().chooseExportFile(choice, suggestedExportName(copy),
                                                                         exportLanguages(copy), copy.titlesLanguage);
    if (!path || path->isEmpty()) return;
    try {
        // Qualified, because the member function of the same name hides the free one.
        lumetra::exportTitles(copy, choice.format(), choice.language(), filePath(*path));
    } catch (const std::exception& error) {
        window_.setState(write::failure(QString::fromUtf8(error.what()), FailedJob::exportTitles));
    }
}

void ImportFlows::importTitles()
{
    if (window_.isClosed() || !window_.canChangeProject() || !window_.hooks().chooseTitlesFile) return;
    window_.endEditing();
    const std::optional<QString> path = window_.hooks().chooseTitlesFile();
    if (!path || path->isEmpty()) return;
    importTitlesFile(*path);
}

void ImportFlows::importTitlesFile(const QString& path)
{
    if (window_.isClosed()) return;
    std::optional<TitlesImportOutcome> outcome;
    try {
        outcome = lumetra::importTitles(window_.project(), filePath(path), window_.measureContext());
    } catch (const std::exception& error) {
        window_.setState(write::failure(QString::fromUtf8(error.what()), FailedJob::importTitles));
        return;
    }
    // A file that yields nothing is an error for the operator and leaves no undo step.
    if (!outcome) {
        window_.setState(write::failure(noNumberedTitlesMessage(), FailedJob::importTitles));
        return;
    }
    // Looked up before the outcome's project is moved out; its other members stay usable
    // afterwards.
    const auto codes = outcome->project.languageCodes();
    const bool editsFirst = std::find(codes.begin(), codes.end(), outcome->firstCode) != codes.end();
    //: Undo name: titles came back from a translator's file
    window_.document().setProject(std::move(outcome->project), tr("Import Titles"));
    write::Write report = write::importReport(titlesChangedReport(outcome->changedIn));
    // The project is stored first, so the edited language never names one the project does not
    // have yet. If the file's first code is not an added language, the edited language stays and
    // just the report is written.
    window_.setState(editsFirst ? write::both(write::editLanguage(outcome->firstCode), std::move(report)) : report);
}

} // namespace lumetra
