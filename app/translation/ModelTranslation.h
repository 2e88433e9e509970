#pragma once

// Claude, ChatGPT and Gemini translate a batch of speeches sent as JSON under a fixed system
// prompt, with a reply schema; a reply counts only when it is an object whose "translations" holds
// exactly one string per speech.

#include "app/translation/TranslationClient.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class Preferences;

struct Speech {
    QString character;
    QString text;
    bool operator==(const Speech&) const = default;
};

QString translationPrompt(const QString& source, const QString& target);
// {"speeches":[{"character":…,"text":…},…]}: compact, keys sorted.
QString speechesJSON(const std::vector<Speech>& speeches);
const nlohmann::json& translationsSchema();

// The three requests. ChatGPT and Gemini need a chosen model and throw without one; Claude falls
// back to its default. The model goes into Gemini's path escaped.
TranslationRequest claudeRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& model);
TranslationRequest openAIRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& model);
TranslationRequest geminiRequest(const TranslationHosts& hosts, const QString& prompt, const QString& message,
                                 const QString& key, const std::optional<std::string>& model);
TranslationRequest modelRequest(const TranslationHosts& hosts, TranslationService service, const QString& prompt,
                                const QString& message, const QString& key, const std::optional<std::string>& model);

// The model's reply text out of the service's reply document; "" when it cannot be found. A
// Claude refusal throws.
QString modelReplyText(TranslationService service, const QByteArray& body);
// The translations of an accepted reply text, else the "one translation per speech" error.
QStringList acceptedTranslations(const QString& replyText, qsizetype count, TranslationService service);

// The whole exchange for one batch; the model is read from the preferences now.
std::function<void()> translateWithModel(TranslationClient& client, const Preferences& preferences,
                                         const std::vector<Speech>& speeches, const QString& source,
                                         const QString& target, TranslationService service, const QString& key,
                                         std::function<void(TranslationResult<QStringList>)> done);

} // namespace lumetra
