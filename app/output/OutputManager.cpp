#include "app/output/OutputManager.h"

#include "app/output/OutputGeometryStore.h"
#include "app/output/ShowController.h"
#include "app/platform/QtPreferences.h"

#include <utility>

namespace lumetra {

OutputManager& OutputManager::shared()
{
    static OutputManager* manager = [] {
        auto* m = new OutputManager;
        m->geometryCommit_.setSingleShot(true);
        m->geometryCommit_.setInterval(300);
        connect(&m->geometryCommit_, &QTimer::timeout, m, &OutputManager::commitGeometry);
        return m;
    }();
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
    // The edit of the last moment reaches the project it was made for.
    if (geometryCommit_.isActive()) commitGeometry();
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
    if (owner_ && owner_->geometry()) return *owner_->geometry();
    return OutputGeometryStore::shared().geometry();
}

void OutputManager::setGeometry(const OutputGeometry& geometry)
{
    if (!geometry.isFinite()) return;
    OutputGeometryStore::shared().setGeometry(geometry);
    if (!owner_) return;
    owner_->setGeometry(geometry);
    commitFor_ = owner_;
    geometryCommit_.start();
}

void OutputManager::commitGeometry()
{
    geometryCommit_.stop();
    ShowController* controller = std::exchange(commitFor_, nullptr).data();
    // The controller's geometry of this moment: the latest edit, not the one that scheduled it.
    if (controller && controller->geometry() && controller->saveGeometry())
        controller->saveGeometry()(*controller->geometry());
}

void OutputManager::flushGeometry()
{
    if (geometryCommit_.isActive()) commitGeometry();
    OutputGeometryStore::shared().flush();
}

} // namespace lumetra
