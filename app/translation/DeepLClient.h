#pragma once

// DeepL: translating one batch of texts and listing the languages it translates into. The key's
// kind chooses the host (":fx" keys are the free plan's).

#include "app/translation/TranslationClient.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumetra {

class SecretStore;

// en -> EN-GB, pt -> PT-PT, zh-hant -> ZH-HANT, zh and zh-hans -> ZH-HANS, others upper-cased.
QString deepLTargetCode(const QString& code);
QUrl deepLHost(const TranslationHosts& hosts, const QString& key);

TranslationRequest deepLTranslateRequest(const TranslationHosts& hosts, const QStringList& texts, const QString& source,
                                         const QString& target, const QString& key);
// One string per text sent, else the "did not return one translation per speech" error.
QStringList readDeepLTranslations(const QByteArray& body, qsizetype count);
TranslationRequest deepLLanguagesRequest(const TranslationHosts& hosts, const QString& key);
// Two-letter codes and "zh-Hant", in the reply's order, once each; none when unreadable.
std::optional<QStringList> readDeepLTargets(const QByteArray& body);

std::function<void()> translateWithDeepL(TranslationClient& client, const QStringList& texts, const QString& source,
                                         const QString& target, const QString& key,
                                         std::function<void(TranslationResult<QStringList>)> done);
// None without a key (nothing sent) and for every failure.
void fetchDeepLTargets(TranslationClient& client, SecretStore& keys,
                       std::function<void(std::optional<QStringList>)> done);

// "%1 did not return one translation per speech. Try again." with the service's name.
QString notOnePerSpeechMessage(TranslationService service);

} // namespace lumetra
