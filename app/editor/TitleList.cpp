#include "app/editor/TitleList.h"

#include "app/editor/TitleFits.h"

namespace lumetra {

std::vector<size_t> visibleTitles(const Project& project, const std::optional<std::unordered_set<Uuid>>& shownIDs)
{
    std::vector<size_t> positions;
    positions.reserve(shownIDs ? std::min(shownIDs->size(), project.titles.size()) : project.titles.size());
    for (size_t i = 0; i < project.titles.size(); ++i) {
        if (!shownIDs || shownIDs->contains(project.titles[i].id)) positions.push_back(i);
    }
    return positions;
}

TitleCounts titleCounts(const Project& project, const std::optional<std::u16string>& language,
                        const std::unordered_map<Uuid, Fit>& fits)
{
    TitleCounts counts;
    counts.count = int64_t(project.titles.size());
    for (const TitleItem& title : project.titles) {
        if (!title.hasText()) {
            ++counts.blank;
            continue;
        }
        const bool missing = language ? (!title.translations || !title.translations->contains(*language)
                                         || title.translations->at(*language).empty())
                                      : title.lines.empty();
        if (missing) ++counts.untranslated;
    }
    for (const auto& entry : fits) {
        if (isTooLong(entry.second)) ++counts.overflowing;
    }
    return counts;
}

bool slowClickBeginsEditing(const Uuid& clicked, const std::optional<Uuid>& selection,
                            std::chrono::steady_clock::time_point selectedAt, std::chrono::steady_clock::time_point now,
                            std::chrono::milliseconds doubleClickInterval)
{
    return selection == clicked && now - selectedAt > doubleClickInterval;
}

} // namespace lumetra
