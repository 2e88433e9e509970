#pragma once

// The one app-wide owner of the titles display. For now it holds what the shell starts and asks:
// the once-per-run start and whether a show is live; the display itself comes with the output
// subsystem.

#include <QObject>

namespace lumetra {

class OutputManager : public QObject {
    Q_OBJECT
public:
    static OutputManager& shared();

    // Once per run (later calls return at once): drops the obsolete output preference keys.
    void start();
    bool isStarted() const { return started_; }

    // A window's show controller drives the display and is out of Edit mode.
    bool isShowLive() const { return showLive_; }
    void setShowLive(bool live);

signals:
    void showLiveChanged(bool live);

private:
    bool started_ = false;
    bool showLive_ = false;
};

} // namespace lumetra
