// The keyring through the Secret Service on a private session bus, with a stand-in service that
// answers, hangs or has its prompt cancelled.

#include "FakeService.h"

#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/settings/TranslationSettings.h"
#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"
#include "app/translation/WebTranslation.h"

#include "tests/support/FakeSecretService.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra {
namespace {

using testing::FakeSecretService;
using testing::runUntil;

class Keyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.started()) GTEST_SKIP() << "no dbus-daemon";
        web.handler = testing::deepLEcho;
        service = std::make_unique<FakeSecretService>(bus.connect(QStringLiteral("keyring-service")));
        keys = std::make_unique<KeyringSecretStore>(bus.connect(QStringLiteral("keyring-client")), 1000);
    }

    std::optional<QString> store(const QString& account, const std::optional<QString>& key)
    {
        bool ended = false;
        std::optional<QString> failure;
        storeTranslationKey(*keys, account, key, [&](std::optional<QString> f) {
            failure = std::move(f);
            ended = true;
        });
        EXPECT_TRUE(runUntil([&] { return ended; }));
        return failure;
    }
    std::pair<std::optional<QString>, std::optional<KeyringFailure>> read(const QString& account)
    {
        bool ended = false;
        std::pair<std::optional<QString>, std::optional<KeyringFailure>> result;
        readTranslationKey(*keys, account, [&](std::optional<QString> key, std::optional<KeyringFailure> failure) {
            result = {std::move(key), std::move(failure)};
            ended = true;
        });
        EXPECT_TRUE(runUntil([&] { return ended; }));
        return result;
    }

    testing::PrivateSessionBus bus;
    testing::FakeService web;
    std::unique_ptr<FakeSecretService> service;
    std::unique_ptr<KeyringSecretStore> keys;
};

TEST_F(Keyring, StoresReadsAndRemovesAKeyThroughTheSecretService)
{
    EXPECT_EQ(store("deepL", QStringLiteral("clé")), std::nullopt);
    EXPECT_EQ(service->items.at("deepL"), QByteArray("clé").toBase64());
    EXPECT_EQ(read("deepL").first, QStringLiteral("clé"));
    EXPECT_EQ(read("claude"), (std::pair<std::optional<QString>, std::optional<KeyringFailure>>{}));
    EXPECT_EQ(store("deepL", std::nullopt), std::nullopt);
    EXPECT_TRUE(service->items.empty());
}

// The application makes its keyring store before its first window and reads the keys only after
// it: making the store must not wait for the session bus, which may have to be started first. It
// joins the bus on its first call.
TEST_F(Keyring, TheDefaultStoreJoinsTheSessionBusOnItsFirstCall)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection watcher = bus.connect(QStringLiteral("keyring-watcher"));
    const auto peers = [&] {
        const QStringList names = watcher.interface()->registeredServiceNames().value();
        return std::count_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(u':'); });
    };
    const auto before = peers();
    keys = std::make_unique<KeyringSecretStore>();
    EXPECT_EQ(peers(), before);
    EXPECT_EQ(store("deepL", QStringLiteral("clé")), std::nullopt);
    EXPECT_EQ(peers(), before + 1);
    EXPECT_EQ(read("deepL").first, QStringLiteral("clé"));
}

