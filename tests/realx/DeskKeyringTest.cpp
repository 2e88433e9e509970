/*
 * Points the show's translation services at a fake secret service on a private bus, waits until a
 * call to it is pending, then presses Space twice through the X server. Each press must take a
 * title live while the key read stays open, which shows that reading keys does not hold up the
 * event loop.
 */
#include "tests/realx/DeskShow.h"

#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationSetup.h"

#include "tests/support/FakeSecretService.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

// A keyring that takes the application's calls and answers none (its owner stopped, or its
// unlock prompt open) while the operator runs the show: keys act when they are pressed.

namespace lumetra::testing {
namespace {

class DeskKeyring : public DeskShowFixture {};

TEST_F(DeskKeyring, KeysActAtOnceWhileTheKeyringDoesNotAnswer)
{
    PrivateSessionBus bus;
    if (!bus.started()) GTEST_SKIP() << "no dbus-daemon";
    FakeSecretService keyring(bus.connect(QStringLiteral("desk-keyring-service")));
    keyring.mode = FakeSecretService::Mode::silent;
    KeyringSecretStore keys(bus.connect(QStringLiteral("desk-keyring-client")), 120000);
    TranslationClient client;
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{keys, client, onDevice};
    const WindowServices& shared = services.window();
    // Only the translation setup, client and keys are replaced; the rest are the shared services.
    ASSERT_NE(openShow(60, false, {},
                       WindowServices{shared.output, shared.phones, shared.preferences, shared.translator, setup, client,
                                      keys, shared.updates, shared.profiles, shared.spelling}),
              nullptr);
    // Without this wait the presses could come before the read began and would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !keyring.calls.empty(); }, 5000)) << "the keys are being read";
    ASSERT_TRUE(setup.reading());

    QElapsedTimer clock;
    clock.start();
    Counts& seen = count();
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return liveIndex() == 0u; }, 5000));
    // The wait above allows 5000 ms against a limit of 2000 here, so a late GO is reported as
    // late, not as missing.
    EXPECT_LT(clock.elapsed(), 2000) << "GO waited for the keyring";
    EXPECT_EQ(seen.live, 1);
    realX().press("space");
    EXPECT_TRUE(waitUntil([&] { return liveIndex() == 1u; }, 2000));
    EXPECT_TRUE(setup.reading()) << "the keyring still has not answered";
    EXPECT_TRUE(setup.configured().empty()) << "no service is ready without its key";
}

} // namespace
} // namespace lumetra::testing
