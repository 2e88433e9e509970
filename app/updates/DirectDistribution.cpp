#include "app/updates/DirectDistribution.h"

#include "app/output/OutputManager.h"

namespace lumetra {

DirectDistribution& DirectDistribution::shared()
{
    static DirectDistribution* distribution = new DirectDistribution;
    return *distribution;
}

void DirectDistribution::start()
{
    if (started_) return;
    started_ = true;
}

void DirectDistribution::checkForUpdates()
{
    if (isShowLive()) deferredUpdate_ = true;
}

void DirectDistribution::runDeferredUpdate()
{
    if (!deferredUpdate_ || isShowLive()) return;
    deferredUpdate_ = false;
    checkForUpdates();
}

void DirectDistribution::sendFeedback() {}

bool isShowLive() { return OutputManager::shared().isShowLive(); }

} // namespace lumetra
