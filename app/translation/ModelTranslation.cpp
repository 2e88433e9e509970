/*
 * Has a language model translate a batch of speeches and accepts the answer only when it matches
 * the batch. translateWithModel joins the prompt, the speeches as JSON and the chosen model into a
 * request through modelRequest, which picks the builder for the service. The reply is unwrapped in
 * two layers: modelReplyText digs the model's text out of the service's envelope, then
 * acceptedTranslations parses that text as JSON of its own. The three builders share one schema,
 * and failures travel as TranslationError.
 */
#include "app/translation/ModelTranslation.h"

#include "app/document/Languages.h"
#include "app/translation/DeepLClient.h"

#include <QCoreApplication>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("TranslationClient", text); }

std::string utf8(const QString& s) { return s.toStdString(); }

// A body that does not parse, or is no object, becomes {}; the lookups in modelReplyText then find
// nothing and its result is "".
nlohmann::json parsedObject(const QByteArray& body)
{
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

// A language without an English name goes into the prompt as its bare code.
QString englishName(const QString& code)
{
    const auto name = languageName(code.toStdU16String(), "en");
    return name ? QString::fromStdU16String(*name) : code;
}

// The texts of the objects of `parts` that hold a string "text" (and, with a type, that type).
QString joinedTexts(const nlohmann::json& parts, const char* type)
{
    // A null type takes the text of every object in the list; otherwise a part of another type, or
    // of none, is left out. The pieces are joined with nothing between them.
    QString joined;
    if (!parts.is_array()) return joined;
    for (const auto& part : parts) {
        if (!part.is_object()) continue;
        if (type) {
            const auto kind = part.find("type");
            if (kind == part.end() || *kind != type) continue;
        }
        if (const auto text = part.find("text"); text != part.end() && text->is_string())
            joined += QString::fromStdString(text->get<std::string>());
    }
    return joined;
}

// Gives a null value for a missing key or a parent that is no object, so lookups can be chained
// without checks between them. The result is a reference into the object, which must therefore be
// a variable that outlives it, not a temporary.
const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    // Static, because the function returns a reference to it.
    static const nlohmann::json none;
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

TranslationRequest baseRequest(const QUrl& host, const QByteArray& pathAndQuery, const QString& key)
{
    TranslationRequest request;
    request.url = serviceUrl(host, pathAndQuery);
    request.key = key;
    return request;
}

} // namespace

QString translationPrompt(const QString& source, const QString& target)
{
    return QStringLiteral("You translate a play from ") + englishName(source) + QStringLiteral(" into ")
         + englishName(target)
         + QStringLiteral(
               ", for surtitles that the audience reads during the performance. You receive a JSON list of speeches, "
               "each with the character who says it. Translate each speech's text so that it reads naturally when "
               "spoken on stage: keep the tone, the register and the jokes, and keep it as short as the original "
               "allows. Do not add explanations, notes or the character's name. Return exactly one translation per "
               "speech, in the same order.");
}

