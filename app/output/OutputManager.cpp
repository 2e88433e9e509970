#include "app/output/OutputManager.h"

#include "app/platform/QtPreferences.h"

namespace lumetra {

OutputManager& OutputManager::shared()
{
    static OutputManager* manager = new OutputManager;
    return *manager;
}

void OutputManager::start()
{
    if (started_) return;
    started_ = true;
    auto& preferences = QtPreferences::shared();
    for (const char* key : {"output.screen", "output.declined", "output.displayName", "output.enabled"})
        preferences.remove(QString::fromLatin1(key));
}

void OutputManager::setShowLive(bool live)
{
    if (showLive_ == live) return;
    showLive_ = live;
    emit showLiveChanged(live);
}

} // namespace lumetra
