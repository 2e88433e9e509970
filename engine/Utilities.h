#pragma once

// Small decisions shared by the window, the titles editor and the output: which screen shows the
// titles, which titles a search finds, how Find steps, where a title is cut, and the next index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra {

// A decimal integer written with ASCII digits only, after an optional "+" or "-"; a value that
// does not fit is not a number. Other scripts' digits never read as numbers.
std::optional<int64_t> parseWholeNumber(std::u16string_view s);

// One connected screen as the display choice sees it.
struct DisplayRole {
    std::u16string id;
    bool isMain = false;
    bool isBuiltIn = false;

    bool isCandidate() const { return !isMain && !isBuiltIn; }
    bool operator==(const DisplayRole&) const = default;
};

// Index of the screen for the titles: the only candidate, else the candidate with the preferred id.
std::optional<size_t> pickOutputDisplay(const std::vector<DisplayRole>& displays,
                                        const std::optional<std::u16string>& preferredID, bool enabled);

// A title as the search sees it.
struct SearchableTitle {
    std::u16string speaker;
    std::vector<std::u16string> lines;

    bool operator==(const SearchableTitle&) const = default;
};

// "12", "#12" or "+12" find title 12; any other query matches the joined lines or the speaker,
// ignoring case and diacritics. Ascending indices from 0.
std::vector<size_t> searchTitles(std::u16string_view query, const std::vector<SearchableTitle>& titles);

// Find Next / Find Previous over ascending indices, wrapping around.
std::optional<int64_t> cyclicNeighbour(const std::vector<int64_t>& indices, std::optional<int64_t> current,
                                       bool forward);

// The text cut at a UTF-16 offset, when both parts hold more than white space.
std::optional<std::pair<std::u16string, std::u16string>> splitTitleText(std::u16string_view text,
                                                                       int64_t offset);

// current + 1, staying on the last index; none for no or an out-of-range current index.
std::optional<int64_t> clampedNextIndex(std::optional<int64_t> current, int64_t count);

} // namespace lumetra