QString speechesJSON(const std::vector<Speech>& speeches)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Speech& speech : speeches) list.push_back({{"character", utf8(speech.character)}, {"text", utf8(speech.text)}});
    const nlohmann::json document = {{"speeches", std::move(list)}};
    // With the replace handler, ill-formed UTF-8 turns into U+FFFD. The default handler would
    // throw a JSON exception, which the catch for TranslationError in translateWithModel does not
    // take.
    return QString::fromStdString(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Built once and shared by reference. A builder that needs another form has to change a copy, as
// geminiRequest does.
const nlohmann::json& translationsSchema()
{
    static const nlohmann::json schema = {
        {"type", "object"},
        {"properties", {{"translations", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
        {"required", {"translations"}},
        {"additionalProperties", false}};
    return schema;
}

TranslationRequest claudeRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& chosen)
{
    const std::string model = chosen.value_or(std::string(defaultClaudeModel));
    bool newer = false;
    // The test is on the start of the id, so a longer id that begins with one of these counts as
    // well.
    for (const char* prefix : {"claude-opus-5", "claude-sonnet-5-5", "claude-fable-5"})
        newer = newer || model.starts_with(prefix);
    nlohmann::json output = {{"format", {{"type", "json_schema"}, {"schema", translationsSchema()}}}};
    if (newer) output["effort"] = "medium";
    // The depth of the braces decides the JSON: a list made up wholly of pairs that start with a
    // string becomes an object, and one more pair of braces around it makes an array. "messages"
    // needs that extra pair to be an array with one message.
    nlohmann::json body = {{"model", model},
                           {"max_tokens", 16000},
                           {"system", utf8(prompt)},
                           {"messages", {{{"role", "user"}, {"content", utf8(message)}}}},
                           {"output_config", std::move(output)}};
    if (newer) body["fallbacks"] = "default";
    TranslationRequest request = baseRequest(hosts.claude, "/v1/messages", key);
    request.headers = {{"x-api-key", key.toUtf8()}, {"anthropic-version", "2026-10-21"}};
    // The header goes with the "fallbacks" member set above: both are sent for the newer models
    // and left out for the others.
    if (newer) request.headers.emplace_back("anthropic-beta", "server-side-fallback-2026-07-01");
    return withJsonBody(std::move(request), std::move(body));
}

TranslationRequest openAIRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& model)
{
    // Checked before anything is built; translateWithModel catches the throw and passes it to its
    // callback.
    if (!model)
        //: No ChatGPT model is chosen yet
        throw TranslationError(tr("Choose a model for ChatGPT in Settings > Translation."));
    nlohmann::json body = {
        {"model", *model},
        {"messages", {{{"role", "system"}, {"content", utf8(prompt)}}, {{"role", "user"}, {"content", utf8(message)}}}},
        {"response_format",
         {{"type", "json_schema"},
          {"json_schema", {{"name", "translations"}, {"strict", true}, {"schema", translationsSchema()}}}}}};
    TranslationRequest request = baseRequest(hosts.openAI, "/v1/chat/completions", key);
    request.headers = {{"Authorization", "Bearer " + key.toUtf8()}};
    return withJsonBody(std::move(request), std::move(body));
}

TranslationRequest geminiRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& model)
{
    if (!model)
        //: No Gemini model is chosen yet
        throw TranslationError(tr("Choose a model for Gemini in Settings > Translation."));
    // The stored id is escaped so that it cannot reach another path or the query.
    std::string id = *model;
    // The path below adds "models/" itself, so an id stored with the prefix would otherwise carry
    // it twice. 7 is the length of "models/".
    if (id.starts_with("models/")) id.erase(0, 7);
    // An id such as "a/b?c" becomes "a%2Fb%3Fc" and stays one path segment. The ":generateContent"
    // is added after the escaping, so its colon stays as it is.
    const QByteArray path = "/v1beta/models/" + QUrl::toPercentEncoding(QString::fromStdString(id)) + ":generateContent";
    // A copy, since the schema is shared: erasing from the original would also change the requests
    // to the other two services.
    nlohmann::json schema = translationsSchema();
    schema.erase("additionalProperties");
    nlohmann::json body = {
        {"systemInstruction", {{"parts", {{{"text", utf8(prompt)}}}}}},
        {"contents", {{{"role", "user"}, {"parts", {{{"text", utf8(message)}}}}}}},
        {"generationConfig", {{"responseMimeType", "application/json"}, {"responseSchema", std::move(schema)}}}};
    TranslationRequest request = baseRequest(hosts.gemini, path, key);
    request.headers = {{"x-goog-api-key", key.toUtf8()}};
    return withJsonBody(std::move(request), std::move(body));
}

// Whatever is neither OpenAI nor Claude is treated as Gemini, so callers must pass one of these
// three services. modelReplyText makes the same assumption.
TranslationRequest modelRequest(const TranslationHosts& hosts, TranslationService service, const QString& prompt,
                                const QString& message, const QString& key, const std::optional<std::string>& model)
{
    if (service == TranslationService::openAI) return openAIRequest(hosts, prompt, message, key, model);
    if (service == TranslationService::claude) return claudeRequest(hosts, prompt, message, key, model);
    return geminiRequest(hosts, prompt, message, key, model);
}

QString modelReplyText(TranslationService service, const QByteArray& body)
{
    const nlohmann::json reply = parsedObject(body);
    if (service == TranslationService::claude) {
        // This has to come before the text is read: a refusal would otherwise be reported as a
        // wrong number of translations, or as whatever its text led to.
        if (member(reply, "stop_reason") == "refusal")
            //: Claude refused to translate a batch
            throw TranslationError(tr("Claude declined to translate part of the script."));
        // Content parts of other types than "text" are left out, since their words would spoil the
        // JSON that acceptedTranslations parses.
        return joinedTexts(member(reply, "content"), "text");
    }
    if (service == TranslationService::openAI) {
        const nlohmann::json& choices = member(reply, "choices");
        // The check for an empty list guards choices[0]: indexing past the end of a constant JSON
        // array is undefined.
        if (!choices.is_array() || choices.empty()) return {};
        const nlohmann::json& content = member(member(choices[0], "message"), "content");
        return content.is_string() ? QString::fromStdString(content.get<std::string>()) : QString();
    }
    const nlohmann::json& candidates = member(reply, "candidates");
    if (!candidates.is_array() || candidates.empty()) return {};
    return joinedTexts(member(member(candidates[0], "content"), "parts"), nullptr);
}

// The whole text must be JSON. An empty text, or a sentence in front of the object, fails to
// parse; member then gives null and the batch is rejected.
QStringList acceptedTranslations(const QString& replyText, qsizetype count, TranslationService service)
{
    const QByteArray bytes = replyText.toUtf8();
    const auto reply = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const nlohmann::json& list = member(reply, "translations");
    QStringList texts;
    if (list.is_array()) {
        for (const auto& entry : list) {
            // Refused at once, not skipped: two strings and a number for two speeches would
            // otherwise pass the count.
            if (!entry.is_string()) throw TranslationError(notOnePerSpeechMessage(service));
            texts << QString::fromStdString(entry.get<std::string>());
        }
    }
    // The array is tested again because a missing list leaves texts empty, which would equal a
    // count of 0.
    if (!list.is_array() || texts.size() != count) throw TranslationError(notOnePerSpeechMessage(service));
    return texts;
}

std::function<void()> translateWithModel(TranslationClient& client, const Preferences& preferences,
                                         const std::vector<Speech>& speeches, const QString& source,
                                         const QString& target, TranslationService service, const QString& key,
                                         std::function<void(TranslationResult<QStringList>)> done)
{
    TranslationRequest request;
    try {
        request = modelRequest(client.hosts(), service, translationPrompt(source, target), speechesJSON(speeches),
                               key, translationModel(service, preferences));
    } catch (const TranslationError& error) {
        // A missing model goes to done through failLater, like other failures, and not to the
        // caller as an exception. Nothing was sent, so the function returned has nothing to do.
        failLater(&client, [done = std::move(done), error] { done(error); });
        return [] {};
    }
    // Taken now so that the reader holds a number and not a reference to the caller's speeches,
    // which may be gone when the reply comes.
    const qsizetype count = qsizetype(speeches.size());
    return sendAndRead<QStringList>(
        client, request, service,
        [service, count](const QByteArray& body) {
            return acceptedTranslations(modelReplyText(service, body), count, service);
        },
        std::move(done));
}

} // namespace lumetra
