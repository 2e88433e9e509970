#pragma once

#include <string>

namespace lumetra::bench {

// A deterministic full-length play in script text: about 25,000 words in 1,500 speeches over
// acts and scenes, with stage directions and parentheticals. `copies` repeats it, so
// the text grows linearly.
std::u16string generatedPlay(int copies = 1);

} // namespace lumetra::bench
