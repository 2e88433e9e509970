// The window's flows for the spoken script and the languages added to the titles.

#include "app/window/WindowModel.h"

#include "app/document/AddedScripts.h"
#include "app/document/DocumentError.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/SpokenScript.h"
#include "engine/Alignment.h"
#include "engine/Script.h"

#include <QFileInfo>

namespace lumetra {

struct WindowModel::AddedScriptOutcome {
    std::optional<AddedScript> script;
    std::optional<QString> error;
    // With a language to add: the project the worker started from, and that project with the
    // language added and aligned (the alignment of a long play takes a while).
    std::optional<Project> base;
    std::optional<Project> aligned;
    std::optional<std::u16string> code;
};

namespace {

QString noDialogue()
{
    //: Import report when no speech was found
    return QCoreApplication::translate("lumetra::WindowModel", "No dialogue found. Speaker names must be in capitals on "
                                                               "their own line, or written as “Name: speech”.");
}

} // namespace

void WindowModel::readScriptInBackground(const QString& path, const QString& name,
                                         std::function<void(const AddedScriptOutcome&)> finish, bool addLanguage)
{
    // One job at a time: its result would overwrite what another one stores.
    if (closed_ || state_.working || importing_) return;
    importing_ = true;
    setState([&](State& s) { s.working = analysingText(name); });
    const FailedJob job = addLanguage ? FailedJob::addLanguage : FailedJob::importSpokenScript;
    std::optional<Project> base;
    std::optional<MeasureContext> measure;
    std::optional<std::u16string> titlesScript;
    if (addLanguage) {
        base = project();
        measure = measureContext();
    } else if (!project().scriptText.empty()) {
        titlesScript = project().scriptText;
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
        importing_ = false;
        if (outcome.error) {
            setState([&](State& s) {
                s.importError = *outcome.error;
                s.failedJob = job;
                s.working.reset();
            });
            return;
        }
        finish(outcome);
    });
}

void WindowModel::importSpokenScript()
{
    if (closed_ || !canChangeProject() || !hooks_.chooseAddedScript) return;
    //: Message of the open panel for the spoken script
    const auto path = hooks_.chooseAddedScript(tr("Choose the script in the language of the performance, to show "
                                                  "beside the titles."));
    if (path) importSpokenScriptFile(*path, QFileInfo(*path).fileName());
}

void WindowModel::importSpokenScriptFile(const QString& path, const QString& name)
{
    readScriptInBackground(path, name, [this, name](const AddedScriptOutcome& outcome) {
        Project p = project();
        if (!applySpokenScript(p, *outcome.script, name.toStdU16String())) {
            setState([&](State& s) {
                s.importError = noDialogue();
                s.failedJob = FailedJob::importSpokenScript;
                s.working.reset();
            });
            return;
        }
        //: Undo name
        document_.setProject(std::move(p), tr("Import Spoken Script"));
        setState([](State& s) { s.working.reset(); });
    });
}

void WindowModel::removeSpokenScript()
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    lumetra::removeSpokenScript(p);
    //: Undo name
    document_.setProject(std::move(p), tr("Remove Spoken Script"));
}

void WindowModel::addLanguageFromScript()
{
    if (closed_ || !canChangeProject() || !hooks_.chooseAddedScript) return;
    //: Message of the open panel for a script in another language
    const auto path = hooks_.chooseAddedScript(tr("Choose the same play in another language: its speeches are split "
                                                  "across the titles."));
    if (path) addLanguageFromScriptFile(*path, QFileInfo(*path).fileName());
}

