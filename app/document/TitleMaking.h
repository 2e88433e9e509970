#pragma once

// Turning speeches into a project's titles: from the script text, or again from the titles'
// own text for new settings, with every translation divided over the new titles of its speech.

#include "app/document/Project.h"
#include "engine/Script.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace lumetra {

// Every speech cut on its own: titles with new ids, `speech` = the block's index, no translations.
// Cutting stops at the title that takes the count past `limit`, inside a speech too: the list
// then holds `limit` + 1 titles, not all of the play's. It stops as well once `stop` is set, with
// the list cut short (the caller, which set it, drops it).
// Made straight into a shared list: a list of plain items turned into one later would hold both
// at once, the largest part of an import's memory.
Titles makeTitles(std::u16string_view scriptText, const MeasureContext& measure,
                  size_t limit = std::numeric_limits<size_t>::max(), const std::atomic<bool>* stop = nullptr);

// Runs of titles of one speech are cut again from their own text; titles of no speech, blank
// titles and titles with text only in other languages stay as they are (same ids).
std::vector<TitleItem> remakeTitles(const Titles& titles, std::u16string_view scriptText,
                                    const MeasureContext& measure);

// The speech block each title belongs to: its own `speech`, unless some title with a speaker has
// none (titlesPlacedByText); then every title is placed by its text among the blocks, which are
// not read otherwise.
bool titlesPlacedByText(const Titles& titles);
std::vector<std::optional<int64_t>> titleSpeechIndices(const Titles& titles,
                                                       const std::vector<SpeechBlock>& blocks);

} // namespace lumetra
