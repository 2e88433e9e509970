#pragma once

// Which web services are ready (a key is stored) and which languages each translates into; the
// window asks it which services can fill a language, the inspector lists each one's targets.

#include "app/translation/SecretStore.h"
#include "app/translation/TranslationService.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumetra {

class OnDeviceTranslator;
class SecretStore;
class TranslationClient;

class TranslationSetup : public QObject {
    Q_OBJECT
public:
    TranslationSetup(SecretStore& keys, TranslationClient& client, OnDeviceTranslator& onDevice,
                     QObject* parent = nullptr);
    // Reads no key when made: the application reads them once its first window is on screen
    // (loadOnce), since each read is a round trip to the desktop's keyring.

    // claude, openAI, deepL, gemini with a non-empty key, in that order.
    const std::vector<TranslationService>& configured() const { return configured_; }
    // DeepL's targets; [] without DeepL or when its list could not be had.
    const QStringList& deepLTargets() const { return deepLTargets_; }

    // Reads the keys again and fetches DeepL's list; what arrives after a newer reload is
    // dropped. The keys come later: until all have come the services keep their former state.
    void reload();
    // Keys asked of the keyring have not all come yet.
    bool reading() const { return reading_ > 0; }
    // Why the keyring gave no key at the last reload, when it failed.
    const std::optional<QString>& keyringProblem() const { return keyringProblem_; }
    // Reads the keys unless they were read already.
    void loadOnce();
    QStringList targets(TranslationService service) const;
    // The on-device service first, then the configured ones, that list the code exactly.
    std::vector<TranslationService> services(const QString& translatingInto) const;

    void setConfigured(std::vector<TranslationService> services);
    void setDeepLTargets(QStringList targets);

signals:
    // configured, deepLTargets or the on-device targets changed.
    void changed();
    // reading() or keyringProblem() changed.
    void readingChanged();

private:
    void keyArrived(TranslationService service, bool present, const std::optional<KeyringFailure>& failure);

    SecretStore& keys_;
    TranslationClient& client_;
    OnDeviceTranslator& onDevice_;
    std::vector<TranslationService> configured_;
    QStringList deepLTargets_;
    quint64 fetchGeneration_ = 0;
    quint64 readGeneration_ = 0;
    int reading_ = 0;
    std::vector<TranslationService> arrived_; // services whose key came in the reload under way
    std::optional<QString> keyringProblem_;
    bool loaded_ = false;
};

} // namespace lumetra
