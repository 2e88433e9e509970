/*
 * Carries a window's machine translation from the choice of rows to the stored project.
 * translate() picks rows that share a source language, records their present text and starts a
 * numbered job, which goes to the on-device translator or to the web services. finishTranslation()
 * accepts only the current job's outcome and merges the texts on a background job. Because
 * mergeTranslation() works on values, it can be run again on the live project if that was edited
 * in the meantime. The hooks then store the result and announce the end.
 */
#include "app/translation/TranslationJob.h"

#include "app/document/Languages.h"
#include "app/document/ProjectLanguages.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("WindowTranslation", text); }

std::u16string joined(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (const std::u16string& line : lines) {
        // Testing the text, not the index, means empty lines at the start add no leading space.
        if (!text.empty()) text += u' ';
        text += line;
    }
    return text;
}

std::vector<std::u16string> utf16(const QStringList& texts)
{
    std::vector<std::u16string> out;
    out.reserve(size_t(texts.size()));
    for (const QString& text : texts) out.push_back(text.toStdU16String());
    return out;
}

} // namespace

std::vector<TitleItem> missingRows(const Project& project, const std::optional<std::u16string>& target)
{
    std::vector<TitleItem> rows;
    for (const TitleItem& title : project.titles) {
        if (!title.hasText()) continue;
        // Without a target the title's own lines decide; with one, its lines in that language do.
        if (!target ? title.lines.empty() : title.linesIn(target).empty()) rows.push_back(title);
    }
    return rows;
}

std::vector<TitleItem> selectedRows(const Project& project, const std::vector<Uuid>& ids)
{
    std::vector<TitleItem> rows;
    // The result follows the order of the ids, not of the project, and an id given twice yields
    // its row twice.
    for (const Uuid& id : ids) {
        const auto found = std::find_if(project.titles.begin(), project.titles.end(),
                                        [&](const TitleItem& title) { return title.id == id; });
        if (found != project.titles.end()) rows.push_back(*found);
    }
    return rows;
}

std::optional<RowsToTranslate> rowsToTranslate(const std::vector<TitleItem>& rows,
                                               const std::optional<std::u16string>& target)
{
    std::optional<RowsToTranslate> result;
    for (const TitleItem& row : rows) {
        // The first row with a source text fixes the language. With rows sourced in French, German
        // and French, the first and third are returned.
        const auto fallback = row.fallbackLines(target);
        if (!fallback) continue;
        // The row that creates the result also passes the test below, so a returned value holds at
        // least one row.
        if (!result) result = RowsToTranslate{fallback->code, {}};
        // Rows in another source language wait for a later run.
        if (fallback->code == result->source) result->rows.push_back(row);
    }
    return result;
}

std::vector<Speech> speechesOf(const std::vector<TitleItem>& rows, const std::optional<std::u16string>& source)
{
    std::vector<Speech> speeches;
    // One speech per row, even for an empty text: results are matched to rows by position.
    for (const TitleItem& row : rows)
        speeches.push_back({QString::fromStdU16String(row.who), QString::fromStdU16String(joined(row.linesIn(source)))});
    return speeches;
}

// Needs job.rows and job.store filled in beforehand, as it reads both. An id not found in the
// project gets no entry.
void recordBasis(TranslationJob& job, const Project& project, const std::optional<std::u16string>& source)
{
    job.from = source;
    for (const TitleItem& title : selectedRows(project, job.rows))
        job.basis[title.id] = {title.linesIn(job.store), title.linesIn(source)};
}

