/*
 * Chooses the rows a list shows and counts titles for its status bar. titleCounts walks the whole
 * project, while TitleCounter carries its totals from version to version and corrects them by the
 * difference. Both sort titles through countText, so they agree on what is blank or untranslated.
 */
#include "app/editor/TitleList.h"

#include "app/document/ProjectChange.h"
#include "app/editor/TitleFits.h"

namespace lumetra {

std::vector<size_t> visibleTitles(const Project& project, const std::optional<std::unordered_set<Uuid>>& shownIDs)
{
    std::vector<size_t> positions;
    // An upper bound: listed ids may belong to no title, and a title is added at most once.
    positions.reserve(shownIDs ? std::min(shownIDs->size(), project.titles.size()) : project.titles.size());
    for (size_t i = 0; i < project.titles.size(); ++i) {
        if (!shownIDs || shownIDs->contains(project.titles[i].id)) positions.push_back(i);
    }
    return positions;
}

namespace {

// Adds (sign 1) or takes away (sign -1) what one title adds to the blank and untranslated counts.
void countText(const TitleItem& title, const std::optional<std::u16string>& language, int sign, int64_t& blank,
               int64_t& untranslated)
{
    // A title without any text counts as blank and not also as untranslated, so the two counts
    // don't overlap.
    if (!title.hasText()) {
        blank += sign;
        return;
    }
    if (title.linesIn(language).empty()) untranslated += sign;
}

} // namespace

TitleCounts titleCounts(const Project& project, const std::optional<std::u16string>& language,
                        const std::unordered_map<Uuid, Fit>& fits)
{
    TitleCounts counts;
    counts.count = int64_t(project.titles.size());
    for (const TitleItem& title : project.titles) countText(title, language, 1, counts.blank, counts.untranslated);
    for (const auto& entry : fits) {
        if (isTooLong(entry.second)) ++counts.overflowing;
    }
    return counts;
}

TitleCounts TitleCounter::count(const Project& project, const std::optional<std::u16string>& language,
                                const TitleFits& fits)
{
    const Titles& titles = project.titles;
    // The totals hold for one language, so a first call or another language counts from the start.
    if (!counted_ || language != language_) {
        blank_ = untranslated_ = 0;
        for (const TitleItem& title : titles) countText(title, language, 1, blank_, untranslated_);
    } else if (const Titles& counted = *counted_; !counted.sharesWith(titles)) {
        // Titles shared with the last version are skipped by pointer, so this walks only the changed
        // run. Read through const: a write access would copy the shared list.
        if (const auto change = changedTitles(counted, titles)) {
            // The old run is taken out of the totals and the new run added. A title that gets its
            // first text in the shown language takes 1 from untranslated and adds 0.
            for (size_t i = change->first; i < change->first + change->removed; ++i)
                countText(counted[i], language, -1, blank_, untranslated_);
            for (size_t i = change->first; i < change->first + change->inserted; ++i)
                countText(titles[i], language, 1, blank_, untranslated_);
        }
    }
    // Must follow the loops, which still read the previous version through counted_.
    counted_ = titles;
    language_ = language;
    // The too-long count is taken as it stands, so the fits have to be brought up to this project
    // before the call.
    return {int64_t(titles.size()), blank_, untranslated_, fits.tooLongCount()};
}

bool slowClickBeginsEditing(const Uuid& clicked, const std::optional<Uuid>& selection,
                            std::chrono::steady_clock::time_point selectedAt, std::chrono::steady_clock::time_point now,
                            std::chrono::milliseconds doubleClickInterval)
{
    // Strictly longer: at an interval of 400 ms, a click after exactly 400 ms does not start an
    // edit. Without a selection the comparison is false.
    return selection == clicked && now - selectedAt > doubleClickInterval;
}

} // namespace lumetra
