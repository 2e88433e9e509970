#pragma once

// Dividing a text (usually a translation) over a given number of titles, so that each piece is
// about as long as its title deserves and the cuts fall where a reader expects them.

#include "engine/Alignment.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// A title that belongs to no speech (kept as it is), or a run of consecutive titles of one speech
// (split again together). For `keep`, `lower` is the title's index and `upper` is lower + 1; for
// `speech`, the titles lower ..< upper.
struct ResplitPiece {
    enum class Kind { keep, speech };
    Kind kind = Kind::keep;
    size_t lower = 0;
    size_t upper = 0;

    static ResplitPiece keep(size_t index) { return {Kind::keep, index, index + 1}; }
    static ResplitPiece speech(size_t first, size_t pastLast) { return {Kind::speech, first, pastLast}; }
    bool operator==(const ResplitPiece&) const = default;
};

// Runs of consecutive titles with the same speech index; titles without one are kept.
std::vector<ResplitPiece> resplitPieces(const std::vector<std::optional<int64_t>>& speechIndices);

// Exactly weights.size() pieces of the text's words joined with single spaces; each piece's share
// follows its weight (at least 1), and cuts prefer sentence ends, then punctuation, and avoid
// weak words. When there are no more words than pieces, one word per piece and empty pieces after.
// A division far beyond any play (words x pieces past about sixteen million) is not searched
// whole, which would take memory and time without bound: each cut then falls at the cheapest
// break near its own target.
std::vector<std::u16string> resplitText(std::u16string_view text, const std::vector<int64_t>& weights);

// One text per title: the titles of each speech get the texts of the other script's speeches
// aligned with it by speaker, divided by the titles' weights; every other title gets an empty
// text. A title without a weight counts as weight 1. Throws AlignmentTooLarge (alignSpeeches).
std::vector<std::u16string> titleTextsFromAlignedScript(const std::vector<std::optional<int64_t>>& titleSpeeches,
                                                        const std::vector<int64_t>& titleWeights,
                                                        const std::vector<std::u16string>& speakers,
                                                        const std::vector<SpeakerText>& otherSpeeches);

// Hands each of the other script's speech texts, in order, to `text` until it answers false.
using SpeechTexts = std::function<void(const std::function<bool(std::u16string&& text)>& text)>;

// The same texts handed over one speech's titles at a time, each as (title index, text), for titles
// given as speech indices (-1 for none) and weights; a title of no aligned speech is never visited.
// Speeches are placed in order, each as soon as the last of its texts has arrived, and each text
// is kept only until the last speech that uses it is placed: with an alignment that never goes
// back, a long play's texts are never held more than one speech at a time.
void placeAlignedTexts(std::vector<int32_t> titleSpeeches, const std::function<int64_t(size_t title)>& titleWeight,
                       const CompactAlignment& alignment, const SpeechTexts& texts,
                       const std::function<void(size_t title, std::u16string&& text)>& visit);

// placeAlignedTexts for the other script given as its text, which is read twice: its speakers for
// the alignment, then its speeches' texts. `speakers` are the titles' speeches' speakers as ids of
// `names`. Throws AlignmentTooLarge.
void forEachAlignedTitleText(std::vector<int32_t> titleSpeeches, const std::function<int64_t(size_t title)>& titleWeight,
                             std::vector<int32_t> speakers, SpeakerIds& names, std::u16string_view otherScriptText,
                             const std::function<void(size_t title, std::u16string&& text)>& visit);

} // namespace lumetra
