#pragma once

// The one software-update object. Until the updater exists it only records that it was started;
// its menu commands are in place and do nothing yet.

#include <QObject>

namespace lumetra {

class DirectDistribution : public QObject {
    Q_OBJECT
public:
    static DirectDistribution& shared();

    // Called once after launch, after the output manager has started.
    void start();
    bool isStarted() const { return started_; }
    // An update check held back during a live show.
    bool deferredUpdate() const { return deferredUpdate_; }
    // When an update check is held back and no show is live: forgets it and checks now.
    void runDeferredUpdate();

    void checkForUpdates();
    void sendFeedback();

private:
    bool started_ = false;
    bool deferredUpdate_ = false;
};

// The output manager has an owner that is not in Edit mode.
bool isShowLive();

} // namespace lumetra
