/*
 * Reduces two versions of a project to what differs: one run of titles and a flag for each other
 * group of fields. A change is measured by between or taken as total by whole, can be turned round
 * for an undo, and can be joined to the next one from the title counts and flags alone. The shared
 * pointers in a change keep both versions alive.
 */
#include "app/document/ProjectChange.h"

#include <algorithm>

namespace lumetra {

std::optional<TitlesChange> changedTitles(const Titles& before, const Titles& after)
{
    const size_t common = std::min(before.size(), after.size());
    // The items both versions hold are passed over a block at a time; equal values past them count too.
    const auto [head, tail] = before.sharedEnds(after);
    size_t prefix = head;
    while (prefix < common && before.sameItem(prefix, after, prefix)) ++prefix;
    if (prefix == before.size() && prefix == after.size()) return std::nullopt;
    // The suffix may not reach into the prefix, or the counts below would wrap. From [A, B] to [A,
    // B, B] the prefix takes 2, the suffix 0, and the result is {2, 0, 1}.
    size_t suffix = std::min(tail, common - prefix);
    while (suffix < common - prefix && before.sameItem(before.size() - 1 - suffix, after, after.size() - 1 - suffix)) ++suffix;
    return TitlesChange{prefix, before.size() - prefix - suffix, after.size() - prefix - suffix};
}

ProjectChange ProjectChange::between(std::shared_ptr<const Project> before, std::shared_ptr<const Project> after)
{
    ProjectChange change;
    const Project& a = *before;
    const Project& b = *after;
    change.titles = a.titles.sharesWith(b.titles) ? std::nullopt : changedTitles(a.titles, b.titles);
    change.settings = a.settings != b.settings;
    change.geometry = a.geometry != b.geometry;
    change.languages = a.languages != b.languages || a.titlesLanguage != b.titlesLanguage
                       || a.projectedLanguage != b.projectedLanguage || a.spokenLanguage != b.spokenLanguage;
    change.spokenScript = a.spokenScriptText != b.spokenScriptText || a.spokenScriptName != b.spokenScriptName;
    change.scriptText = a.scriptText != b.scriptText || a.scriptName != b.scriptName;
    change.other = a.format != b.format || a.titlesNeedRemake != b.titlesNeedRemake;
    change.before = std::move(before);
    change.after = std::move(after);
    return change;
}

ProjectChange ProjectChange::whole(std::shared_ptr<const Project> before, std::shared_ptr<const Project> after)
{
    ProjectChange change;
    change.titles = allTitles(before->titles.size(), after->titles.size());
    change.settings = change.geometry = change.languages = change.spokenScript = change.scriptText = change.other = true;
    change.before = std::move(before);
    change.after = std::move(after);
    return change;
}

ProjectChange ProjectChange::reversed() const
{
    ProjectChange change = *this;
    std::swap(change.before, change.after);
    if (titles) change.titles = titles->reversed();
    return change;
}

std::optional<TitlesChange> combinedTitles(const std::optional<TitlesChange>& first, const std::optional<TitlesChange>& next,
                                           size_t beforeCount, size_t middleCount, size_t afterCount)
{
    // An absent change leaves every position as it was, so the other one already spans the first
    // list to the last.
    if (!first) return next;
    if (!next) return first;
    // Titles before both runs, and after both, are untouched by either.
    const size_t start = std::min(first->first, next->first);
    // Both tails are counted in the middle list, where the two changes meet. Take 10 titles, {2,
    // 1, 3} and then {6, 2, 0}: the middle list has 12, the tails are 7 and 4, and the result is
    // {2, 4, 4}.
    const size_t firstTail = middleCount - std::min(middleCount, first->first + first->inserted);
    const size_t nextTail = middleCount - std::min(middleCount, next->first + next->removed);
    const size_t tail = std::min({firstTail, nextTail, beforeCount - std::min(beforeCount, start),
                                  afterCount - std::min(afterCount, start)});
    // No titles are compared, so inserting one at position 2 and removing it again still gives a
    // run, {2, 0, 0}, and not an absent change.
    return TitlesChange{start, beforeCount - start - tail, afterCount - start - tail};
}

ProjectChange ProjectChange::then(const ProjectChange& next) const
{
    // A change that lacks either project, such as a default-built one, counts as no change and
    // yields the other.
    if (!before || !after) return next;
    if (!next.before || !next.after) return *this;
    ProjectChange change;
    change.before = before;
    change.after = next.after;
    change.titles = combinedTitles(titles, next.titles, before->titles.size(), after->titles.size(),
                                   next.after->titles.size());
    change.settings = settings || next.settings;
    change.geometry = geometry || next.geometry;
    change.languages = languages || next.languages;
    change.spokenScript = spokenScript || next.spokenScript;
    change.scriptText = scriptText || next.scriptText;
    change.other = other || next.other;
    return change;
}

} // namespace lumetra
