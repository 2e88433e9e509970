/*
 * Prints the request a translation service would be sent, or what is read from a raw reply given
 * on the input; the request is shown and not sent. DeepL has its own functions for both
 * directions, while the other services share a prompt and a model request. In the request and
 * reply commands a TranslationError is an ordinary result, printed as an error object, whereas a
 * bad argument or input field throws Failure.
 */
#include "tools/probe/Probe.h"

#include "app/translation/DeepLClient.h"
#include "app/translation/ModelLists.h"
#include "app/translation/ModelTranslation.h"

#include <QString>

namespace lumetra::probe {
namespace {

// The on-device service is a known name but is refused like an unknown one, so callers need no
// branch for it.
TranslationService serviceArgument(const Args& a)
{
    const std::string& raw = a.at(0, "SERVICE");
    const auto service = translationServiceFromRaw(raw);
    if (!service || *service == TranslationService::onDevice)
        throw Failure("SERVICE must be deepL, claude, openAI or gemini: " + raw);
    return *service;
}

// Callers pass null for a missing key, so missing and null both give a null QString, for which
// isEmpty is true.
QString qstring(const nlohmann::json& value, const char* what)
{
    if (value.is_null()) return {};
    if (!value.is_string()) throw Failure(std::string("\"") + what + "\" must be a string or null");
    return QString::fromStdString(value.get<std::string>());
}

// A missing key gives an empty list. A null entry is kept as an empty string, so later entries
// hold their positions and texts still match speakers by index.
QStringList strings(const nlohmann::json& input, const char* key)
{
    QStringList list;
    if (!input.contains(key)) return list;
    if (!input[key].is_array()) throw Failure(std::string("\"") + key + "\" must be a list of strings");
    for (const auto& entry : input[key]) list << qstring(entry, key);
    return list;
}

nlohmann::json described(const TranslationRequest& request)
{
    auto headers = nlohmann::json::object();
    // An object holds one value for a name, so a repeated header keeps the last one, and the names
    // come out sorted.
    for (const auto& [name, value] : request.headers) headers[name.toStdString()] = value.toStdString();
    // FullyEncoded prints the address with its percent escapes, so a space shows as %20.
    return {{"method", request.method.toStdString()},
            {"url", request.url.toString(QUrl::FullyEncoded).toStdString()},
            {"headers", headers},
            {"body", request.body ? *request.body : nlohmann::json()}};
}

// translation-request SERVICE < {"texts", "speakers", "source", "target", "model", "key"}
// -> {"method", "url", "headers", "body"} or {"error"}.
const Registrar translationRequest("translation-request", [](const Args& a, std::istream& in, std::ostream& out) {
    const TranslationService service = serviceArgument(a);
    const nlohmann::json input = readJson(in);
    if (!input.is_object()) throw Failure("expected a JSON object");
    const QStringList texts = strings(input, "texts");
    const QStringList speakers = strings(input, "speakers");
    const QString source = qstring(input.value("source", nlohmann::json()), "source");
    const QString target = qstring(input.value("target", nlohmann::json()), "target");
    const QString key = qstring(input.value("key", nlohmann::json()), "key");
    std::optional<std::string> model;
    // A missing, null or empty model leaves the option unset, and modelRequest is then called
    // without one.
    if (const QString m = qstring(input.value("model", nlohmann::json()), "model"); !m.isEmpty()) model = m.toStdString();
    try {
        // Returning the void result of print ends the command here. Speakers and model do not
        // enter the DeepL request.
        if (service == TranslationService::deepL)
            return print(out, described(deepLTranslateRequest(standardTranslationHosts(), texts, source, target, key)));
        std::vector<Speech> speeches;
        // value gives an empty string past the end of the list, so speakers may be shorter than
        // texts: with 3 texts and 1 speaker, the last two speeches have an empty speaker. Extra
        // speakers are ignored.
        for (qsizetype i = 0; i < texts.size(); ++i) speeches.push_back({speakers.value(i), texts[i]});
        print(out, described(modelRequest(standardTranslationHosts(), service, translationPrompt(source, target),
                                          speechesJSON(speeches), key, model)));
    } catch (const TranslationError& error) {
        print(out, {{"error", error.message.toStdString()}});
    }
});

// translation-reply SERVICE --count N [--status CODE] < the raw reply body
// -> {"translations"} or {"error"}.
const Registrar translationReply("translation-reply", [](const Args& a, std::istream& in, std::ostream& out) {
    const TranslationService service = serviceArgument(a);
    const long long count = a.integer("count");
    const int status = int(a.optionalInteger("status").value_or(200));
    const QByteArray body = QByteArray::fromStdString(readAll(in));
    try {
        // Codes 200 to 299 count as success, and so does a missing --status. Throwing inside the
        // try prints a failed status in the same form as a reply that cannot be read.
        if (status < 200 || status > 299) throw TranslationError(translationFailureMessage(status, body, service));
        // A DeepL body is read in one step. For a model, the reply text is first taken out of the
        // body of that service and then turned into translations, with the expected count passed
        // along.
        const QStringList texts = service == TranslationService::deepL
                                    ? readDeepLTranslations(body, qsizetype(count))
                                    : acceptedTranslations(modelReplyText(service, body), qsizetype(count), service);
        nlohmann::json list = nlohmann::json::array();
        for (const QString& text : texts) list.push_back(text.toStdString());
        print(out, {{"translations", list}});
    } catch (const TranslationError& error) {
        print(out, {{"error", error.message.toStdString()}});
    }
});

// models SERVICE < a raw model-list reply -> the ids to offer, in order.
const Registrar models("models", [](const Args& a, std::istream& in, std::ostream& out) {
    const TranslationService service = serviceArgument(a);
    nlohmann::json list = nlohmann::json::array();
    // The body is handed over as raw bytes, and the ids keep the order readModelList gives them.
    for (const QString& id : readModelList(service, QByteArray::fromStdString(readAll(in)))) list.push_back(id.toStdString());
    print(out, list);
});

} // namespace
} // namespace lumetra::probe