Project mergeTranslation(Project project, const TranslationJob& job, const QStringList& texts,
                         const MeasureContext& measure)
{
    std::vector<std::u16string> all = utf16(texts);
    size_t first = 0;
    if (job.kind == TranslationJob::Kind::newLanguage) {
        // A negative count is raised to 0, since the cast would turn it into a huge number. With 2
        // speeches and 5 texts, texts 0 and 1 build the script and 2 to 4 belong to the rows.
        const size_t n = size_t(std::max<int64_t>(job.speeches, 0));
        const std::vector<SpeechBlock> blocks = parseScript(PackedText::Utf16(project.scriptText));
        std::u16string script;
        // The shortest of the three lengths ends the loop, so a script edited since the start or a
        // short reply cannot cause a read past the end.
        for (size_t i = 0; i < blocks.size() && i < n && i < all.size(); ++i) {
            if (!script.empty()) script += u"\n\n";
            // The speaker's name is taken from the project's script; only the spoken text comes
            // from the translation.
            script += blocks[i].who + u"\n" + text::collapseWhiteSpace(all[i]);
        }
        script += u"\n";
        const auto codes = project.languageCodes();
        // A language the project already has is not added twice and keeps its script; the row
        // texts are still applied below.
        if (project.titlesLanguage != job.target && std::find(codes.begin(), codes.end(), job.target) == codes.end()) {
            if (!project.languages) project.languages.emplace();
            project.languages->push_back(
                TitleLanguage{job.target, std::nullopt, script, std::u16string(serviceName(job.service))});
            alignTranslatedScript(project, job.target, script, measure);
        }
        // Keeps the start of the row texts within the list: with 4 speeches expected but 3 texts
        // received, it is 3 and no row text remains.
        first = std::min(n, all.size());
    }
    std::vector<std::u16string> rowTexts(all.begin() + ptrdiff_t(first), all.end());
    // A title the operator changed since the job started keeps the change.
    for (size_t i = 0; i < rowTexts.size() && i < job.rows.size(); ++i) {
        const auto basis = job.basis.find(job.rows[i]);
        // With no recorded text there is nothing to compare, so the translation is kept.
        if (basis == job.basis.end()) continue;
        const auto title = std::find_if(project.titles.begin(), project.titles.end(),
                                        [&](const TitleItem& t) { return t.id == job.rows[i]; });
        if (title == project.titles.end()) continue;
        // Both sides count: an edited target must not be overwritten, and an edited source makes
        // the translation out of date. The text is emptied, not erased, so that later texts still
        // line up with their rows.
        if (title->linesIn(job.store) != basis->second.first || title->linesIn(job.from) != basis->second.second)
            rowTexts[i].clear();
    }
    applyTranslations(project, rowTexts, job.rows, job.store, measure);
    return project;
}

QString translatingText(const std::u16string& target, TranslationService service)
{
    const auto name = languageName(target);
    const std::u16string_view serviceText = serviceName(service);
    //: Busy text of a translation; %1 is the language ("French"), %2 the service ("DeepL")
    return tr("Translating into %1 with %2…")
        .arg(QString::fromStdU16String(name.value_or(target)),
             QString::fromUtf16(serviceText.data(), qsizetype(serviceText.size())));
}

QString undoName(const TranslationJob& job)
{
    if (job.kind == TranslationJob::Kind::newLanguage)
        //: Undo name: a language added by machine translation
        return tr("Add Language");
    //: Undo name: titles filled by machine translation
    return tr("Translate Missing Titles");
}

QString onDeviceFailureMessage()
{
    //: On-device translation failed without saying why
    return tr("On-device translation could not translate the titles. The language may not be installed yet: try "
              "again.");
}

// Keeps only a reference to the on-device translator, which must therefore outlive this object.
// Every hook except `ended` is called without a check and has to be set.
WindowTranslation::WindowTranslation(TranslationServices services, OnDeviceTranslator& onDevice, Hooks hooks,
                                     QObject* parent)
    : QObject(parent), services_(services), onDevice_(onDevice), hooks_(std::move(hooks))
{
}

void WindowTranslation::translate(const std::vector<TitleItem>& rows, const std::optional<std::u16string>& target,
                                  TranslationService service)
{
    if (running() || closed_) return;
    const auto chosen = rowsToTranslate(rows, target);
    if (!chosen || chosen->rows.empty()) return;
    TranslationJob job;
    for (const TitleItem& row : chosen->rows) job.rows.push_back(row.id);
    job.store = target;
    // The services need an actual code, so the hook supplies one even where the language is none,
    // meaning the titles' own text.
    job.source = hooks_.titlesLanguageCode(chosen->source);
    job.target = hooks_.titlesLanguageCode(target);
    job.service = service;
    // Has to follow the assignments of rows and store, and come before the start, so that edits
    // made while the job runs show up as differences.
    recordBasis(job, hooks_.project(), chosen->source);
    startTranslation(std::move(job), speechesOf(chosen->rows, chosen->source));
}

