#pragma once

// Unicode helpers shared by the whole engine. Strings are UTF-16 because every length, offset
// and cap the engine speaks of counts UTF-16 code units; UTF-8 appears only at boundaries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace lumetra::text {

// The groups of one regex match as UTF-16 offsets into the subject; group 0 is the whole match.
// A group that took no part in the match has start and end -1.
struct Match {
    struct Range {
        int32_t start = -1;
        int32_t end = -1;
        bool matched() const { return start >= 0; }
        int32_t length() const { return matched() ? end - start : 0; }
    };
    std::vector<Range> groups;

    int32_t start(size_t group = 0) const { return groups.at(group).start; }
    int32_t end(size_t group = 0) const { return groups.at(group).end; }
    bool matched(size_t group) const { return group < groups.size() && groups[group].matched(); }
    // The text of a group, or an empty view when it took no part.
    std::u16string_view group(std::u16string_view subject, size_t group) const;
};

// An ICU regular expression compiled once and shared: keep instances in function-local statics.
// Matching is thread-safe: each thread keeps its own matcher of the pattern. A pattern that does
// not compile is a programming error and aborts.
class Regex {
public:
    explicit Regex(std::u16string_view pattern, uint32_t flags = 0);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The pattern covers the whole subject.
    bool fullMatch(std::u16string_view subject) const;
    std::optional<Match> matchWhole(std::u16string_view subject) const;
    // The first match at or after `from`.
    std::optional<Match> find(std::u16string_view subject, int32_t from = 0) const;
    bool contains(std::u16string_view subject) const { return find(subject).has_value(); }
    // Every match, left to right, without overlaps.
    std::vector<Match> findAll(std::u16string_view subject) const;
    // ICU replacement syntax ($1 for a group).
    std::u16string replaceAll(std::u16string_view subject, std::u16string_view replacement) const;

private:
    icu::RegexPattern* pattern_;
};

// Hashes strings and views alike, so that a set or map of strings is searched with a view.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};

// The Unicode White_Space property.
bool isWhiteSpace(char32_t c);
// Without White_Space characters at both ends / at the end.
std::u16string trim(std::u16string_view s);
std::u16string_view trimView(std::u16string_view s);
std::u16string rightTrim(std::u16string_view s);
bool isBlank(std::u16string_view s);
// Every run of White_Space (line breaks included) becomes one space, none at either end; nothing
// else changes. The one rule for the engine, the readers and the editing operations.
std::u16string collapseWhiteSpace(std::u16string_view s);

// Code point at a UTF-16 offset and the offset after it; lone surrogates come back as themselves.
char32_t codePointAt(std::u16string_view s, size_t offset);
char32_t lastCodePoint(std::u16string_view s);
char32_t firstCodePoint(std::u16string_view s);
void appendCodePoint(std::u16string& s, char32_t c);

// User-perceived characters (extended grapheme clusters, root locale).
std::vector<std::u16string_view> graphemes(std::u16string_view s);
size_t graphemeCount(std::u16string_view s);
// The UTF-16 length of the first `count` characters (all of s when it has fewer), found without
// walking the rest.
size_t graphemePrefixLength(std::u16string_view s, size_t count);
// UTF-16 offsets where clusters begin, plus s.size() at the end.
std::vector<size_t> graphemeBoundaries(std::u16string_view s);

// Canonical equivalence: strings compare equal when their NFC forms are equal.
std::u16string nfc(std::u16string_view s);
bool canonicallyEqual(std::u16string_view a, std::u16string_view b);

// Locale-independent full case mapping ("ß" upper-cases to "SS").
std::u16string upper(std::u16string_view s);
std::u16string lower(std::u16string_view s);

// Invalid input becomes U+FFFD, never an exception.
std::u16string fromUtf8(std::string_view s);
std::string toUtf8(std::u16string_view s);
bool isValidUtf8(std::string_view s);

// Split at every occurrence of a separator (an empty text gives one empty piece).
std::vector<std::u16string_view> split(std::u16string_view s, char16_t separator);
std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view separator);

bool startsWith(std::u16string_view s, std::u16string_view prefix);
bool endsWith(std::u16string_view s, std::u16string_view suffix);

} // namespace lumetra::text

// Convenience for tests and diagnostics.
namespace lumetra {
inline std::string utf8(std::u16string_view s) { return text::toUtf8(s); }
inline std::u16string utf16(std::string_view s) { return text::fromUtf8(s); }
} // namespace lumetra
