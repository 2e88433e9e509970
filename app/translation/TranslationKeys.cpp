/*
 * Reads and stores API keys through a SecretStore, which answers in callbacks. The callback
 * versions convert between text and UTF-8 bytes, and the MemorySecretStore overloads wrap them to
 * return the outcome directly. Both directions use the same keyring service name, so a stored key
 * is found again.
 */
#include "app/translation/TranslationKeys.h"

#include <QStringDecoder>

namespace lumetra {

QString translationKeyringService() { return QStringLiteral("org.lumetra.Lumetra.translation"); }

void readTranslationKey(SecretStore& store, const QString& account,
                        std::function<void(std::optional<QString> key, std::optional<KeyringFailure> failure)> done)
{
    store.read(translationKeyringService(), account,
               [done = std::move(done)](std::optional<QByteArray> data, std::optional<KeyringFailure> failure) {
                   if (!data) return done(std::nullopt, std::move(failure));
                   // Stateless makes a sequence cut off at the end of the data an error instead of
                   // keeping it for a next call.
                   QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                   // decode() converts lazily, when its result becomes a QString, so hasError()
                   // means something only after this line.
                   QString key = decoder.decode(*data);
                   if (decoder.hasError()) return done(std::nullopt, std::nullopt);
                   done(std::move(key), std::nullopt);
               });
}

void storeTranslationKey(SecretStore& store, const QString& account, const std::optional<QString>& key,
                         std::function<void(std::optional<QString> failure)> done)
{
    const KeyringAction action = !key || key->isEmpty() ? KeyringAction::remove : KeyringAction::store;
    auto report = [done = std::move(done), action](std::optional<KeyringFailure> failure) {
        done(failure ? std::optional(keyringFailureMessage(*failure, action)) : std::nullopt);
    };
    if (action == KeyringAction::remove) return store.remove(translationKeyringService(), account, std::move(report));
    store.write(translationKeyringService(), account, key->toUtf8(), std::move(report));
}

std::optional<QString> readTranslationKey(MemorySecretStore& store, const QString& account)
{
    // Written by reference from the callback, so the store must answer before the call returns.
    // The failure is dropped: an unreadable key looks like an absent one.
    std::optional<QString> result;
    readTranslationKey(static_cast<SecretStore&>(store), account,
                       [&](std::optional<QString> key, std::optional<KeyringFailure>) { result = std::move(key); });
    return result;
}

std::optional<QString> storeTranslationKey(MemorySecretStore& store, const QString& account, const std::optional<QString>& key)
{
    std::optional<QString> result;
    storeTranslationKey(static_cast<SecretStore&>(store), account, key,
                        [&](std::optional<QString> failure) { result = std::move(failure); });
    return result;
}

} // namespace lumetra
