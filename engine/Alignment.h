#pragma once

// Pairing the speeches of two texts of the same play by who speaks, in order, and finding the
// speech block each title was cut from.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetra {

struct SpeechAlignment {
    std::vector<int64_t> spoken;      // indices into the second list aligned with this speech
    std::vector<int64_t> unsubtitled; // second-list speeches nobody reaches, attached here

    bool operator==(const SpeechAlignment&) const = default;
};

// Upper-cased, white-space runs collapsed to one space, trimmed (NFC, so that canonically equal
// names compare equal).
std::u16string normalizedSpeakerName(std::u16string_view name);

// The alignment compares every speech of one script with every speech of the other past the
// speeches both scripts open with, in time that grows with the product of the two counts (its
// memory grows only with their sum). It refuses more than this many speeches on both sides (its
// square is the limit when the two counts differ), which takes a few seconds.
inline constexpr size_t maxAlignedSpeeches = 20'000;

// Refused alignment; what() is the user-facing message (UTF-8).
struct AlignmentTooLarge : std::length_error {
    AlignmentTooLarge();
};

// Whether `firstRest` against `secondRest` speeches (past their common opening) is beyond the limit.
bool alignmentTooLarge(size_t firstRest, size_t secondRest);

// One entry per name of `first`. Throws AlignmentTooLarge beyond the limit above.
std::vector<SpeechAlignment> alignSpeeches(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second);

// Speakers' names as small numbers, equal when their normalised names are: a long play's names
// are compared without being kept as strings, one per speech.
class SpeakerIds {
public:
    int32_t idOf(std::u16string_view name);

private:
    std::unordered_map<std::u16string, int32_t> ids_;
};

// The same alignment in a few flat arrays: speech i's spoken list is
// spoken[spokenStarts[i] ..< spokenStarts[i + 1]], or spoken[i] alone when spokenStarts is empty
// (every speech has exactly one, as when a script is aligned with itself or a faithful translation).
struct CompactAlignment {
    size_t speeches = 0;                                   // of the first list
    std::vector<int32_t> spokenStarts;                     // speeches + 1, or none
    std::vector<int32_t> spoken;                           // second-list indices
    std::vector<std::pair<int32_t, int32_t>> unsubtitled; // (first-list owner, second-list index), by owner

    size_t size() const { return speeches; }
    std::span<const int32_t> spokenWith(size_t speech) const
    {
        if (spokenStarts.empty()) return {spoken.data() + speech, 1};
        return {spoken.data() + spokenStarts[speech], spoken.data() + spokenStarts[speech + 1]};
    }
};

// alignSpeeches over speaker ids (SpeakerIds); the lists are used up. Throws AlignmentTooLarge as
// alignSpeeches does, and for lists past int32_t.
CompactAlignment alignSpeakerIds(std::vector<int32_t> first, std::vector<int32_t> second);

// (who, text) of a title or a speech block.
using SpeakerText = std::pair<std::u16string, std::u16string>;

// One block index per title, or nothing; titles are placed in order, never before an earlier one.
std::vector<std::optional<int64_t>> matchTitlesToSpeechBlocks(const std::vector<SpeakerText>& titles,
                                                              const std::vector<SpeakerText>& blocks);

} // namespace lumetra
