#pragma once

// The operator's API keys, one keyring secret per web service: service = the application
// identifier + ".translation", account = the service's raw value, secret = the key in UTF-8.

#include "app/translation/SecretStore.h"

#include <QString>

#include <optional>

namespace lumetra {

QString translationKeyringService();

// The stored key of the account; none when absent, unreadable or not UTF-8. A stored empty key
// reads as "", which every caller treats as no key.
std::optional<QString> readTranslationKey(SecretStore& store, const QString& account);
// An absent or empty key removes the stored one; any other replaces it in one write, so a failed
// write leaves the old key in place. Returns why nothing was stored, when it was not.
std::optional<QString> storeTranslationKey(SecretStore& store, const QString& account, const std::optional<QString>& key);

} // namespace lumetra
