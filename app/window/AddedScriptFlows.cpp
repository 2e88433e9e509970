// The window's flows for the spoken script and the languages added to the titles.

#include "app/window/AddedScriptFlows.h"

#include "app/window/StateWrites.h"
#include "app/document/DocumentError.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/SpokenScript.h"
#include "app/project/LumetraDocument.h"
#include "app/window/FlowHost.h"
#include "engine/Alignment.h"
#include "engine/Script.h"

#include <QFileInfo>

namespace lumetra {
namespace {

QString noDialogue()
{
    //: Import report when no speech was found
    return AddedScriptFlows::tr("No dialogue found. Speaker names must be in capitals on their own line, or written "
                                "as “Name: speech”.");
}

} // namespace

AddedScriptFlows::AddedScriptFlows(FlowHost& window, ScriptReading& reading, QObject* parent)
    : QObject(parent), window_(window), reading_(reading)
{
}

void AddedScriptFlows::close() { addedScript_.cancel(); }

void AddedScriptFlows::readScriptInBackground(const QString& path, const QString& name,
                                              std::function<void(const AddedScriptOutcome&)> finish, bool addLanguage)
{
    // One job at a time: its result would overwrite what another one stores.
    if (window_.isClosed() || window_.state().working || reading_.busy) return;
    reading_.busy = true;
    window_.setState(write::working(analysingText(name)));
    const FailedJob job = addLanguage ? FailedJob::addLanguage : FailedJob::importSpokenScript;
    std::optional<Project> base;
    std::optional<MeasureContext> measure;
    std::optional<PackedText> titlesScript;
    if (addLanguage) {
        base = window_.project();
        measure = window_.measureContext();
    } else if (!window_.project().scriptText.empty()) {
        titlesScript = window_.project().scriptText;
    }
    addedScript_.start([file = std::filesystem::path(path.toStdString()), name = name.toStdU16String(),
                        base = std::move(base), measure = std::move(measure),
                        titlesScript = std::move(titlesScript)] {
        AddedScriptOutcome outcome;
        try {
            outcome.script = readAddedScript(file, name);
            // A spoken script is paired with the titles' script here, off the main thread: a pair
            // too long to align is refused, and the window finds the pairing ready.
            if (titlesScript && outcome.script->hasSpeech
                && spokenAnalysis(*titlesScript, outcome.script->text)->tooManySpeeches)
                throw AlignmentTooLarge();
            if (base) {
                Project aligned = *base;
                outcome.code = lumetra::addLanguageFromScript(aligned, *outcome.script, name, *measure);
                outcome.base = std::move(base);
                outcome.aligned = std::move(aligned);
            }
        } catch (const std::exception& error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }, [this, finish, job](const AddedScriptOutcome& outcome) {
        reading_.busy = false;
        if (outcome.error) {
            window_.setState(write::failedWork(*outcome.error, job));
            return;
        }
        finish(outcome);
    });
}

void AddedScriptFlows::importSpokenScript()
{
    if (window_.isClosed() || !window_.canChangeProject() || !window_.hooks().chooseAddedScript) return;
    //: Message of the open panel for the spoken script
    const auto path = window_.hooks().chooseAddedScript(tr("Choose the script in the language of the performance, to show "
                                                  "beside the titles."));
    if (path) importSpokenScriptFile(*path, QFileInfo(*path).fileName());
}

void AddedScriptFlows::importSpokenScriptFile(const QString& path, const QString& name)
{
    readScriptInBackground(path, name, [this, name](const AddedScriptOutcome& outcome) {
        Project p = window_.project();
        if (!applySpokenScript(p, *outcome.script, name.toStdU16String())) {
            window_.setState(write::failedWork(noDialogue(), FailedJob::importSpokenScript));
            return;
        }
        //: Undo name
        window_.document().setProject(std::move(p), tr("Import Spoken Script"));
        window_.setState(write::workDone());
    });
}

void AddedScriptFlows::removeSpokenScript()
{
    if (window_.isClosed() || !window_.canChangeProject()) return;
    Project p = window_.project();
    lumetra::removeSpokenScript(p);
    //: Undo name
    window_.document().setProject(std::move(p), tr("Remove Spoken Script"));
}

void AddedScriptFlows::addLanguageFromScript()
{
    if (window_.isClosed() || !window_.canChangeProject() || !window_.hooks().chooseAddedScript) return;
    //: Message of the open panel for a script in another language
    const auto path = window_.hooks().chooseAddedScript(tr("Choose the same play in another language: its speeches are split "
                                                  "across the titles."));
    if (path) addLanguageFromScriptFile(*path, QFileInfo(*path).fileName());
}

void AddedScriptFlows::addLanguageFromScriptFile(const QString& path, const QString& name)
{
    readScriptInBackground(path, name, [this, name](const AddedScriptOutcome& outcome) {
        // The worker's result stands while the project is still the one it started from; otherwise
        // the language is added again to the project as it is now, so edits made meanwhile are kept.
        std::optional<std::u16string> code = outcome.code;
        Project p;
        if (outcome.base && *outcome.base == window_.project()) {
            p = *outcome.aligned;
        } else {
            p = window_.project();
            try {
                code = lumetra::addLanguageFromScript(p, *outcome.script, name.toStdU16String(), window_.measureContext());
            } catch (const AlignmentTooLarge& error) {
                window_.setState(write::failedWork(QString::fromUtf8(error.what()), FailedJob::addLanguage));
                return;
            }
        }
        if (!code) {
            window_.setState(write::failedWork(noDialogue(), FailedJob::addLanguage));
            return;
        }
        //: Undo name
        window_.document().setProject(std::move(p), tr("Add Language"));
        window_.setState(write::both(write::editLanguage(*code), write::workDone()));
    }, true);
}

} // namespace lumetra
