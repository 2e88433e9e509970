/*
 * Translates speeches through a web service, in batches of which several run at once.
 * translateSpeeches() first reads the key, then hands the work to a Job. The Job cuts the speeches
 * into ranges, sends each with translateBatch() and starts a waiting one whenever one ends.
 * Replies are written at the positions of their speeches, so batches may end in any order. The
 * first error or a Stop cancels the rest, and the caller's callback runs once, after the last
 * running batch has ended.
 */
#include "app/translation/WebTranslation.h"

#include "app/translation/DeepLClient.h"
#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"

#include <QCoreApplication>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace lumetra {
namespace {

QString nameOf(TranslationService service)
{
    const std::u16string_view name = serviceName(service);
    return QString::fromUtf16(name.data(), qsizetype(name.size()));
}

// The state of one running job, kept alive by the callbacks of its requests.
class Job : public std::enable_shared_from_this<Job> {
public:
    Job(const TranslationServices& services, std::vector<Speech> speeches, QString source, QString target,
        TranslationService service, QString key, QPointer<TranslationProgress> progress,
        std::function<void(TranslationResult<QStringList>)> done)
        : services_(services), speeches_(std::move(speeches)), source_(std::move(source)), target_(std::move(target)),
          service_(service), key_(std::move(key)), progress_(std::move(progress)), done_(std::move(done))
    {
        // Sized up front, so that a later batch can store its texts before an earlier one has
        // ended.
        results_.resize(qsizetype(speeches_.size()));
        for (const auto& batch : translationBatches(speeches_.size())) waiting_.push_back(batch);
    }

    void start()
    {
        if (progress_) progress_->start(qint64(speeches_.size()));
        // Without speeches no batch would ever end and trigger the outcome, so it is queued here;
        // the result is an empty list.
        if (waiting_.empty()) {
            failLater(&services_.client, [self = shared_from_this()] { self->finishIfEnded(); });
            return;
        }
        while (!waiting_.empty() && running_.size() < translationBatchesInFlight) startNext();
    }

private:
    void startNext()
    {
        const auto range = waiting_.front();
        waiting_.pop_front();
        const int id = nextId_++;
        // The placeholder marks the batch as running before the request exists. If the request
        // ends inside translateBatch(), batchEnded() can already remove it.
        running_[id] = [] {};
        std::vector<Speech> slice(speeches_.begin() + ptrdiff_t(range.first), speeches_.begin() + ptrdiff_t(range.second));
        auto self = shared_from_this();
        auto cancel = translateBatch(services_, slice, source_, target_, service_, key_,
                                     [self, id, range](TranslationResult<QStringList> result) {
                                         self->batchEnded(id, range, std::move(result));
                                     });
        // An id that is gone has ended already. Adding it again would leave an entry nobody
        // erases, and the job would never finish.
        if (running_.count(id)) running_[id] = std::move(cancel);
    }

    void batchEnded(int id, std::pair<size_t, size_t> range, TranslationResult<QStringList> result)
    {
        // Removed first, so that end() does not cancel the batch that has just ended.
        running_.erase(id);
        // Once the job is ending, late texts and the errors of cancelled requests are ignored,
        // which keeps the first error as the outcome.
        if (!ending_) {
            if (auto* error = std::get_if<TranslationError>(&result)) {
                end(std::move(*error));
            } else {
                const QStringList& texts = std::get<QStringList>(result);
                // The range is half-open and the reply counts from 0: in a range from 20 to 40,
                // speech 23 takes text 3. value() gives an empty string where the reply is too
                // short.
                for (size_t i = range.first; i < range.second; ++i) results_[qsizetype(i)] = texts.value(qsizetype(i - range.first));
                if (progress_) progress_->addDone(qint64(range.second - range.first));
                // A progress object that was deleted counts as Stop. A Stop during the last batch
                // also gives a cancellation, although all texts have come.
                if (!progress_ || progress_->stopped()) end(TranslationError::cancellation());
                else if (!waiting_.empty()) startNext();
            }
        }
        finishIfEnded();
    }

    // The first failure, or Stop: the other requests are cancelled; the outcome waits for them.
    void end(TranslationError error)
    {
        // Must be set before the cancels run: each can re-enter batchEnded(), which would
        // otherwise store a result or start another batch.
        ending_ = std::move(error);
        waiting_.clear();
        // Cancelling ends a request at once, which removes it from running_.
        std::vector<std::function<void()>> cancels;
        // The cancels are copied because erasing from running_ while looping over it would
        // invalidate the iterator.
        for (auto& [id, cancel] : running_) cancels.push_back(cancel);
        for (auto& cancel : cancels) cancel();
    }

    void finishIfEnded()
    {
        // Cancelling nests calls of batchEnded(), so this can be reached again after the outcome
        // was given; finished_ keeps the callback to one call.
        if (finished_ || !running_.empty() || (!waiting_.empty() && !ending_)) return;
        finished_ = true;
        auto done = std::move(done_);
        if (ending_) done(std::move(*ending_));
        else done(results_);
    }

