#pragma once

#include <string>
#include <vector>

namespace lumetra::bench {

// A deterministic full-length play in script text: about 25,000 words in 1,500 speeches over
// acts and scenes, with stage directions and parentheticals. `copies` repeats it, so
// the text grows linearly.
std::u16string generatedPlay(int copies = 1);

// A line of at least `length` UTF-16 units made of the next words, taken in turn from `next`
// and cycling through the list.
std::u16string lineOfWords(const std::vector<std::u16string>& words, size_t& next, size_t length = 34);

} // namespace lumetra::bench
