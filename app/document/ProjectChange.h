#pragma once

// What a change of the project changed, worked out once where the change is made (the undo step)
// and handed on as one value, so that no listener compares the two projects again. Qt-free.

#include "app/document/Project.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra {

// Which titles a change of the project touched, so that views redo only that part: the run of
// titles between those that stayed the same at both ends.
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

// One change of the project from `before` to `after`, with the parts that changed. A part marked
// changed may have ended as it began (two changes taken together); a part not marked is the same.
struct ProjectChange {
    std::shared_ptr<const Project> before;
    std::shared_ptr<const Project> after;
    std::optional<TitlesChange> titles; // absent: no title changed
    bool settings = false;
    bool geometry = false;
    bool languages = false;    // the languages, the titles', the projected and the spoken one
    bool spokenScript = false; // the spoken script's text or name
    bool scriptText = false;   // the titles' script's text or name
    bool other = false;        // anything else (the format, the remake mark)

    // Compares the two projects part by part; titles both share are not read.
    static ProjectChange between(std::shared_ptr<const Project> before, std::shared_ptr<const Project> after);
    // A change of every part, for a project nobody measured against the one before (a file read).
    static ProjectChange whole(std::shared_ptr<const Project> before, std::shared_ptr<const Project> after);

    bool any() const { return titles || settings || geometry || languages || spokenScript || scriptText || other; }
    // The same change undone.
    ProjectChange reversed() const;
    // This change followed by `next` (which starts where this one ends), as one change.
    ProjectChange then(const ProjectChange& next) const;
};

// The run of titles two changes in a row touched, as one change from the first list (of
// `beforeCount` titles) to the last (of `afterCount`).
std::optional<TitlesChange> combinedTitles(const std::optional<TitlesChange>& first, const std::optional<TitlesChange>& next,
                                           size_t beforeCount, size_t middleCount, size_t afterCount);

} // namespace lumetra
