#pragma once

// The row menu's changes to the titles, as plain functions on a project value: each reads the
// project, returns the changed copy and the title to select, or nothing when the project no longer
// has the title it names. Positions are positions in the whole project, whatever the list shows.
// Qt-free.

#include "app/document/Project.h"

#include <optional>

namespace lumetra {

enum class InsertKind { title, announcement, blackout };

// A new title beside `source`: a Title keeps its speaker and speech, an Announcement and a
// Blackout have neither; all keep its act and scene and start without text.
TitleItem insertedTitle(InsertKind kind, const TitleItem& source);
// Only a Blackout is not edited at once.
inline bool insertStartsEditing(InsertKind kind) { return kind != InsertKind::blackout; }

struct TitleChange {
    Project project;
    std::optional<Uuid> selection;
};

// The new title above or below the source; it is the one selected.
std::optional<TitleChange> insertTitle(const Project& project, InsertKind kind, const Uuid& source, bool below);
// Selects the title that took its place, or the new last one; nothing once none is left.
std::optional<TitleChange> deleteTitle(const Project& project, const Uuid& id);
// Joins the title with the next one, or the previous one with it; the first of the two keeps its
// id and is selected. Nothing for the first title's previous.
std::optional<TitleChange> mergeTitles(const Project& project, bool next, const Uuid& id, const MeasureContext& measure);

} // namespace lumetra