void WindowModel::addLanguageFromScriptFile(const QString& path, const QString& name)
{
    readScriptInBackground(path, name, [this, name](const AddedScriptOutcome& outcome) {
        // The worker's result stands while the project is still the one it started from; otherwise
        // the language is added again to the project as it is now, so edits made meanwhile are kept.
        std::optional<std::u16string> code = outcome.code;
        Project p;
        if (outcome.base && *outcome.base == project()) {
            p = *outcome.aligned;
        } else {
            p = project();
            try {
                code = lumetra::addLanguageFromScript(p, *outcome.script, name.toStdU16String(), measureContext());
            } catch (const AlignmentTooLarge& error) {
                setState([&](State& s) {
                    s.importError = QString::fromUtf8(error.what());
                    s.failedJob = FailedJob::addLanguage;
                    s.working.reset();
                });
                return;
            }
        }
        if (!code) {
            setState([&](State& s) {
                s.importError = noDialogue();
                s.failedJob = FailedJob::addLanguage;
                s.working.reset();
            });
            return;
        }
        //: Undo name
        document_.setProject(std::move(p), tr("Add Language"));
        setState([&](State& s) {
            s.editLanguage = *code;
            s.working.reset();
        });
    }, true);
}

void WindowModel::translateIntoNewLanguage(const std::u16string& code, TranslationService service)
{
    endEditing();
    if (closed_ || !canChangeProject()) return;
    const Project& p = project();
    const std::vector<SpeechBlock> blocks = parseScript(p.scriptText);
    std::vector<Speech> speeches;
    for (const SpeechBlock& block : blocks)
        speeches.push_back({QString::fromStdU16String(block.who), QString::fromStdU16String(block.text)});
    TranslationJob job;
    job.kind = TranslationJob::Kind::newLanguage;
    job.speeches = static_cast<int64_t>(blocks.size());
    // Titles written by hand come after the script's speeches.
    for (const TitleItem& title : p.titles) {
        if (title.speech || title.lines.empty()) continue;
        job.rows.push_back(title.id);
        QStringList lines;
        for (const std::u16string_view line : title.lines) lines << QString::fromStdU16String(std::u16string(line));
        speeches.push_back({QString::fromStdU16String(title.who), lines.join(u' ')});
    }
    job.store = code;
    job.source = titlesLanguageCode(std::nullopt);
    job.target = code;
    job.service = service;
    translation_->startTranslation(std::move(job), std::move(speeches));
}

void WindowModel::removeLanguage(const std::u16string& code)
{
    if (closed_ || !canChangeProject()) return;
    if (state_.editLanguage == code) setState([](State& s) { s.editLanguage.reset(); });
    Project p = project();
    lumetra::removeLanguage(p, code);
    //: Undo name
    document_.setProject(std::move(p), tr("Remove Language"));
}

void WindowModel::changeLanguage(const std::u16string& oldCode, const std::u16string& newCode)
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    changeLanguageCode(p, oldCode, newCode);
    // The edited language follows only a rename that really happened.
    const auto codes = p.languageCodes();
    const bool renamed = std::find(codes.begin(), codes.end(), newCode) != codes.end()
                         && std::find(codes.begin(), codes.end(), oldCode) == codes.end();
    const bool follow = renamed && state_.editLanguage == oldCode;
    //: Undo name
    document_.setProject(std::move(p), tr("Change Language"));
    if (follow) setState([&](State& s) { s.editLanguage = newCode; });
}

void WindowModel::setTitlesLanguage(const std::optional<std::u16string>& code)
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    if (!lumetra::setTitlesLanguage(p, code)) return;
    //: Undo name: the language the titles were made from was changed
    document_.setProject(std::move(p), tr("Change Titles Language"));
}

void WindowModel::setSpokenLanguage(const std::optional<std::u16string>& code)
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    p.spokenLanguage = code;
    //: Undo name: the language of the spoken script was changed
    document_.setProject(std::move(p), tr("Change Spoken Language"));
}

void WindowModel::setProjectedLanguage(const std::optional<std::u16string>& code)
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    p.projectedLanguage = code;
    //: Undo name: the language on the titles display was changed
    document_.setProject(std::move(p), tr("Change Projected Language"));
}

} // namespace lumetra
