/*
 * Turns GO, playhead moves, Back to Live and blackout into calls on the show controller and the
 * playhead binding. Positions are worked out afresh from ids on each call, so the code keeps no
 * current row of its own. With a separate playhead, GO sends the playhead's title live and then
 * steps the playhead on. Without one, moving the playhead is itself what changes the live title,
 * by way of playheadChanged. Keys and remote commands both end in the same few methods.
 */
#include "app/output/ShowRules.h"

#include <QPointer>

#include <algorithm>

namespace lumetra {

ShowRules::ShowRules(ShowController& controller, Playhead playhead, bool separatePlayhead, QObject* parent)
    : QObject(parent), controller_(controller), playhead_(std::move(playhead)), separatePlayhead_(separatePlayhead)
{
    rebuildIndex();
}

ShowRules::ShowRules(ShowController& controller, std::optional<Uuid> playhead, bool separatePlayhead, QObject* parent)
    : ShowRules(controller, Playhead{}, separatePlayhead, parent)
{
    ownPlayhead_ = std::move(playhead);
    // The binding can only be made here, after the delegated constructor has run, because its
    // lambdas capture this. The starting playhead is stored directly, so it does not run
    // playheadChanged and puts nothing live.
    playhead_ = {[this] { return ownPlayhead_; },
                 [this](std::optional<Uuid> id) {
                     // Setting the same id again stops here and does not send its title live a
                     // second time.
                     if (ownPlayhead_ == id) return;
                     ownPlayhead_ = id;
                     playheadChanged(id);
                 }};
}

std::optional<size_t> ShowRules::indexOf(const std::optional<Uuid>& id) const
{
    if (!id) return std::nullopt;
    const auto& list = titles();
    if (const auto hint = indexByID_.find(*id); hint != indexByID_.end()) {
        if (hint->second < list.size() && list[hint->second].id == *id) return hint->second;
    }
    // Reached when the id has no hint or its hint points at another title or past the end.
    const auto found = std::find_if(list.begin(), list.end(), [&](const TitleItem& t) { return t.id == *id; });
    if (found == list.end()) return std::nullopt;
    return static_cast<size_t>(found - list.begin());
}

void ShowRules::rebuildIndex()
{
    std::unordered_map<Uuid, size_t> index;
    const auto& list = titles();
    index.reserve(list.size());
    // If an id occurs twice, the later position overwrites the earlier one.
    for (size_t i = 0; i < list.size(); ++i) index[list[i].id] = i;
    indexByID_ = std::move(index);
}

std::optional<size_t> ShowRules::afterLiveIndex() const
{
    if (!separatePlayhead_) return std::nullopt;
    const auto live = liveIndex();
    if (!live) return std::nullopt;
    // With five titles, live index 2 gives 3, and live index 4 gives min(5, 4) = 4. A live index
    // implies a non-empty list, so the subtraction cannot wrap.
    return std::min(*live + 1, titles().size() - 1);
}

bool ShowRules::canGoBackToLive() const
{
    const auto after = afterLiveIndex();
    // A playhead on no title has no index, which compares unequal, so going back is then possible.
    return after && after != playheadIndex();
}

TitleLines ShowRules::textOf(const TitleItem& title) const { return title.linesIn(controller_.projected()); }

TitleLines ShowRules::nextLines() const
{
    const auto& list = titles();
    if (separatePlayhead_) {
        const auto index = playheadIndex();
        return index ? textOf(list[*index]) : TitleLines{};
    }
    if (list.empty()) return {};
    const auto live = liveIndex();
    if (!live || *live + 1 >= list.size()) return textOf(list.front());
    return textOf(list[*live + 1]);
}

TitleLines ShowRules::liveLines() const
{
    return controller_.blackout() ? TitleLines{} : controller_.liveLines(controller_.projected());
}

// The index must be below the number of titles; callers bound it first.
void ShowRules::setPlayheadAt(size_t index) { playhead_.set(titles()[index].id); }

void ShowRules::go()
{
    const auto& list = titles();
    if (list.empty()) return;
    // Without a playhead in the list, GO starts from the first title.
    const size_t i = playheadIndex().value_or(0);
    if (separatePlayhead_) {
        // The id is copied: moving the playhead may reach the controller's titles.
        const Uuid id = list[i].id;
        controller_.go(id);
        // The count is read again because going live may have changed the titles. On the last
        // title the playhead stays put.
        if (i + 1 < titles().size()) setPlayheadAt(i + 1);
        return;
    }
    // A playhead title that is not yet live goes live where it stands. If it is live already, the
    // playhead moves on one, and playheadChanged then sends that title live.
    if (controller_.liveID() != list[i].id) {
        const Uuid id = list[i].id;
        controller_.go(id);
    } else if (i + 1 < list.size()) {
        setPlayheadAt(i + 1);
    }
}

void ShowRules::movePlayhead(int step)
{
    const auto& list = titles();
    if (list.empty()) return;
    const auto current = playheadIndex();
    // Signed, with -1 for no playhead: a step of +1 lands on 0, and -1 gives -2, clamped to 0.
    const long long from = current ? static_cast<long long>(*current) : -1;
    const long long target = std::clamp<long long>(from + step, 0, static_cast<long long>(list.size()) - 1);
    setPlayheadAt(static_cast<size_t>(target));
}

void ShowRules::backToLive()
{
    if (const auto after = afterLiveIndex()) setPlayheadAt(*after);
}

void ShowRules::toggleBlackout() { controller_.setBlackout(!controller_.blackout()); }

void ShowRules::playheadChanged(const std::optional<Uuid>& playhead)
{
    if (separatePlayhead_) return;
    const auto index = indexOf(playhead);
    // A playhead that is cleared or not among the titles leaves the live title as it is.
    if (!index) return;
    const Uuid id = titles()[*index].id;
    controller_.go(id);
}

bool isShowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag comes with the arrows on some keyboards; it changes nothing here.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    return key == Qt::Key_Space || key == Qt::Key_B || key == Qt::Key_L || key == Qt::Key_Up || key == Qt::Key_Down;
}

std::optional<RemoteCommand> showKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (!isShowKey(key, modifiers)) return std::nullopt;
    switch (key) {
    case Qt::Key_Up: return RemoteCommand::previous;
    case Qt::Key_Down: return RemoteCommand::next;
    default: break;
    }
    // The arrows have returned by now, so only Space, B and L drop their repeats.
    if (autoRepeat) return std::nullopt;
    if (key == Qt::Key_Space) return RemoteCommand::go;
    if (key == Qt::Key_B) return RemoteCommand::blackout;
    return RemoteCommand::live;
}

void ShowRules::handleRemoteCommand(RemoteCommand command)
{
    switch (command) {
    case RemoteCommand::go: go(); return;
    case RemoteCommand::previous: movePlayhead(-1); return;
    case RemoteCommand::next: movePlayhead(+1); return;
    case RemoteCommand::live: backToLive(); return;
    case RemoteCommand::blackout: toggleBlackout(); return;
    }
}

ShowActions ShowRules::showActions()
{
    QPointer<ShowRules> self(this);
    ShowActions actions;
    actions.go = [self] {
        if (self) self->go();
    };
    actions.toggleBlackout = [self] {
        if (self) self->toggleBlackout();
    };
    // A snapshot: the blackout state and the presence of backToLive hold for this moment, so the
    // record has to be fetched again after a change.
    actions.isBlackout = controller_.blackout();
    if (canGoBackToLive())
        actions.backToLive = [self] {
            if (self) self->backToLive();
        };
    return actions;
}

} // namespace lumetra
