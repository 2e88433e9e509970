#pragma once

// The one app-wide owner of the titles display: the connected displays and the one chosen for the
// titles (remembered, or asked about once), the owning show controller whose show the display and
// the phones follow, the titles and preview windows, the keep-awake of a live show, and the
// routing of geometry edits to the stored geometry and the owner's project.

#include "app/document/OutputGeometry.h"
#include "app/output/AdjustMode.h"
#include "app/output/Displays.h"
#include "app/output/OutputSurface.h"
#include "app/output/ShowController.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QScreen;
class QWidget;

namespace lumetra {

class KeepAwake;
class OutputGeometryStore;
class OutputView;
class QtPreferences;

// Asks the operator which display shows the titles. `answer` gets 1000 for the first name, 1001
// for the next, and 1000 + names.size() for "Not Now".
class DisplayQuestion {
public:
    virtual ~DisplayQuestion() = default;
    virtual void ask(QWidget* host, const QStringList& names, std::function<void(int response)> answer) = 0;
};

// The question as a window-modal alert on the document window.
class AlertDisplayQuestion : public DisplayQuestion {
public:
    void ask(QWidget* host, const QStringList& names, std::function<void(int response)> answer) override;
};

class OutputManager : public QObject {
    Q_OBJECT
public:
    // The services are the caller's and outlive the manager.
    OutputManager(QtPreferences& preferences, OutputGeometryStore& geometryStore, DisplayProvider& displays,
                  KeepAwake& keepAwake, DisplayQuestion& question, QObject* parent = nullptr);
    ~OutputManager() override;

    // Once per run (later calls return at once): drops the obsolete output preference keys,
    // follows screen changes and reads the displays.
    void start();
    bool isStarted() const { return started_; }

    const std::vector<ConnectedDisplay>& displays() const { return displays_; }
    const std::optional<ConnectedDisplay>& target() const { return target_; }
    void setTarget(std::optional<ConnectedDisplay> target);
    // The name of the chosen titles display while it is disconnected.
    const std::optional<QString>& lostName() const { return lostName_; }
    void setLostName(std::optional<QString> name);
    const QStringList& warnings() const { return warnings_; }
    void setWarnings(QStringList warnings);

    // The controller that drives the titles display and the phones; held weakly, so a destroyed
    // controller is never used.
    ShowController* owner() const { return owner_.data(); }
    void setOwner(ShowController* owner);
    // Whether a controller may become the owner: no other window is running a show on the
    // display. A live show keeps its display until its window leaves Show or closes.
    bool mayTakeDisplay(const ShowController* controller) const;
    // What the projection settings are adjusting; every assignment refreshes.
    std::optional<AdjustMode> adjustMode() const { return adjustMode_; }
    void setAdjustMode(std::optional<AdjustMode> mode);

    // Re-reads the displays and chooses the titles display.
    void refreshDisplays();
    // Re-applies everything that depends on the owner, the mode and the preferences.
    void refresh();
    // Window placement: the operator's windows (document windows, Settings, the preview) live on
    // the main display, wholly. The first time it is seen visible, a window from another display,
    // or one given no place of its own, is centred there, shrunk to fit; one already placed on it
    // is moved only as far as it sticks out of its visible area. Later windows move only while the
    // titles window is up and the window sits on the titles display. Frameless
    // windows, popups, window-modal dialogs (which follow their parent) and the titles window
    // itself are never moved. Nothing moves where the window system places windows itself.
    void moveToMainScreen(QWidget* window);
    void placeWindow(QWidget* window);
    // A window was shown, activated or moved.
    void windowChanged(QWidget* window);
    void moveWindowsOffTarget();
    // Places every window not yet placed on the next turn of the event loop, then moves windows
    // off the titles display and asks which display shows the titles.
    void placeWindowsSoon();

    // A window's show controller drives the display and is out of Edit mode.
    bool isShowLive() const;
    // A live show has put a title on the display (a blackout included): it is under way.
    bool isOnAir() const;

