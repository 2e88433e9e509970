#pragma once

// The operator's API keys, one keyring secret per web service: service = the application
// identifier + ".translation", account = the service's raw value, secret = the key in UTF-8.

#include "app/translation/SecretStore.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumetra {

QString translationKeyringService();

// The stored key of the account, later: none when absent or not UTF-8, or with why the keyring
// could not be read. A stored empty key reads as "", which every caller treats as no key.
void readTranslationKey(SecretStore& store, const QString& account,
                        std::function<void(std::optional<QString> key, std::optional<KeyringFailure> failure)> done);
// An absent or empty key removes the stored one; any other replaces it in one write, so a failed
// write leaves the old key in place. `done` gets the operator's message when nothing was stored.
void storeTranslationKey(SecretStore& store, const QString& account, const std::optional<QString>& key,
                         std::function<void(std::optional<QString> failure)> done);

// The memory store answers at once: tests read and store through these.
std::optional<QString> readTranslationKey(MemorySecretStore& store, const QString& account);
std::optional<QString> storeTranslationKey(MemorySecretStore& store, const QString& account, const std::optional<QString>& key);

} // namespace lumetra
