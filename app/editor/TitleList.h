#pragma once

// Plain rules of the titles list: which titles it shows, the counts of its status bar and when a
// click or a key starts editing. Qt-free.

#include "app/document/Project.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumetra {

// Positions in the project of the titles the table shows: every title, or in a correction mode
// those whose id is listed, still in project order. Listed ids that no title has are ignored.
std::vector<size_t> visibleTitles(const Project& project, const std::optional<std::unordered_set<Uuid>>& shownIDs);

struct TitleCounts {
    int64_t count = 0;        // titles of the project
    int64_t blank = 0;        // no text in any language (blackouts)
    int64_t untranslated = 0; // text, but none in the shown language
    int64_t overflowing = 0;  // fits that are too long

    bool operator==(const TitleCounts&) const = default;
};

// Over all titles, whatever the list shows.
TitleCounts titleCounts(const Project& project, const std::optional<std::u16string>& language,
                        const std::unordered_map<Uuid, Fit>& fits);

class TitleFits;

// The same counts kept from one version of the project to the next: a version that shares most of
// its titles with the last one counted is counted again only where the two differ, and the
// too-long count is the one the fits keep, so a one-title edit does not walk every title.
class TitleCounter {
public:
    TitleCounts count(const Project& project, const std::optional<std::u16string>& language, const TitleFits& fits);

private:
    std::optional<Titles> counted_;
    std::optional<std::u16string> language_;
    int64_t blank_ = 0;
    int64_t untranslated_ = 0;
};

// Return on the table starts an edit only when none is under way and a title is selected;
// otherwise the key goes on to other handlers.
inline bool returnBeginsEditing(const std::optional<Uuid>& editing, const std::optional<Uuid>& selection)
{
    return !editing && selection.has_value();
}

// A single click on the selected title edits it once the selection is older than a double click,
// so the click that selects a row only selects it.
bool slowClickBeginsEditing(const Uuid& clicked, const std::optional<Uuid>& selection,
                            std::chrono::steady_clock::time_point selectedAt, std::chrono::steady_clock::time_point now,
                            std::chrono::milliseconds doubleClickInterval);

// The tries to centre the selected row once the table is laid out: at most 12, try n running
// (n + 1) x 50 ms after the previous one.
inline constexpr int revealTries = 12;
inline constexpr std::chrono::milliseconds revealDelay(int attempt) { return std::chrono::milliseconds(50 * (attempt + 1)); }

} // namespace lumetra
