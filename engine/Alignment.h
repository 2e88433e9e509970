#pragma once

// Pairing the speeches of two texts of the same play by who speaks, in order, and finding the
// speech block each title was cut from.

#include <cstdint>
#include <optional>
#include <string>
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

// One entry per name of `first`.
std::vector<SpeechAlignment> alignSpeeches(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second);

// (who, text) of a title or a speech block.
using SpeakerText = std::pair<std::u16string, std::u16string>;

// One block index per title, or nothing; titles are placed in order, never before an earlier one.
std::vector<std::optional<int64_t>> matchTitlesToSpeechBlocks(const std::vector<SpeakerText>& titles,
                                                              const std::vector<SpeakerText>& blocks);

} // namespace lumetra
