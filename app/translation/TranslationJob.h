#pragma once

// A window's machine translation: which titles a request sends, the job it starts (one at a time),
// and the merge of its result into the project as one undo step. The merge goes into the project
// as it is when the result arrives; a title the operator changed meanwhile keeps the change.

#include "app/document/Project.h"
#include "app/platform/BackgroundJob.h"
#include "app/translation/ModelTranslation.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationService.h"
#include "app/translation/WebTranslation.h"
#include "engine/Fitting.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

struct TranslationJob {
    enum class Kind {
        missing,     // one result per row
        newLanguage, // the first `speeches` results are the script's speeches, then one per row
    };
    Kind kind = Kind::missing;
    int64_t speeches = 0;
    std::vector<Uuid> rows;
    std::optional<std::u16string> store; // where results go; none: the titles' own text
    std::optional<std::u16string> from; // where the rows' source text is read; none: the own lines
    std::u16string source;              // language codes sent to the service
    std::u16string target;
    TranslationService service = TranslationService::deepL;
    // Each row's text in `store` and in the source language when the job started.
    std::map<Uuid, std::pair<std::vector<std::u16string>, std::vector<std::u16string>>> basis;
};

struct RowsToTranslate {
    std::optional<std::u16string> source; // none: the titles' own text
    std::vector<TitleItem> rows;
};

// Translate Missing: titles with text but none in the target (none: no own lines).
std::vector<TitleItem> missingRows(const Project& project, const std::optional<std::u16string>& target);
// Translate: the first title of each id, in the given order; unknown ids are skipped.
std::vector<TitleItem> selectedRows(const Project& project, const std::vector<Uuid>& ids);
// The rows that have a source text, of the first such row's language; none when none is left.
std::optional<RowsToTranslate> rowsToTranslate(const std::vector<TitleItem>& rows,
                                               const std::optional<std::u16string>& target);
// Who speaks each row, and its lines in the source joined by single spaces.
std::vector<Speech> speechesOf(const std::vector<TitleItem>& rows, const std::optional<std::u16string>& source);
// Records the rows' texts the job starts from.
void recordBasis(TranslationJob& job, const Project& project, const std::optional<std::u16string>& source);
// The project with the texts stored; pure.
Project mergeTranslation(Project project, const TranslationJob& job, const QStringList& texts,
                         const MeasureContext& measure);

// "Translating into French with DeepL…"
QString translatingText(const std::u16string& target, TranslationService service);
QString undoName(const TranslationJob& job);
// What the window shows when on-device translation fails without a message.
QString onDeviceFailureMessage();

// The job of one window.
class WindowTranslation : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<const Project&()> project;
        // One undo step.
        std::function<void(Project, const QString& undoName)> store;
        std::function<std::u16string(const std::optional<std::u16string>&)> titlesLanguageCode;
        // How the project's titles are measured when the translation is wrapped into lines.
        std::function<MeasureContext()> measureContext;
        // A job began: its busy text and progress.
        std::function<void(const QString& busy, std::shared_ptr<TranslationProgress>)> began;
        // The job ended: the message to show, and for a merged job the language to show.
        std::function<void(std::optional<QString> error, std::optional<std::optional<std::u16string>> show)> ended;
    };

    WindowTranslation(TranslationServices services, OnDeviceTranslator& onDevice, Hooks hooks,
                      QObject* parent = nullptr);

    bool running() const { return job_.has_value() || merge_.isRunning(); }
    const std::optional<TranslationJob>& job() const { return job_; }
    TranslationProgress* progress() const { return progress_.get(); }

    // Translate and Translate Missing into `target`; nothing while a job runs.
    void translate(const std::vector<TitleItem>& rows, const std::optional<std::u16string>& target,
                   TranslationService service);
    // Starts the job; false when one runs already.
    bool startTranslation(TranslationJob job, std::vector<Speech> speeches);
    // The outcome of the job with this number; an outcome of any other job is ignored.
    void finishTranslation(quint64 jobNumber, TranslationOutcome outcome);
    quint64 jobNumber() const { return jobNumber_; }
    // The window closed: no result touches the project any more.
    void close();

private:
    void clear(std::optional<QString> error, std::optional<std::optional<std::u16string>> show);

    TranslationServices services_;
    OnDeviceTranslator& onDevice_;
    Hooks hooks_;
    std::optional<TranslationJob> job_;
    std::shared_ptr<TranslationProgress> progress_;
    quint64 jobNumber_ = 0;
    BackgroundJob<Project> merge_{this};
    bool closed_ = false;
};

} // namespace lumetra
