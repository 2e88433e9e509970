#include "app/translation/TranslationKeys.h"

#include <QStringDecoder>

namespace lumetra {

QString translationKeyringService() { return QStringLiteral("org.lumetra.Lumetra.translation"); }

std::optional<QString> readTranslationKey(SecretStore& store, const QString& account)
{
    const std::optional<QByteArray> data = store.read(translationKeyringService(), account);
    if (!data) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString key = decoder.decode(*data);
    if (decoder.hasError()) return std::nullopt;
    return key;
}

std::optional<QString> storeTranslationKey(SecretStore& store, const QString& account, const std::optional<QString>& key)
{
    if (!key || key->isEmpty()) return store.remove(translationKeyringService(), account);
    return store.write(translationKeyringService(), account, key->toUtf8());
}

} // namespace lumetra
