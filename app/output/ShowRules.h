#pragma once

// The rules of the Show screen, without a widget: GO, moving the playhead, Back to Live, the
// blackout, the NEXT panel's lines and the phone remote's commands, over the window's show
// controller and its playhead (the window's selected title). The screen's widgets only call this.
//
// Whoever owns the playhead calls `playheadChanged` after every change of it, whatever made it:
// without a separate playhead that puts the new playhead's title on the display.

#include "app/output/OnAir.h"
#include "app/output/ShowController.h"
#include "app/commands/FocusedValues.h"
#include "engine/Network.h"

#include <QObject>

#include <functional>
#include <optional>
#include <unordered_map>

namespace lumetra {

// A show key: Space is GO, B the blackout, L Back to Live (all without modifiers), Up and Down move
// the playhead. A held key acts once, except Up and Down, which step on while held. None for any
// other key and for the repeats of a held Space, B or L.
std::optional<RemoteCommand> showKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
bool isShowKey(int key, Qt::KeyboardModifiers modifiers);

class ShowRules : public QObject {
    Q_OBJECT
public:
    // A two-way binding to the window's selected title.
    struct Playhead {
        std::function<std::optional<Uuid>()> get;
        std::function<void(std::optional<Uuid>)> set;
    };

    // The titles are the controller's, which the window keeps equal to the project's.
    ShowRules(ShowController& controller, Playhead playhead, bool separatePlayhead, QObject* parent = nullptr);
    // A screen without a window keeps a playhead of its own; every change of it runs
    // playheadChanged.
    ShowRules(ShowController& controller, std::optional<Uuid> playhead, bool separatePlayhead, QObject* parent = nullptr);

    ShowController& controller() const { return controller_; }
    const Titles& titles() const { return controller_.titles(); }
    // The preference "show.separatePlayhead".
    bool separatePlayhead() const { return separatePlayhead_; }
    void setSeparatePlayhead(bool on) { separatePlayhead_ = on; }

    // The position of a title; the index by id is a hint checked against the list, so a stale
    // one is never wrong, only slower.
    std::optional<size_t> indexOf(const std::optional<Uuid>& id) const;
    void rebuildIndex();
    std::optional<Uuid> playhead() const { return playhead_.get(); }
    std::optional<size_t> playheadIndex() const { return indexOf(playhead()); }
    std::optional<size_t> liveIndex() const { return indexOf(controller_.liveID()); }
    // With a separate playhead and a title live: the title after it, or itself when it is last.
    std::optional<size_t> afterLiveIndex() const;
    // Back to Live does something: there is a title after the live one and the playhead is not on it.
    bool canGoBackToLive() const;

    // Whose show the titles display shows, as the window tells it; this window's until told.
    DisplayHolder displayHolder() const { return displayHolder_; }
    void setDisplayHolder(DisplayHolder holder) { displayHolder_ = holder; }
    // The live title is the one on the display: nothing else is presented as live.
    bool isLiveOnDisplay() const { return displayHolder_ == DisplayHolder::thisShow; }

    // A title's text in the projected language: the own lines, else its translation (empty when
    // it has none).
    TitleLines textOf(const TitleItem& title) const;
    // What GO shows next: the playhead's title with a separate playhead; otherwise the title after
    // the live one, or the first when nothing is live or the last is.
    TitleLines nextLines() const;
    // The lines of the LIVE panel: nothing during a blackout.
    TitleLines liveLines() const;

    void go();
    // A click on a title: the playhead goes to it.
    void setPlayhead(const Uuid& id) { playhead_.set(id); }
    void movePlayhead(int step);
    void backToLive();
    void toggleBlackout();
    void playheadChanged(const std::optional<Uuid>& playhead);
    void handleRemoteCommand(RemoteCommand command);

    // The record of the Show menu; its actions do nothing once this object is gone.
    ShowActions showActions();

private:
    void setPlayheadAt(size_t index);

    ShowController& controller_;
    Playhead playhead_;
    bool separatePlayhead_ = true;
    DisplayHolder displayHolder_ = DisplayHolder::thisShow;
    std::unordered_map<Uuid, size_t> indexByID_;
    std::optional<Uuid> ownPlayhead_;
};

} // namespace lumetra
