#pragma once

#include <string>

namespace lumetra::bench {

// Deterministic full-length plays of about 25,000 words as plain text the way documents are saved
// as text: one line per paragraph, a capital title over a subtitle, acts and scenes, directions,
// parentheticals and technical cues. `copies` repeats the body, so the text grows linearly.

// Speakers as "Name: speech" at the start of each speech paragraph.
std::u16string generatedColonPlay(int copies = 1);
// Speakers as a name in capitals on a line of its own, the speech on the lines below, no blank
// lines between speeches.
std::u16string generatedOwnLinePlay(int copies = 1);

} // namespace lumetra::bench
