/*
 * Makes small decisions on values passed in: reading a number, choosing a display, searching
 * titles, stepping through indices and cutting a text. Nothing is kept between calls except the
 * pointer to ICU's NFD normalizer. The search joins several of the pieces: it trims the query,
 * tries it as a title number, and only then compares folded keys made by `searchKey`. Having no
 * answer is an ordinary result, given as an absent value or an empty list.
 */
#include "engine/Utilities.h"

#include "engine/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace lumetra {

namespace {

// Looked up once. Null when ICU cannot supply it, in which case the search goes on without
// decomposing.
const icu::Normalizer2* nfdNormalizer()
{
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return normalizer;
}

// Decomposing splits "é" into "e" and U+0301, and the loop then drops the mark. Without
// decomposition only marks that already stand alone are removed.
std::u16string withoutMarks(const icu::UnicodeString& s)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decomposed;
    if (const auto* nfd = nfdNormalizer()) decomposed = nfd->normalize(s, status);
    if (!nfdNormalizer() || U_FAILURE(status)) decomposed = s;
    std::u16string out;
    out.reserve(static_cast<size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) text::appendCodePoint(out, static_cast<char32_t>(c));
        // Moves on by one or two units, so a surrogate pair is classified as one character.
        i += U16_LENGTH(c);
    }
    return out;
}

// The form in which the search compares: full case folding, no locale, diacritics removed.
// Marks go before and after folding because folding can itself produce a combining mark.
std::u16string searchKey(std::u16string_view s)
{
    const std::u16string bare = withoutMarks(icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size())));
    icu::UnicodeString folded(bare.data(), static_cast<int32_t>(bare.size()));
    // Full folding may lengthen the text: "Straße" and "STRASSE" both end up as "strasse".
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return withoutMarks(folded);
}

std::u16string_view trimSpacesAndTabs(std::u16string_view s)
{
    const auto first = s.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos) return {};
    const auto last = s.find_last_not_of(u" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

// The whole text must be the number: "+12" gives 12, while "", "-", "1a" and " 12" give none.
std::optional<int64_t> parseWholeNumber(std::u16string_view s)
{
    bool negative = false;
    if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate towards the negative side, which holds one value more than the positive side.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. With the value at
        // -922337203685477580, a digit 8 passes and gives exactly the lowest value; for a digit 9
        // the bound is -922337203685477579 and the number is refused.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart, so 9223372036854775808 is accepted only with a
    // minus sign.
    if (value == lowest) return std::nullopt;
    return -value;
}

std::optional<size_t> pickOutputDisplay(const std::vector<DisplayRole>& displays,
                                        const std::optional<std::u16string>& preferredID, bool enabled)
{
    if (!enabled) return std::nullopt;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].isCandidate()) candidates.push_back(i);
    }
    // A single candidate wins even when another id is preferred. With several, nothing is picked
    // unless the preferred one is among them, and a main or built-in screen is not picked even if
    // its id is preferred.
    if (candidates.size() == 1) return candidates.front();
    if (!preferredID) return std::nullopt;
    for (size_t i : candidates) {
        if (displays[i].id == *preferredID) return i;
    }
    return std::nullopt;
}

std::vector<size_t> searchTitles(std::u16string_view rawQuery, const std::vector<SearchableTitle>& titles)
{
    std::u16string_view query = trimSpacesAndTabs(rawQuery);
    if (!query.empty() && query.front() == u'#') query.remove_prefix(1);
    if (query.empty()) return {};

    // A query that reads as a number is settled here: with 10 titles, "12" finds nothing and is
    // not searched as text. Title numbers start at 1, the returned indices at 0.
    if (const auto n = parseWholeNumber(query)) {
        if (*n >= 1 && static_cast<uint64_t>(*n) <= titles.size()) return {static_cast<size_t>(*n - 1)};
        return {};
    }

    const std::u16string key = searchKey(query);
    // A query of nothing but combining marks leaves an empty key, which would be found in every
    // title.
    if (key.empty()) return {};
    std::vector<size_t> found;
    for (size_t i = 0; i < titles.size(); ++i) {
        const auto& title = titles[i];
        // Joining with a space lets a query match across a line break. The speaker is compared
        // separately, so no match runs from one into the other.
        if (searchKey(text::join(title.lines, u" ")).find(key) != std::u16string::npos
            || searchKey(title.speaker).find(key) != std::u16string::npos) {
            found.push_back(i);
        }
    }
    return found;
}

// `indices` must be ascending for the binary searches, but `current` need not be among them. With
// 2, 5, 9: forward from 5 gives 9 and from 9 wraps to 2; backward from 6 gives 5 and from 2 wraps
// to 9.
std::optional<int64_t> cyclicNeighbour(const std::vector<int64_t>& indices, std::optional<int64_t> current,
                                       bool forward)
{
    if (indices.empty()) return std::nullopt;
    if (!current) return forward ? indices.front() : indices.back();
    if (forward) {
        const auto it = std::upper_bound(indices.begin(), indices.end(), *current);
        return it == indices.end() ? indices.front() : *it;
    }
    const auto it = std::lower_bound(indices.begin(), indices.end(), *current);
    return it == indices.begin() ? indices.back() : *std::prev(it);
}

std::optional<std::pair<std::u16string, std::u16string>> splitTitleText(std::u16string_view text,
                                                                       int64_t offset)
{
    // An offset outside the text moves to the nearest end, which leaves one part empty and so ends
    // in no cut.
    size_t cut = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size())));
    // Never between the two halves of a surrogate pair.
    if (cut > 0 && cut < text.size() && U16_IS_TRAIL(text[cut]) && U16_IS_LEAD(text[cut - 1])) --cut;
    std::u16string before(text.substr(0, cut));
    std::u16string after(text.substr(cut));
    // White space around the cut is kept, so the two parts together are exactly the original text.
    if (text::isBlank(before) || text::isBlank(after)) return std::nullopt;
    return std::make_pair(std::move(before), std::move(after));
}

// With a count of 5, index 3 gives 4, 4 stays 4, and 5 gives none.
std::optional<int64_t> clampedNextIndex(std::optional<int64_t> current, int64_t count)
{
    if (!current || count <= 0 || *current < 0 || *current >= count) return std::nullopt;
    return std::min(*current + 1, count - 1);
}

} // namespace lumetra
