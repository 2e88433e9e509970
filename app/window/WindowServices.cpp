#include "app/window/WindowServices.h"

#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "app/translation/Translation.h"
#include "app/updates/DirectDistribution.h"

namespace lumetra {

WindowServices WindowServices::application()
{
    return {OutputManager::shared(), PhoneServer::shared(), QtPreferences::shared(), MacTranslator::shared(),
            DirectDistribution::shared()};
}

} // namespace lumetra
