#pragma once

// Which titles a change of the project touched, so that views redo only that part: the run of
// titles between those that stayed the same at both ends. Qt-free.

#include "app/document/Project.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace lumetra {

struct TitlesChange {
    size_t first = 0;    // the position of the first title that differs
    size_t removed = 0;  // titles of the old list from `first` on that went or changed
    size_t inserted = 0; // titles of the new list from `first` on that came or changed

    bool operator==(const TitlesChange&) const = default;

    // The same change seen backwards (an undo).
    TitlesChange reversed() const { return {first, inserted, removed}; }
    // Titles changed in place: none came, went or moved.
    bool inPlace() const { return removed == inserted; }
};

// Absent when the two lists are equal.
std::optional<TitlesChange> changedTitles(const Titles& before, const Titles& after);

// Every title, for a change nobody measured (a file read).
inline TitlesChange allTitles(size_t before, size_t after) { return {0, before, after}; }

} // namespace lumetra
