#pragma once

// A web translation job: the speeches cut into batches of 40, at most 4 requests in flight, the
// progress advanced by whole batches, Stop obeyed when a batch ends, and the first failure
// cancelling the rest. The outcome comes only once every request has ended.

#include "app/translation/ModelTranslation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationProgress.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumetra {

class Preferences;
class SecretStore;

// What a job reaches outside itself, handed in by the application.
struct TranslationServices {
    TranslationClient& client;
    SecretStore& keys;
    const Preferences& preferences;
};

inline constexpr size_t translationBatchSize = 40;
inline constexpr size_t translationBatchesInFlight = 4;

// [0, 40), [40, 80), … up to count.
std::vector<std::pair<size_t, size_t>> translationBatches(size_t count);

// "There is no key for %1: add it in Settings > Translation."
QString noKeyMessage(TranslationService service);

// One batch: blank speeches are not sent and get ""; a batch of blanks sends nothing.
std::function<void()> translateBatch(const TranslationServices& services, const std::vector<Speech>& speeches,
                                     const QString& source, const QString& target, TranslationService service,
                                     const QString& key, std::function<void(TranslationResult<QStringList>)> done);

// The whole job: one string per speech in order, the first failure, or a cancellation after
// Stop. `done` runs once, later, on this thread.
void translateSpeeches(const TranslationServices& services, std::vector<Speech> speeches, const QString& source,
                       const QString& target, TranslationService service, QPointer<TranslationProgress> progress,
                       std::function<void(TranslationResult<QStringList>)> done);

} // namespace lumetra
