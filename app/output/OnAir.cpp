/*
 * Pure decisions without stored state: titleOnAir() asks audienceFollows() first, then picks an
 * id. Blackout counts only in Show, so it does not hide the playhead in Edit.
 */
#include "app/output/OnAir.h"

namespace lumetra {

bool audienceFollows(bool editing, bool inEdit) { return !editing || inEdit; }

std::optional<Uuid> titleOnAir(const OnAirState& state)
{
    if (!audienceFollows(state.editing, state.inEdit)) return std::nullopt;
    if (state.editing) return state.playheadID;
    return state.blackout ? std::nullopt : state.liveID;
}

DisplayHolder displayHolder(bool ownsDisplay, bool editing, bool ownerLive)
{
    if (ownsDisplay) return editing ? DisplayHolder::noShow : DisplayHolder::thisShow;
    return ownerLive ? DisplayHolder::anotherShow : DisplayHolder::noShow;
}

} // namespace lumetra
