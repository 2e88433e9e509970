#pragma once

// The screen of a window in Show mode: the LIVE (or BLACKOUT) and NEXT previews, the list of
// titles with the playhead, and the control bar: GO (Space), Blackout/Restore (b), Back to Live
// (l), the progress, the projected language and the phones connected. Every rule is ShowRules's;
// this only draws and forwards. No button takes the keyboard focus, so Space always means GO.

#include "app/output/ShowRules.h"

#include <QListView>
#include <QPointer>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QPushButton;

namespace lumetra {

class PreviewPanel;
class ScriptPane;
struct SpokenScript;
class ShowListModel;
class ShowProgress;

// What the control bar shows of the phone server.
struct PhoneStatus {
    bool listening = false;
    bool phonesEnabled = false;
    bool remoteEnabled = false;
    int phones = 0;
    int remotes = 0;

    bool operator==(const PhoneStatus&) const = default;
};

// "3 phones connected" while listening with phones on, whatever the count; none otherwise.
std::optional<QString> phonesLabelText(const PhoneStatus& status);
// "2 remotes connected" while listening with the remote on and at least one remote; none otherwise.
std::optional<QString> remotesLabelText(const PhoneStatus& status);
// The projected language's name (or the titles' own language's), "Language of the titles" when
// that has no name; none while fewer than two languages are offered.
std::optional<QString> languageLabelText(const ShowController& controller);
// Where the scroll to the playhead's row stands `elapsedMs` into it: 0.15 s easing out (cubic)
// from `from` to `to`, on the nearest whole pixel, exactly `to` from the end on.
int playheadScrollPosition(int from, int to, double elapsedMs);
// What the screen says while the titles display shows no show of its window; none while it does,
// or while the window is in Edit and no other show is live.
std::optional<QString> displayNoteText(DisplayHolder holder, bool editing);

// The list of titles: Up and Down move the playhead; it keeps no selection of its own.
class ShowList : public QListView {
    Q_OBJECT
public:
    explicit ShowList(ShowRules& view, QWidget* parent = nullptr);

signals:
    // The rows were laid out again or the list changed size: rows may have moved under the view.
    void laidOut();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Whether the rows lay the list's background down themselves (one solid colour), so the
    // viewport is not filled before every strip a scroll step uncovers.
    void followBackground();

    ShowRules& view_;
};

class ShowScreen : public QWidget {
    Q_OBJECT
public:
    ShowScreen(ShowController& controller, ShowRules::Playhead playhead, bool separatePlayhead, QWidget* parent = nullptr);
    ~ShowScreen() override;

    ShowRules& view() { return *view_; }
    void setSeparatePlayhead(bool on);
    void setPhoneStatus(const PhoneStatus& status);
    // Whose show the titles display shows: while it is not this window's, the LIVE panel and the
    // list present nothing as live and a note above the panels says why.
    void setDisplayHolder(DisplayHolder holder);
    QWidget* displayNote() const { return displayNote_; }
    // One line while nothing keeps the displays awake during the show.
    void setKeepAwakeUnavailable(bool unavailable);
    QWidget* keepAwakeNote() const { return keepAwakeNote_; }
    // The spoken script beside the list, following the playhead; shown only when asked and the
    // script has a page. Without it the list takes the whole width.
    void setScript(const SpokenScript& script, bool shown);
    bool isScriptShown() const;
    ScriptPane* scriptPane() const { return script_; }
    // The window asks the list to show the selected title: it takes the focus again.
    void setRevealToken(int token);

    ShowList* list() const { return list_; }
    PreviewPanel* livePanel() const { return live_; }
    PreviewPanel* nextPanel() const { return next_; }

signals:
    // The Show menu's record changed: the blackout, the live title or the playhead moved.
    void showActionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Runs an action that may change the show several times, refreshing the screen once after it.
    void refreshOnceAfter(const std::function<void()>& action);
    void playheadMoved();
    void scrollToPlayhead(bool animated);
    void scrollStep();
    void stopScrolling();

    ShowRules* view_;
    ShowListModel* model_;
    ShowList* list_;
    QWidget* previews_;
    PreviewPanel* live_;
    PreviewPanel* next_;
    QWidget* scriptSide_;
    ScriptPane* script_;
    QPushButton* go_;
    QPushButton* blackout_;
    QPushButton* backToLive_;
    ShowProgress* progress_;
    QLabel* language_;
    QLabel* remotes_;
    QLabel* phones_;
    QWidget* keepAwakeNote_;
    QWidget* displayNote_;
    QLabel* displayNoteText_;
    bool shownOnDisplay_ = true;
    std::optional<size_t> shownLive_;
    std::optional<size_t> shownPlayhead_;
    std::optional<int> revealToken_;
    bool firstShown_ = false;
    bool refreshHeld_ = false;
    bool refreshWanted_ = false;
    // The scroll to the playhead under way: from, to, and since when.
    QTimer* scrolling_ = nullptr;
    int scrollFrom_ = 0;
    int scrollTo_ = 0;
    QElapsedTimer scrollClock_;
};

} // namespace lumetra
