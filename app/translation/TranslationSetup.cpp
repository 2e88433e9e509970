/*
 * Tracks which web services have a key and which languages each service can translate into.
 * reload() asks for all keys at once, keyArrived() counts the answers, and the last one publishes
 * the configured services and starts the fetch of DeepL's languages. Two generation counters, one
 * for keys and one for that fetch, let late answers be recognised and dropped. services() then
 * combines the configured services with their targets.
 */
#include "app/translation/TranslationSetup.h"

#include "app/document/Languages.h"
#include "app/translation/DeepLClient.h"
#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationKeys.h"

#include <iterator>

#include <QPointer>

namespace lumetra {

TranslationSetup::TranslationSetup(SecretStore& keys, TranslationClient& client, OnDeviceTranslator& onDevice,
                                   QObject* parent)
    : QObject(parent), keys_(keys), client_(client), onDevice_(onDevice)
{
    connect(&onDevice_, &OnDeviceTranslator::targetsChanged, this, &TranslationSetup::changed);
}

void TranslationSetup::setConfigured(std::vector<TranslationService> services)
{
    if (services == configured_) return;
    configured_ = std::move(services);
    emit changed();
}

void TranslationSetup::setDeepLTargets(QStringList targets)
{
    if (targets == deepLTargets_) return;
    deepLTargets_ = std::move(targets);
    emit changed();
}

void TranslationSetup::reload()
{
    // Set when the keys are asked for, not when they come, so loadOnce() does not ask again while
    // they are under way or after a failure.
    loaded_ = true;
    const quint64 generation = ++readGeneration_;
    // The full count must stand before the first read: a store that answers at once calls
    // keyArrived() inside the loop below, and the count would otherwise reach zero too early.
    reading_ = int(std::size(webTranslationServices));
    arrived_.clear();
    keyringProblem_.reset();
    emit readingChanged();
    QPointer<TranslationSetup> self(this);
    for (TranslationService service : webTranslationServices) {
        readTranslationKey(keys_, QString::fromLatin1(rawValue(service)),
                           [self, generation, service](std::optional<QString> key, std::optional<KeyringFailure> failure) {
                               // An answer to an older reload must not lower the count of the
                               // newer one.
                               if (!self || generation != self->readGeneration_) return;
                               self->keyArrived(service, key && !key->isEmpty(), failure);
                           });
    }
}

void TranslationSetup::keyArrived(TranslationService service, bool present, const std::optional<KeyringFailure>& failure)
{
    --reading_;
    if (present) arrived_.push_back(service);
    // Only the first failure of a reload is kept. The service itself counts as having no key.
    if (failure && !keyringProblem_) {
        const std::u16string_view name = serviceName(service);
        keyringProblem_ = keyringReadFailureMessage(*failure, QString::fromUtf16(name.data(), qsizetype(name.size())));
    }
    if (reading_ > 0) {
        if (failure) emit readingChanged();
        return;
    }
    // All keys in: one change, in the services' order.
    std::vector<TranslationService> found;
    // Answers can come in any order. Sorting them keeps setConfigured() from taking the same
    // services in another order for a change.
    for (TranslationService s : webTranslationServices)
        if (std::find(arrived_.begin(), arrived_.end(), s) != arrived_.end()) found.push_back(s);
    arrived_.clear();
    const bool deepL = std::find(found.begin(), found.end(), TranslationService::deepL) != found.end();
    setConfigured(std::move(found));
    // Raised even without DeepL, so that a fetch still under way cannot bring its list back after
    // the key was removed.
    const quint64 generation = ++fetchGeneration_;
    if (!deepL) {
        setDeepLTargets({});
    } else {
        QPointer<TranslationSetup> self(this);
        fetchDeepLTargets(client_, keys_, [self, generation](std::optional<QStringList> targets) {
            // A list fetched with an older key, or before DeepL was removed, is not stored.
            if (!self || generation != self->fetchGeneration_) return;
            // A failed fetch empties the list, and services() then no longer offers DeepL.
            self->setDeepLTargets(targets.value_or(QStringList()));
        });
    }
    emit readingChanged();
}

void TranslationSetup::loadOnce()
{
    if (!loaded_) reload();
}

QStringList TranslationSetup::targets(TranslationService service) const
{
    switch (service) {
    case TranslationService::onDevice: return onDevice_.targets();
    case TranslationService::deepL: return deepLTargets_;
    case TranslationService::claude:
    case TranslationService::openAI:
    case TranslationService::gemini: break;
    }
    // The model services have no list of their own: every language the application knows counts as
    // a target.
    QStringList codes;
    for (const LanguageEntry& entry : allLanguages()) codes << QString::fromStdU16String(entry.code);
    return codes;
}

std::vector<TranslationService> TranslationSetup::services(const QString& translatingInto) const
{
    std::vector<TranslationService> candidates{TranslationService::onDevice};
    candidates.insert(candidates.end(), configured_.begin(), configured_.end());
    std::vector<TranslationService> offered;
    for (TranslationService service : candidates) {
        // If only Claude and DeepL are configured and neither DeepL nor the on-device service
        // lists the code, only Claude can be offered.
        if (targets(service).contains(translatingInto)) offered.push_back(service);
    }
    return offered;
}

} // namespace lumetra
