#pragma once

// Find in a document window, as functions of the project and the window's search state: the
// titles a search text matches, the suggestion list of the search field, and the "#N" completion
// a chosen suggestion puts into the field. The window keeps the matches and moves the selection.

#include "app/document/Project.h"
#include "engine/Utilities.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

// The search field lists at most this many suggestions.
inline constexpr size_t maxFindSuggestions = 50;

// What the search sees of each title: its character's name, and its own lines followed by its
// lines in the edited language (its own lines once more when no language is edited).
std::vector<SearchableTitle> searchableTitles(const Project& project, const std::optional<std::u16string>& editLanguage);

// The titles a search text matches, ascending. The text loses its white space other than line
// breaks at both ends; an empty query matches nothing. "12" and "#12" find title 12.
std::vector<int64_t> searchMatches(const Project& project, const QString& searchText,
                                   const std::optional<std::u16string>& editLanguage);

struct FindSuggestion {
    int64_t index = 0;  // into the project's titles
    QString number;     // the title's number, "%lld"
    QString who;
    QString text;       // in the edited language, else its own lines; joined by single spaces
    QString completion; // "#" and the number: what choosing the row puts into the field

    bool operator==(const FindSuggestion&) const = default;
};

struct FindSuggestions {
    std::vector<FindSuggestion> rows;
    // With more matches than rows: "<n> matches: Ctrl+G goes through all of them".
    std::optional<QString> footer;

    bool operator==(const FindSuggestions&) const = default;
};

FindSuggestions findSuggestions(const Project& project, const std::vector<int64_t>& found,
                                const std::optional<std::u16string>& editLanguage);

// What a change of the search text from `old` to `now` does when it puts a "#N" completion into
// the field: the title to select (none when N is out of range) and whether the old text comes back.
struct SearchCompletion {
    std::optional<int64_t> select;
    bool restoreOld = false;

    bool operator==(const SearchCompletion&) const = default;
};

// None unless `old` does not begin with "#" and `now` is "#" followed by a decimal integer.
std::optional<SearchCompletion> searchCompletion(const QString& old, const QString& now, int64_t titleCount);

} // namespace lumetra
