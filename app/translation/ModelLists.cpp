/*
 * Fetches the model ids that a service offers for a key and reduces them to those worth choosing
 * for translation. listModels reads the key, sends the request from modelListRequest and passes
 * the reply to readModelList, which filters the entries and sorts them for OpenAI and Gemini. An
 * empty list is a normal result; errors of the keyring or the request reach the callback as a
 * TranslationError.
 */
#include "app/translation/ModelLists.h"

#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>

namespace lumetra {
namespace {

const char* const excludedWords[] = {"audio", "realtime", "transcribe", "tts", "image",
                                     "embedding", "moderation", "search", "aqa", "live"};

// A plain, case-sensitive substring test: "gpt-4o-realtime-preview" is dropped for the "realtime"
// inside it.
bool excluded(const QString& id)
{
    return std::any_of(std::begin(excludedWords), std::end(excludedWords),
                       [&](const char* word) { return id.contains(QLatin1String(word)); });
}

QString stringMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A method that is not a string disqualifies the model, even when "generateContent" stood before
// it in the list.
bool generatesContent(const nlohmann::json& model)
{
    const auto methods = model.find("supportedGenerationMethods");
    if (methods == model.end() || !methods->is_array()) return false;
    bool found = false;
    for (const auto& method : *methods) {
        if (!method.is_string()) return false;
        found = found || method == "generateContent";
    }
    return found;
}

} // namespace

std::optional<TranslationRequest> modelListRequest(const TranslationHosts& hosts, TranslationService service,
                                                   const QString& key)
{
    TranslationRequest request;
    request.key = key;
    switch (service) {
    case TranslationService::claude:
        request.url = serviceUrl(hosts.claude, "/v1/models?limit=100");
        request.headers = {{"x-api-key", key.toUtf8()}, {"anthropic-version", "2026-10-21"}};
        return request;
    case TranslationService::openAI:
        request.url = serviceUrl(hosts.openAI, "/v1/models");
        request.headers = {{"Authorization", "Bearer " + key.toUtf8()}};
        return request;
    case TranslationService::gemini:
        request.url = serviceUrl(hosts.gemini, "/v1beta/models?pageSize=200");
        request.headers = {{"x-goog-api-key", key.toUtf8()}};
        return request;
    case TranslationService::onDevice:
    case TranslationService::deepL: return std::nullopt;
    }
    return std::nullopt;
}

QStringList readModelList(TranslationService service, const QByteArray& body)
{
    const auto reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_object()) return {};
    // Gemini lists its models under "models", the other two under "data".
    const auto entries = reply.find(service == TranslationService::gemini ? "models" : "data");
    if (entries == reply.end() || !entries->is_array()) return {};
    QStringList ids;
    for (const auto& entry : *entries) {
        if (!entry.is_object()) continue;
        if (service == TranslationService::gemini) {
            if (!generatesContent(entry)) continue;
            QString name = stringMember(entry, "name");
            // The prefix has to go before the next test: "models/gemini-pro" becomes "gemini-pro",
            // which then starts with "gemini".
            name.remove(QStringLiteral("models/"));
            if (name.startsWith(QLatin1String("gemini")) && !excluded(name)) ids << name;
        } else {
            const QString id = stringMember(entry, "id");
            if (id.isEmpty()) continue;
            // Claude's ids are taken as they come. OpenAI's need the right start and no excluded
            // word: "o3-mini" passes, while "omni-moderation-latest" starts with "o" but falls to
            // "moderation".
            if (service == TranslationService::claude
                || ((id.startsWith(QLatin1String("gpt")) || id.startsWith(u'o')) && !excluded(id)))
                ids << id;
        }
    }
    // Claude's list keeps the order of the reply.
    if (service != TranslationService::claude) sortModelsDescending(ids);
    return ids;
}

void sortModelsDescending(QStringList& ids)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    // Without a collator the ids are still sorted downwards, but by code unit, so "gpt-9" then
    // comes before "gpt-10".
    if (U_FAILURE(status) || !collator) {
        std::sort(ids.begin(), ids.end(), std::greater<>());
        return;
    }
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // "Greater" here means "goes first", which turns the collator's ascending order round. Ids
    // that the collator holds equal stay in the order of the reply.
    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                 reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), s)
            == UCOL_GREATER;
    });
}

void listModels(TranslationClient& client, SecretStore& keys, TranslationService service,
                std::function<void(TranslationResult<QStringList>)> done)
{
    // This path calls done before listModels returns, so callers must be ready for an immediate
    // answer.
    if (!hasModelChoice(service)) return done(QStringList());
    readTranslationKey(keys, QString::fromLatin1(rawValue(service)),
                       [&client, service, done = std::move(done)](std::optional<QString> key,
                                                                  std::optional<KeyringFailure> failure) {
                           // Unlike a missing key, a keyring that fails is reported, with a
                           // message that names the service.
                           if (failure) {
                               const std::u16string_view name = serviceName(service);
                               return done(TranslationError(keyringReadFailureMessage(
                                   *failure, QString::fromUtf16(name.data(), qsizetype(name.size())))));
                           }
                           if (!key || key->isEmpty()) return done(QStringList());
                           // The request is dereferenced unchecked: hasModelChoice must hold only
                           // for services to which modelListRequest gives a request.
                           sendAndRead<QStringList>(
                               client, *modelListRequest(client.hosts(), service, *key), service,
                               [service](const QByteArray& body) { return readModelList(service, body); }, done);
                       });
}

} // namespace lumetra
