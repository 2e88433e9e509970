/*
 * Gathers the process-wide shared services into one bundle of references for a window, and keeps
 * the one profile store that this bundle uses. The bundle owns nothing.
 */
#include "app/services/WindowServices.h"

#include "app/document/ProfileStore.h"
#include "app/output/OutputManager.h"
#include "app/editor/SpellChecker.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationSetup.h"
#include "app/translation/TranslationClient.h"
#include "app/updates/DirectDistribution.h"

namespace lumetra {
namespace {

// The application's saved profiles, over its preferences, loaded at first use.
ProfileStore& applicationProfiles()
{
    // A function-local static, built once even if threads race here. It is a different object from
    // the store ApplicationServices makes, though both sit on the same preferences.
    static ProfileStore store(QtPreferences::shared().store());
    return store;
}

} // namespace

WindowServices WindowServices::application()
{
    return {OutputManager::shared(), PhoneServer::shared(), QtPreferences::shared(), OnDeviceTranslator::shared(),
            TranslationSetup::shared(), TranslationClient::shared(), TranslationSetup::sharedKeys(),
            DirectDistribution::shared(), applicationProfiles(), &SpellChecker::shared()};
}

SpellChecker& WindowServices::spellChecker() const { return spelling ? *spelling : SpellChecker::shared(); }

} // namespace lumetra
