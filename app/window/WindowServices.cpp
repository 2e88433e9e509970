/*
 * Gathers the application's shared objects, from output to project storage, into the one value
 * that hands them on together.
 */
#include "app/window/WindowServices.h"

#include "app/document/ProfileStore.h"
#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationSetup.h"
#include "app/translation/TranslationClient.h"
#include "app/updates/DirectDistribution.h"

namespace lumetra {

WindowServices WindowServices::application()
{
    // Matched by position, so this order must follow the one WindowServices declares;
    // TranslationSetup supplies two entries.
    return {OutputManager::shared(), PhoneServer::shared(), QtPreferences::shared(), OnDeviceTranslator::shared(),
            TranslationSetup::shared(), TranslationClient::shared(), TranslationSetup::sharedKeys(),
            DirectDistribution::shared(), ProfileStore::shared()};
}

} // namespace lumetra
