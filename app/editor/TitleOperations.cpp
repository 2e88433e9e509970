/*
 * Builds the changed copy of a project for an insertion, a deletion or a merge, along with the
 * title to select. The title is looked up by id on each call, and an id that is not found gives no
 * change.
 */
#include "app/editor/TitleOperations.h"

#include "app/document/TitleEditing.h"

#include <algorithm>

namespace lumetra {

TitleItem insertedTitle(InsertKind kind, const TitleItem& source)
{
    TitleItem title;
    title.id = Uuid::generate();
    title.act = source.act;
    title.scene = source.scene;
    if (kind == InsertKind::title) {
        title.who = source.who;
        title.speech = source.speech;
    }
    return title;
}

std::optional<TitleChange> insertTitle(const Project& project, InsertKind kind, const Uuid& source, bool below)
{
    const auto p = indexOf(project, source);
    if (!p) return std::nullopt;
    TitleChange change{project, std::nullopt};
    auto& titles = change.project.titles;
    // Made before the insertion, which may move the list's elements and with them the source it
    // reads.
    TitleItem title = insertedTitle(kind, titles[size_t(*p)]);
    change.selection = title.id;
    const int64_t at = std::clamp<int64_t>(*p + (below ? 1 : 0), 0, int64_t(titles.size()));
    titles.insert(titles.begin() + at, std::move(title));
    return change;
}

std::optional<TitleChange> deleteTitle(const Project& project, const Uuid& id)
{
    const auto p = indexOf(project, id);
    if (!p) return std::nullopt;
    TitleChange change{project, std::nullopt};
    auto& titles = change.project.titles;
    titles.erase(titles.begin() + *p);
    // The old position now holds the next title. After deleting the last of five, position 4 is
    // cut back to 3.
    if (!titles.empty()) change.selection = titles[size_t(std::min<int64_t>(*p, int64_t(titles.size()) - 1))].id;
    return change;
}

std::optional<TitleChange> mergeTitles(const Project& project, bool next, const Uuid& id, const MeasureContext& measure)
{
    const auto p = indexOf(project, id);
    if (!p) return std::nullopt;
    // A merge is expressed as "join with the next": position 3 with its previous becomes a join at
    // 2.
    const int64_t first = next ? *p : *p - 1;
    if (first < 0) return std::nullopt;
    TitleChange change{project, project.titles[size_t(first)].id};
    mergeWithNext(change.project, first, measure);
    return change;
}

} // namespace lumetra