// A keyring that takes calls and answers none (its owner stopped): nothing waits on it. The event
// loop runs on at once, the setup shows the services not ready while it reads, and a job that
// needs a key waits, then says why it cannot run.
TEST_F(Keyring, AKeyringThatDoesNotAnswerHoldsNothingAndTheJobSaysWhy)
{
    service->mode = FakeSecretService::Mode::silent;
    TranslationClient client{testing::hostsAt(web.url())};
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{*keys, client, onDevice};
    setup.reload();
    EXPECT_TRUE(setup.reading());
    EXPECT_TRUE(setup.configured().empty());

    QElapsedTimer clock;
    clock.start();
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    ASSERT_TRUE(runUntil([&] { return ticked; }));
    EXPECT_LT(clock.elapsed(), 500) << "the event loop was held";
    EXPECT_TRUE(setup.reading());

    QTemporaryDir dir;
    Preferences preferences(std::filesystem::path(dir.filePath("p.json").toStdString()));
    TranslationServices services{client, *keys, preferences};
    TranslationProgress progress;
    std::optional<TranslationResult<QStringList>> result;
    translateSpeeches(services, {{"A", "Hello"}}, "en", "fr", TranslationService::deepL, &progress,
                      [&](TranslationResult<QStringList> r) { result = std::move(r); });
    EXPECT_FALSE(result) << "the job waits for its key";
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(std::holds_alternative<TranslationError>(*result));
    EXPECT_EQ(std::get<TranslationError>(*result).message,
              "The keyring did not answer (Secret Service), so the key for DeepL could not be read.");
    EXPECT_TRUE(web.requests.empty());
    ASSERT_TRUE(runUntil([&] { return !setup.reading(); }, 5000));
    EXPECT_TRUE(setup.configured().empty());
    EXPECT_EQ(setup.keyringProblem(),
              "The keyring did not answer (Secret Service), so the key for Claude could not be read.");
}

// A keyring that answers late: the job waits for the key and then runs.
TEST_F(Keyring, AJobWaitsForAKeyThatComesLate)
{
    ASSERT_EQ(store("deepL", QStringLiteral("dk")), std::nullopt);
    service->answerDelayMs = 150;
    TranslationClient client{testing::hostsAt(web.url())};
    QTemporaryDir dir;
    Preferences preferences(std::filesystem::path(dir.filePath("p.json").toStdString()));
    TranslationServices services{client, *keys, preferences};
    TranslationProgress progress;
    std::optional<TranslationResult<QStringList>> result;
    translateSpeeches(services, {{"A", "Hello"}}, "en", "fr", TranslationService::deepL, &progress,
                      [&](TranslationResult<QStringList> r) { result = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(std::holds_alternative<QStringList>(*result));
    EXPECT_EQ(std::get<QStringList>(*result), QStringList{"fr:Hello"});
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(web.requests[0].header("authorization"), "DeepL-Auth-Key dk");
}

// With no keyring yet the service asks the operator to choose its password; cancelling that is
// said as such, and Settings shows it waits while the prompt is open.
TEST_F(Keyring, ACancelledPasswordPromptIsSaidSoAndSettingsShowsTheWait)
{
    service->mode = FakeSecretService::Mode::dismissPrompt;
    service->promptMs = 400;
    TranslationClient client{testing::hostsAt(web.url())};
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{*keys, client, onDevice};
    QTemporaryDir dir;
    Preferences store(std::filesystem::path(dir.filePath("p.json").toStdString()));
    QtPreferences preferences(store);
    TranslationSettings tab(setup, client, *keys, preferences);
    tab.show();
    ServiceSettings* deepL = tab.section(TranslationService::deepL);
    deepL->keyField()->setText(QStringLiteral("dk"));
    deepL->saveButton()->click();
    EXPECT_TRUE(deepL->waitingLabel()->isVisibleTo(&tab));
    ASSERT_TRUE(runUntil([&] { return service->openPrompts == 1; }, 5000));
    ASSERT_TRUE(runUntil([&] { return keys->prompting(); }, 5000));
    EXPECT_EQ(deepL->waitingLabel()->text(), "Waiting for the keyring: answer its password prompt to go on.");
    ASSERT_TRUE(runUntil([&] { return deepL->problem().has_value(); }, 5000));
    EXPECT_EQ(*deepL->problem(), "The keyring's password prompt was cancelled: the key was not stored.");
    EXPECT_NE(*deepL->problem(), noKeyringMessage());
    EXPECT_FALSE(keys->prompting());
    EXPECT_EQ(deepL->keyField()->text(), "dk") << "kept to try again";
    EXPECT_TRUE(service->items.empty());
}

} // namespace
} // namespace lumetra
