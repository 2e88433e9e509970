/*
 * Builds DeepL's requests for translating a batch and for listing its target languages, and turns
 * the replies into string lists. translateWithDeepL hands sendAndRead the request together with a
 * reader that checks the number of texts. fetchDeepLTargets takes one step more: it reads the key
 * from the store first, then sends. Both requests pass through deepLRequest, so host and
 * authorization follow from the same key.
 */
#include "app/translation/DeepLClient.h"

#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"

#include <QCoreApplication>

namespace lumetra {
namespace {

// Parsing runs with exceptions off, so malformed bytes give a discarded value. That, and JSON
// other than an object, becomes {}, which lets the caller look members up without a check.
nlohmann::json parsedObject(const QByteArray& body)
{
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

TranslationRequest deepLRequest(const TranslationHosts& hosts, const QString& key, const QByteArray& pathAndQuery)
{
    TranslationRequest request;
    request.url = serviceUrl(deepLHost(hosts, key), pathAndQuery);
    request.headers = {{"Authorization", "DeepL-Auth-Key " + key.toUtf8()}};
    request.key = key;
    return request;
}

} // namespace

QString notOnePerSpeechMessage(TranslationService service)
{
    const std::u16string_view name = serviceName(service);
    //: A service's reply did not hold one translation per speech; %1 is the service ("DeepL")
    return QCoreApplication::translate("TranslationClient", "%1 did not return one translation per speech. Try again.")
        .arg(QString::fromUtf16(name.data(), qsizetype(name.size())));
}

// The special cases need a bare code: "en" becomes "EN-GB", while "en-US" matches none of them and
// comes out as "EN-US".
QString deepLTargetCode(const QString& code)
{
    const QString lower = code.toLower();
    if (lower == QLatin1String("en")) return QStringLiteral("EN-GB");
    if (lower == QLatin1String("pt")) return QStringLiteral("PT-PT");
    if (lower == QLatin1String("zh-hant")) return QStringLiteral("ZH-HANT");
    if (lower == QLatin1String("zh") || lower == QLatin1String("zh-hans")) return QStringLiteral("ZH-HANS");
    return code.toUpper();
}

QUrl deepLHost(const TranslationHosts& hosts, const QString& key)
{
    return key.endsWith(QLatin1String(":fx")) ? hosts.deepLFree : hosts.deepLPaid;
}

// The texts go out as one array in their given order, and position alone ties a translation to its
// speech. The source is cut to two letters, so "zh-Hant" is sent as "ZH", while the target keeps
// its variant.
TranslationRequest deepLTranslateRequest(const TranslationHosts& hosts, const QStringList& texts, const QString& source,
                                         const QString& target, const QString& key)
{
    nlohmann::json text = nlohmann::json::array();
    for (const QString& t : texts) text.push_back(t.toStdString());
    nlohmann::json body = {{"text", std::move(text)}, {"target_lang", deepLTargetCode(target).toStdString()}};
    // Without a source DeepL recognises the language itself.
    if (!source.isEmpty()) body["source_lang"] = source.left(2).toUpper().toStdString();
    return withJsonBody(deepLRequest(hosts, key, "/v2/translate"), std::move(body));
}

QStringList readDeepLTranslations(const QByteArray& body, qsizetype count)
{
    const nlohmann::json reply = parsedObject(body);
    QStringList texts;
    if (const auto list = reply.find("translations"); list != reply.end() && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            if (const auto text = entry.find("text"); text != entry.end() && text->is_string())
                texts << QString::fromStdString(text->get<std::string>());
        }
    }
    // An entry skipped above leaves the list short: with three texts sent and one unusable entry,
    // 2 != 3 rejects the whole batch. Otherwise the later translations would move up to the wrong
    // speeches.
    if (texts.size() != count) throw TranslationError(notOnePerSpeechMessage(TranslationService::deepL));
    return texts;
}

TranslationRequest deepLLanguagesRequest(const TranslationHosts& hosts, const QString& key)
{
    return deepLRequest(hosts, key, "/v2/languages?type=target");
}

// An empty array is a readable reply and gives an empty list, not none. An entry that is no object
// rejects the reply, while an object without a string "language" is only passed over.
std::optional<QStringList> readDeepLTargets(const QByteArray& body)
{
    const auto reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_array()) return std::nullopt;
    QStringList codes;
    for (const auto& entry : reply) {
        if (!entry.is_object()) return std::nullopt;
        const auto language = entry.find("language");
        if (language == entry.end() || !language->is_string()) continue;
        QString code = QString::fromStdString(language->get<std::string>()).toLower();
        // Variants fold together: "en-gb" and "en-us" both become "en", listed once. Traditional
        // Chinese keeps its own code, because left(2) would merge it with "zh".
        code = code == QLatin1String("zh-hant") ? QStringLiteral("zh-Hant") : code.left(2);
        if (!codes.contains(code)) codes << code;
    }
    return codes;
}

std::function<void()> translateWithDeepL(TranslationClient& client, const QStringList& texts, const QString& source,
                                         const QString& target, const QString& key,
                                         std::function<void(TranslationResult<QStringList>)> done)
{
    const qsizetype count = texts.size();
    return sendAndRead<QStringList>(client, deepLTranslateRequest(client.hosts(), texts, source, target, key),
                                    TranslationService::deepL,
                                    [count](const QByteArray& body) { return readDeepLTranslations(body, count); },
                                    std::move(done));
}

// A keyring failure is dropped here and ends as none, like a missing key. The client is held by
// reference across both waits, so it must outlive them.
void fetchDeepLTargets(TranslationClient& client, SecretStore& keys, std::function<void(std::optional<QStringList>)> done)
{
    readTranslationKey(keys, QString::fromLatin1(rawValue(TranslationService::deepL)),
                       [&client, done = std::move(done)](std::optional<QString> key, std::optional<KeyringFailure>) {
                           if (!key || key->isEmpty()) return done(std::nullopt);
                           client.send(deepLLanguagesRequest(client.hosts(), *key), TranslationService::deepL,
                                       [done](TranslationResult<QByteArray> reply) {
                                           if (auto* body = std::get_if<QByteArray>(&reply)) return done(readDeepLTargets(*body));
                                           done(std::nullopt);
                                       });
                       });
}

} // namespace lumetra
