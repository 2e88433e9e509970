/*
 * Turns a search text into title matches, matches into suggestion rows, and a chosen row's text
 * back into a selection. The zero-based indices the search returns are the suggestion builder's
 * input, which shows them as one-based numbers. A chosen row puts "#N" into the field, and the
 * completion parser takes the one off again, so both sides must count alike. Nothing is kept
 * between calls: the searched entries are rebuilt from the project for each query.
 */
#include "app/window/Find.h"

#include "app/document/TitleEditing.h"
#include "engine/Text.h"

#include <QCoreApplication>
#include <QLocale>

namespace lumetra {
namespace {

bool isLineBreak(char32_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// White space goes at both ends, line breaks stay.
std::u16string trimmedQuery(const QString& searchText)
{
    const std::u16string s = searchText.toStdU16String();
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end) {
        // Reads a whole code point, so a surrogate pair moves the start by two units and is never
        // split. With two spaces, a line break and "a " as input, the loop stops at the line
        // break, which stays in the query.
        const char32_t c = text::codePointAt(s, begin);
        if (!text::isWhiteSpace(c) || isLineBreak(c)) break;
        begin += c > 0xffff ? 2 : 1;
    }
    while (end > begin) {
        const char16_t c = s[end - 1];
        if (!text::isWhiteSpace(c) || isLineBreak(c)) break;
        --end;
    }
    return s.substr(begin, end - begin);
}

QString qstring(const std::u16string& s) { return QString::fromStdU16String(s); }

} // namespace

std::vector<SearchableTitle> searchableTitles(const Project& project, const std::optional<std::u16string>& editLanguage)
{
    std::vector<SearchableTitle> entries;
    entries.reserve(project.titles.size());
    for (const TitleItem& title : project.titles) {
        SearchableTitle entry{title.who, title.lines};
        const std::vector<std::u16string> edited = title.linesIn(editLanguage);
        entry.lines.insert(entry.lines.end(), edited.begin(), edited.end());
        // One entry per title, even one without lines: a match is an entry's position and is used
        // as the title's index.
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<int64_t> searchMatches(const Project& project, const QString& searchText,
                                   const std::optional<std::u16string>& editLanguage)
{
    const std::u16string query = trimmedQuery(searchText);
    if (query.empty()) return {};
    std::vector<int64_t> matches;
    for (size_t index : searchTitles(query, searchableTitles(project, editLanguage)))
        matches.push_back(static_cast<int64_t>(index));
    return matches;
}

FindSuggestions findSuggestions(const Project& project, const std::vector<int64_t>& found,
                                const std::optional<std::u16string>& editLanguage)
{
    FindSuggestions suggestions;
    for (size_t i = 0; i < found.size() && i < maxFindSuggestions; ++i) {
        const int64_t index = found[i];
        // An index outside the project is passed over, though it has used up one of the list's
        // places.
        if (index < 0 || size_t(index) >= project.titles.size()) continue;
        const TitleItem& title = project.titles[size_t(index)];
        std::u16string text = joinedText(title.linesIn(editLanguage));
        if (text.empty()) text = joinedText(title.lines);
        const QString number = QString::asprintf("%lld", static_cast<long long>(index + 1));
        suggestions.rows.push_back({index, number, qstring(title.who), qstring(text), QStringLiteral("#") + number});
    }
    if (found.size() > maxFindSuggestions) {
        //: Last line of the search suggestions; %1 is the number of matches
        suggestions.footer = QCoreApplication::translate("Find", "%1 matches: Ctrl+G goes through all of them")
                                 .arg(QLocale().toString(static_cast<qlonglong>(found.size())));
    }
    return suggestions;
}

std::optional<SearchCompletion> searchCompletion(const QString& old, const QString& now, int64_t titleCount)
{
    // A number typed by hand grows from "#", so its old text already begins with "#" and nothing
    // completes. Going from "ham" to "#12" does: with 20 titles it selects index 11 and asks for
    // "ham" back.
    if (old.startsWith(u'#') || !now.startsWith(u'#')) return std::nullopt;
    const QString rest = now.mid(1);
    if (rest.isEmpty()) return std::nullopt;
    const std::optional<int64_t> n = parseWholeNumber(rest.toStdU16String());
    if (!n) return std::nullopt;
    SearchCompletion completion;
    // Out of range, as "#0" is, there is still a completion, only without a title to select.
    if (*n >= 1 && *n <= titleCount) completion.select = *n - 1;
    completion.restoreOld = !old.isEmpty();
    return completion;
}

} // namespace lumetra