    TranslationServices services_;
    std::vector<Speech> speeches_;
    QString source_;
    QString target_;
    TranslationService service_;
    QString key_;
    QPointer<TranslationProgress> progress_;
    std::function<void(TranslationResult<QStringList>)> done_;
    QStringList results_;
    // Half-open ranges of speech indexes not sent yet, in order.
    std::deque<std::pair<size_t, size_t>> waiting_;
    // The cancel function of each batch under way, by id; the job cannot finish until this is
    // empty.
    std::map<int, std::function<void()>> running_;
    int nextId_ = 0;
    std::optional<TranslationError> ending_;
    bool finished_ = false;
};

} // namespace

// With a batch size of 20, 45 speeches give (0, 20), (20, 40) and (40, 45); a count of 0 gives no
// batches.
std::vector<std::pair<size_t, size_t>> translationBatches(size_t count)
{
    std::vector<std::pair<size_t, size_t>> batches;
    for (size_t start = 0; start < count; start += translationBatchSize)
        batches.emplace_back(start, std::min(count, start + translationBatchSize));
    return batches;
}

QString noKeyMessage(TranslationService service)
{
    //: A translation was asked of a web service without a stored key; %1 is the service ("DeepL")
    return QCoreApplication::translate("TranslationClient", "There is no key for %1: add it in Settings > Translation.")
        .arg(nameOf(service));
}

std::function<void()> translateBatch(const TranslationServices& services, const std::vector<Speech>& speeches,
                                     const QString& source, const QString& target, TranslationService service,
                                     const QString& key, std::function<void(TranslationResult<QStringList>)> done)
{
    // Indexes of the speeches that have text. For "Hi", " ", "Bye" these are 0 and 2, and the two
    // replies go back to positions 0 and 2.
    std::vector<size_t> sent;
    for (size_t i = 0; i < speeches.size(); ++i)
        if (!speeches[i].text.trimmed().isEmpty()) sent.push_back(i);
    const qsizetype count = qsizetype(speeches.size());
    if (sent.empty()) {
        failLater(&services.client, [done = std::move(done), count] { done(QStringList(count)); });
        // There is no request to cancel: the queued answer still comes, and a job that is ending
        // waits for it.
        return [] {};
    }
    // Every reply lands at the position of the speech it answers; blanks keep "".
    auto spread = [done = std::move(done), sent, count](TranslationResult<QStringList> result) {
        if (auto* error = std::get_if<TranslationError>(&result)) return done(std::move(*error));
        const QStringList& replies = std::get<QStringList>(result);
        QStringList texts(count);
        // Stops at the shorter of the two lists: missing replies leave "", surplus ones are
        // ignored.
        for (size_t k = 0; k < sent.size() && k < size_t(replies.size()); ++k) texts[qsizetype(sent[k])] = replies[qsizetype(k)];
        done(texts);
    };
    switch (service) {
    case TranslationService::deepL: {
        QStringList texts;
        for (size_t i : sent) texts << speeches[i].text;
        return translateWithDeepL(services.client, texts, source, target, key, std::move(spread));
    }
    case TranslationService::claude:
    case TranslationService::openAI:
    case TranslationService::gemini: {
        // The models get whole Speech values, where DeepL gets only the texts.
        std::vector<Speech> kept;
        for (size_t i : sent) kept.push_back(speeches[i]);
        return translateWithModel(services.client, services.preferences, kept, source, target, service, key,
                                  std::move(spread));
    }
    case TranslationService::onDevice: break;
    }
    failLater(&services.client, [spread = std::move(spread)] {
        //: The on-device service was asked to translate through the web path
        spread(TranslationError(QCoreApplication::translate(
            "TranslationClient", "On-device translation does not run through a web service.")));
    });
    return [] {};
}

void translateSpeeches(const TranslationServices& services, std::vector<Speech> speeches, const QString& source,
                       const QString& target, TranslationService service, QPointer<TranslationProgress> progress,
                       std::function<void(TranslationResult<QStringList>)> done)
{
    // The job waits for its key without holding the window; a keyring that cannot give it says why.
    auto start = [services, speeches = std::move(speeches), source, target, service, progress = std::move(progress),
                  done = std::move(done)](std::optional<QString> key, std::optional<KeyringFailure> failure) mutable {
        if (failure) return done(TranslationError(keyringReadFailureMessage(*failure, nameOf(service))));
        if (!key || key->isEmpty()) return done(TranslationError(noKeyMessage(service)));
        // Stop may have been pressed while the key was awaited. The job itself looks at the flag
        // only after a batch has ended, so without this check the first requests would still go
        // out.
        if (progress && progress->stopped()) return done(TranslationError::cancellation());
        // The job must be owned by a shared_ptr before start(), which calls shared_from_this().
        auto job = std::make_shared<Job>(services, std::move(speeches), source, target, service, *key,
                                         std::move(progress), std::move(done));
        job->start();
    };
    // The memory store answers at once: the outcome still comes later, as it does from the keyring.
    readTranslationKey(services.keys, QString::fromLatin1(rawValue(service)),
                       [client = &services.client, start = std::move(start)](std::optional<QString> key,
                                                                            std::optional<KeyringFailure> failure) mutable {
                           failLater(client, [start = std::move(start), key, failure]() mutable { start(key, failure); });
                       });
}

} // namespace lumetra