bool WindowTranslation::startTranslation(TranslationJob job, std::vector<Speech> speeches)
{
    // One job at a time: a second one's result would land over the first one's.
    if (running() || closed_) return false;
    // A new number for each job lets finishTranslation() recognise a late outcome: one from job 3
    // is ignored once job 4 has started.
    const quint64 number = ++jobNumber_;
    job_ = std::move(job);
    progress_ = std::make_shared<TranslationProgress>();
    // Announced before the translator is called, so that `began` comes before `ended` even if the
    // outcome arrives at once.
    hooks_.began(translatingText(job_->target, job_->service), progress_);
    const QString source = QString::fromStdU16String(job_->source);
    const QString target = QString::fromStdU16String(job_->target);
    // The callbacks may run after this object is destroyed; the guarded pointer is then null and
    // they do nothing.
    QPointer<WindowTranslation> self(this);
    if (job_->service == TranslationService::onDevice) {
        OnDeviceTranslationRequest request{Uuid::generate(), source, target, {}, progress_.get()};
        for (const Speech& speech : speeches) request.texts << speech.text;
        onDevice_.run(request, [self, number](const OnDeviceTranslationRequest&, TranslationOutcome outcome) {
            if (self) self->finishTranslation(number, std::move(outcome));
        });
        return true;
    }
    QPointer<TranslationProgress> progress = progress_.get();
    translateSpeeches(services_, std::move(speeches), source, target, job_->service, progress,
                      [self, number, progress](TranslationResult<QStringList> result) {
                          if (!self) return;
                          if (auto* texts = std::get_if<QStringList>(&result))
                              return self->finishTranslation(number, TranslationOutcome::translated(*texts));
                          const TranslationError& error = std::get<TranslationError>(result);
                          // An error that arrives after the operator stopped the job counts as a
                          // stop, so no failure message is shown for it.
                          if (error.kind == TranslationError::Kind::cancelled || (progress && progress->stopped()))
                              return self->finishTranslation(number, TranslationOutcome::stopped());
                          self->finishTranslation(number, TranslationOutcome::failed(error.message));
                      });
    return true;
}

void WindowTranslation::finishTranslation(quint64 jobNumber, TranslationOutcome outcome)
{
    // The job is taken out below, so a second outcome with the same number finds none and is
    // ignored too.
    if (closed_ || jobNumber != jobNumber_ || !job_) return;
    const TranslationJob job = std::move(*job_);
    // Emptied before clear(), so after a failure or a stop the `ended` hook sees running() as
    // false. After a success the merge keeps it true.
    job_.reset();
    switch (outcome.kind) {
    case TranslationOutcome::Kind::failed: return clear(outcome.message.value_or(onDeviceFailureMessage()), std::nullopt);
    case TranslationOutcome::Kind::stopped: return clear(std::nullopt, std::nullopt);
    case TranslationOutcome::Kind::translated: break;
    }
    // A copy serves twice: the background merge works on it, and afterwards it shows whether the
    // live project has changed.
    const Project copy = hooks_.project();
    const QStringList texts = outcome.texts;
    const MeasureContext measure = hooks_.measureContext();
    merge_.start([copy, job, texts, measure] { return mergeTranslation(copy, job, texts, measure); },
                 [this, copy, job, texts, measure](Project merged) {
                     // The window may have closed during the merge; the result is then dropped and
                     // `ended` is not called.
                     if (closed_) return;
                     // Edits made meanwhile stay: the texts go into the project as it is now.
                     if (hooks_.project() != copy) merged = mergeTranslation(hooks_.project(), job, texts, measure);
                     // Stored before `ended` is told which language to show, so that the language
                     // is already in the project.
                     hooks_.store(std::move(merged), undoName(job));
                     clear(std::nullopt, std::optional(job.store));
                 });
}

// The outer optional of `show` says whether to switch the language at all; an inner none means the
// titles' own text. Failures and stops pass an outer none.
void WindowTranslation::clear(std::optional<QString> error, std::optional<std::optional<std::u16string>> show)
{
    // Released before the hook runs, so progress() is already null inside it.
    progress_.reset();
    if (hooks_.ended) hooks_.ended(std::move(error), std::move(show));
}

void WindowTranslation::close()
{
    // Set before stop(), so an outcome that stopping brings about is ignored by
    // finishTranslation().
    closed_ = true;
    if (progress_) progress_->stop();
}

} // namespace lumetra
