#include "app/document/ProjectChange.h"

#include <algorithm>

namespace lumetra {

std::optional<TitlesChange> changedTitles(const Titles& before, const Titles& after)
{
    const size_t common = std::min(before.size(), after.size());
    size_t prefix = 0;
    while (prefix < common && before.sameItem(prefix, after, prefix)) ++prefix;
    if (prefix == before.size() && prefix == after.size()) return std::nullopt;
    size_t suffix = 0;
    while (suffix < common - prefix && before.sameItem(before.size() - 1 - suffix, after, after.size() - 1 - suffix)) ++suffix;
    return TitlesChange{prefix, before.size() - prefix - suffix, after.size() - prefix - suffix};
}

} // namespace lumetra
