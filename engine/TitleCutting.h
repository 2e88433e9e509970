#pragma once

// The cutting of one speech into titles as a stream: titles handed over one by one as they are
// settled, the work and memory bounded by a window of the speech whatever its length.

#include "engine/Fitting.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// The titles of one speech as makeTitles cuts it, each handed to `visit` (its lines) as soon as
// no later word can change it: a long speech is cut window by window, never held whole. `visit`
// answers false to stop the cutting; so does `stop` once set, checked at every word. A speech
// that no admissible cut covers is one title, handed over with `replacesEarlier` set: it takes
// the place of every title of the speech handed over before it. Returns whether the speech was
// cut to its end.
using TitleVisitor = std::function<bool(std::vector<std::u16string>&& lines, bool replacesEarlier)>;
bool forEachTitle(std::u16string_view speech, const MeasureContext& context, const TitleVisitor& visit,
                  const std::atomic<bool>* stop = nullptr);

// What this thread keeps between cuttings goes back: for a job that cuts a whole script once on a
// pool thread that lives on.
void releaseCuttingSpares();

} // namespace lumetra