    // Whether the titles window must be up: while adjusting; else the owner is in Show, or in Edit
    // with the preference "output.inEdit".
    bool showsTitles() const;
    // The displays that may carry the titles: neither the main display, nor a built-in one, nor a
    // mirror of the main display.
    std::vector<ConnectedDisplay> candidateDisplays() const;
    // Asks which display shows the titles, once per set of candidates and run. During a show under
    // way the question waits for the show's end, and the titles stay on their display meanwhile.
    void askWhichDisplay();
    void chooseDisplay(int response, const std::vector<ConnectedDisplay>& choices);
    // Finds the document window the display question is asked on; replaceable for tests.
    void setHostWindowFinder(std::function<QWidget*()> finder) { hostFinder_ = std::move(finder); }

    // The owner's geometry when it has one, else the application's stored geometry.
    OutputGeometry currentGeometry() const;
    // An edit from the projection settings: the stored geometry and the owner's take it at once;
    // the owner's project gets it 0.3 s after the last edit, through its saveGeometry hook.
    void setGeometry(const OutputGeometry& geometry);
    // Writes a pending geometry into the owner's project and the pending stored geometry into the
    // preferences now; run before a window closes or saves and when the owner changes, so an edit
    // younger than the debounce is never lost.
    void flushGeometry();
    // The pixel size the geometry is drawn on: the titles display's, else the owner's device's.
    QSizeF outputPixelSize() const;
    // The lines shown while the geometry is adjusted.
    std::vector<std::u16string> adjustmentSample() const;

    // What the titles window and the preview show now.
    std::vector<std::u16string> displayedLines() const;
    // During a show, the lines a GO may put on the display next: the playhead's title and the one
    // after the live title, in the projected language.
    std::vector<std::vector<std::u16string>> upcomingLines() const;
    OutputSurfaceContent surfaceContent() const;

    // Creates, moves or removes the titles window.
    void updateWindow();
    QWidget* titlesWindow() const;
    void openPreview();
    void previewClosed();
    bool isPreviewOpen() const { return previewOpen_; }
    QWidget* previewWindow() const;
    // Begins or ends the keep-awake of a live show.
    void updateKeepAwake();
    // A show is live and nothing could keep the displays awake.
    bool isKeepAwakeUnavailable() const;

signals:
    void showLiveChanged(bool live);
    // The owner, the displays, the target, the lost display, the warnings, the preview or the
    // keep-awake changed; emitted only when one of them did.
    void statusChanged();
    void ownerChanged();
    void adjustModeChanged();
    void previewOpenChanged(bool open);
    // Something the titles picture shows may have changed.
    void pictureChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPlaceable(QWidget* window) const;
    QScreen* mainScreen() const;
    QScreen* targetScreen() const;
    void placeAllWindows();
    void commitGeometry();
    void followOwner();
    void ask(const std::vector<ConnectedDisplay>& candidates);
    void askAfterShow();

    QtPreferences& preferences_;
    OutputGeometryStore& geometryStore_;
    DisplayProvider& displayProvider_;
    KeepAwake& keepAwake_;
    DisplayQuestion& question_;
    std::function<QWidget*()> hostFinder_;

    bool started_ = false;
    bool lastLive_ = false;
    std::vector<ConnectedDisplay> displays_;
    std::optional<ConnectedDisplay> target_;
    std::optional<QString> lostName_;
    QStringList warnings_;
    QPointer<ShowController> owner_;
    std::vector<QMetaObject::Connection> ownerConnections_;
    std::optional<AdjustMode> adjustMode_;
    QTimer geometryCommit_;
    QPointer<ShowController> commitFor_; // the owner when the pending commit was scheduled
    bool asking_ = false;
    // The target is the live show's display kept through a change that left the choice open.
    bool held_ = false;
    // The display question came up during a show and is asked once it is over.
    bool questionWaits_ = false;
    std::set<QString> askedThisSession_;
    QPointer<OutputView> window_;
    QPointer<OutputView> previewWindow_;
    bool previewOpen_ = false;
    // Held weakly: a window leaves the set when it is destroyed.
    std::set<QWidget*> placedWindows_;
};

} // namespace lumetra
