#pragma once

// The models the operator's key can use with Claude, ChatGPT and Gemini, for the Translation
// settings: the first page of each service's list, filtered and ordered.

#include "app/translation/TranslationClient.h"

#include <QStringList>

#include <optional>

namespace lumetra {

class SecretStore;

// None for the services without a model choice.
std::optional<TranslationRequest> modelListRequest(const TranslationHosts& hosts, TranslationService service,
                                                   const QString& key);
// The ids to offer; [] for an unreadable reply.
QStringList readModelList(TranslationService service, const QByteArray& body);
// Descending in the locale's order with runs of digits compared by value ("gpt-10" before "gpt-9").
void sortModelsDescending(QStringList& ids);

// [] without a key or a model choice, with nothing sent; a failed request ends in its error.
void listModels(TranslationClient& client, SecretStore& keys, TranslationService service,
                std::function<void(TranslationResult<QStringList>)> done);

} // namespace lumetra
