#pragma once

// Which title the audience sees. The titles display and the phones follow this one rule: in Show
// the live title, or nothing during a blackout; in Edit the playhead, only with the preference
// "output.inEdit", else nothing. Qt-free.

#include "app/document/Uuid.h"

#include <optional>

namespace lumetra {

struct OnAirState {
    bool editing = true;   // the owning window is in Edit mode
    bool inEdit = false;   // the preference "output.inEdit"
    bool blackout = false;
    std::optional<Uuid> liveID;
    std::optional<Uuid> playheadID;
};

// Whether the audience follows the owning window at all: always in Show, in Edit only with
// "output.inEdit". A blackout still follows (it shows nothing on purpose).
bool audienceFollows(bool editing, bool inEdit);

// The title on air; none when nothing is (the id may still name no title).
std::optional<Uuid> titleOnAir(const OnAirState& state);

} // namespace lumetra
