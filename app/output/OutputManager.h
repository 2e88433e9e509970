#pragma once

// The one app-wide owner of the titles display. For now it holds what the shell and the windows
// start and ask: the once-per-run start, the owning show controller, whether a show is live, the
// status the windows report and the routing of geometry edits; the display itself is not built yet.

#include "app/document/OutputGeometry.h"
#include "app/output/ShowController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace lumetra {

class OutputManager : public QObject {
    Q_OBJECT
public:
    static OutputManager& shared();

    // Once per run (later calls return at once): drops the obsolete output preference keys.
    void start();
    bool isStarted() const { return started_; }

    // The controller that drives the titles display and the phones.
    ShowController* owner() const { return owner_.data(); }
    void setOwner(ShowController* owner);
    // Re-applies the titles display after a change of owner, mode or settings.
    void refresh();
    int refreshCount() const { return refreshCount_; }
    // Moves the application's new windows off the titles display on the next turn.
    void placeWindowsSoon() {}

    // A window's show controller drives the display and is out of Edit mode.
    bool isShowLive() const;
    void setShowLive(bool live);

    // Whether the titles display shows titles: the owner is in Show (Edit shows them only with
    // the preference "output.inEdit").
    bool showsTitles() const;
    // The name of the chosen titles display while it is disconnected.
    std::optional<QString> lostName() const { return lostName_; }
    void setLostName(std::optional<QString> name);
    QStringList warnings() const { return warnings_; }
    void setWarnings(QStringList warnings);

    // The owner's geometry when it has one, else the application's stored geometry.
    OutputGeometry currentGeometry() const;
    // An edit from the projection settings: the stored geometry and the owner's take it at once;
    // the owner's project gets it 0.3 s after the last edit, through its saveGeometry hook.
    void setGeometry(const OutputGeometry& geometry);
    // Writes a pending geometry into the owner's project and the pending stored geometry into the
    // preferences now; run before a window closes or saves and when the owner changes, so an edit
    // younger than the debounce is never lost.
    void flushGeometry();

signals:
    void showLiveChanged(bool live);
    // The owner, the lost display or the warnings changed.
    void statusChanged();

private:
    void commitGeometry();

    bool started_ = false;
    bool showLive_ = false;
    bool lastLive_ = false;
    QPointer<ShowController> owner_;
    int refreshCount_ = 0;
    std::optional<QString> lostName_;
    QStringList warnings_;
    QTimer geometryCommit_;
    QPointer<ShowController> commitFor_; // the owner when the pending commit was scheduled
};

} // namespace lumetra
