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

// Whose show the titles display shows, seen from one window's show.
enum class DisplayHolder {
    thisShow,    // this window's: it owns the display and is in Show, its live title is on air
    anotherShow, // another window's show, live on it
    noShow,      // no show of this window: no show is live on it, or this window is in Edit
};

// `ownsDisplay`: this window's controller is the display's owner; `editing`: this window is in
// Edit; `ownerLive`: the display's owner, whoever it is, is in Show.
DisplayHolder displayHolder(bool ownsDisplay, bool editing, bool ownerLive);

} // namespace lumetra
