#include "app/output/OutputManager.h"

#include "app/output/ShowController.h"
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

void OutputManager::setOwner(ShowController* owner)
{
    if (owner_ == owner) return;
    owner_ = owner;
    emit statusChanged();
}

void OutputManager::refresh()
{
    ++refreshCount_;
    const bool live = isShowLive();
    if (live != lastLive_) {
        lastLive_ = live;
        emit showLiveChanged(live);
    }
    emit statusChanged();
}

bool OutputManager::isShowLive() const { return showLive_ || (owner_ && !owner_->editing()); }

void OutputManager::setShowLive(bool live)
{
    if (showLive_ == live) return;
    showLive_ = live;
    emit showLiveChanged(isShowLive());
}

bool OutputManager::showsTitles() const
{
    if (!owner_) return false;
    if (!owner_->editing()) return true;
    return QtPreferences::shared().store().boolean("output.inEdit").value_or(false);
}

void OutputManager::setLostName(std::optional<QString> name)
{
    if (lostName_ == name) return;
    lostName_ = std::move(name);
    emit statusChanged();
}

void OutputManager::setWarnings(QStringList warnings)
{
    if (warnings_ == warnings) return;
    warnings_ = std::move(warnings);
    emit statusChanged();
}

OutputGeometry OutputManager::currentGeometry() const
{
    if (owner_ && owner_->geometry) return *owner_->geometry;
    return OutputGeometry{};
}

} // namespace lumetra
