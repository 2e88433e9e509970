/*
 * Puts ICU behind UTF-16 views: regular expressions, grapheme clusters, normalization, case
 * mapping and UTF-8 conversion, along with trimming, splitting and joining. Text mostly reaches
 * ICU through `alias` without a copy, and results come back either as owned strings or as views
 * into the caller's text, which must outlive them. Regex matchers and the character iterator are
 * costly, so each thread keeps its own and points them at the text of the current call.
 * `regexesGone` is shared by the threads and tells them when their kept matchers may belong to a
 * destroyed pattern. A missing ICU service aborts, while a regex or normalization error on a
 * particular text falls back to no match or to the text unchanged.
 */
#include "engine/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace lumetra::text {

namespace {

// A read-only alias of a view: no copy; the view must outlive the string.
icu::UnicodeString alias(std::u16string_view s)
{
    // The first argument says that the text is not NUL-terminated, which a view cannot promise.
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}

std::u16string fromUnicode(const icu::UnicodeString& s)
{
    // The length is passed explicitly because this buffer need not end in NUL.
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// Copies the offsets out, so the result stays valid after the thread's matcher is reset for
// another text. ICU reports -1 for a group that took no part, which is what `Range::matched`
// tests.
Match matchOf(const icu::RegexMatcher& m)
{
    UErrorCode status = U_ZERO_ERROR;
    Match result;
    const int32_t count = m.groupCount();
    // `groupCount` leaves out group 0, the whole match: a pattern with two groups gives three
    // ranges.
    result.groups.resize(static_cast<size_t>(count) + 1);
    for (int32_t g = 0; g <= count; ++g) {
        result.groups[static_cast<size_t>(g)] = {m.start(g, status), m.end(g, status)};
    }
    return result;
}

// The matcher refers to `input` and does not copy it, so `input` must live as long as the matcher
// is used on it.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern* pattern, const icu::UnicodeString& input)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "regex matcher failed: %s\n", u_errorName(status));
        std::abort();
    }
    return m;
}

// Counts the patterns destroyed, so that no thread uses a matcher of one that is gone.
std::atomic<uint64_t> regexesGone{0};

// This thread's matcher of `pattern`, set to `input`: making a matcher costs more than a short
// match, and every call of a Regex ends with its matcher (nothing it calls matches again).
icu::RegexMatcher* matcherFor(const icu::RegexPattern* pattern, const icu::UnicodeString& input)
{
    struct Matchers {
        uint64_t gone = 0;
        std::unordered_map<const icu::RegexPattern*, std::unique_ptr<icu::RegexMatcher>> byPattern;
    };
    thread_local Matchers matchers;
    // The acquire pairs with the release in `~Regex`. This check has to come before the lookup by
    // address, or a new pattern at a reused address would be given the old pattern's matcher.
    const uint64_t gone = regexesGone.load(std::memory_order_acquire);
    if (gone != matchers.gone) {
        // The counter does not say which pattern went, so all matchers of this thread go and are
        // made again on demand.
        matchers.byPattern.clear();
        matchers.gone = gone;
    }
    // A pattern new to this thread gets an empty slot here, filled below. The reset also moves a
    // kept matcher back to the start and away from the previous call's text, which may be gone by
    // now.
    std::unique_ptr<icu::RegexMatcher>& m = matchers.byPattern[pattern];
    if (m) m->reset(input);
    else m = makeMatcher(pattern, input);
    return m.get();
}

// One character break iterator per thread: creating one is costly, cloning one is not free either.
icu::BreakIterator& characterIterator()
{
    // Built on the thread's first use and kept until the thread ends. Callers share its position
    // and text, so each sets its own text first and detaches it when done.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "grapheme iterator failed: %s\n", u_errorName(status));
            std::abort();
        }
        return bi;
    }();
    return *it;
}

// The instance belongs to ICU and must not be deleted.
const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "NFC unavailable: %s\n", u_errorName(status));
        std::abort();
    }
    return *n;
}

} // namespace

// `subject` must be the text that was matched, since the groups are only offsets. `matched` also
// refuses a group number that does not exist, and it keeps a start of -1 from being cast to a huge
// offset.
std::u16string_view Match::group(std::u16string_view subject, size_t g) const
{
    if (!matched(g)) return {};
    return subject.substr(static_cast<size_t>(groups[g].start), static_cast<size_t>(groups[g].length()));
}

// Aborting here means that `pattern_` is never null afterwards, and the matching methods rely on
// that.
Regex::Regex(std::u16string_view pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    pattern_ = icu::RegexPattern::compile(alias(pattern), flags, parseError, status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "regex does not compile (%s) at offset %d: %s\n", u_errorName(status),
                     parseError.offset, toUtf8(pattern).c_str());
        std::abort();
    }
}

Regex::~Regex()
{
    // Every thread lets go of its matchers before it matches again: a new pattern may come at
    // this one's address.
    regexesGone.fetch_add(1, std::memory_order_release);
    delete pattern_;
}

bool Regex::fullMatch(std::u16string_view subject) const
{
    // A named local and not a temporary: the matcher reads from it until the call returns.
    const icu::UnicodeString input = alias(subject);
    icu::RegexMatcher* m = matcherFor(pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    // An error while matching counts as no match.
    return m->matches(status) && U_SUCCESS(status);
}

std::optional<Match> Regex::matchWhole(std::u16string_view subject) const
{
    const icu::UnicodeString input = alias(subject);
    icu::RegexMatcher* m = matcherFor(pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    if (!m->matches(status) || U_FAILURE(status)) return std::nullopt;
    return matchOf(*m);
}

std::optional<Match> Regex::find(std::u16string_view subject, int32_t from) const
{
    const icu::UnicodeString input = alias(subject);
    icu::RegexMatcher* m = matcherFor(pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    // An offset outside the subject is answered as no match; the subject's size itself is allowed,
    // so an empty match at the very end can be found.
    if (from < 0 || from > static_cast<int32_t>(subject.size())) return std::nullopt;
    if (!m->find(from, status) || U_FAILURE(status)) return std::nullopt;
    return matchOf(*m);
}

std::vector<Match> Regex::findAll(std::u16string_view subject) const
{
    const icu::UnicodeString input = alias(subject);
    // `matcherFor` leaves the matcher at the start, and each `find` without arguments goes on
    // after the previous match.
    icu::RegexMatcher* m = matcherFor(pattern_, input);
    std::vector<Match> result;
    while (m->find()) result.push_back(matchOf(*m));
    return result;
}

std::u16string Regex::replaceAll(std::u16string_view subject, std::u16string_view replacement) const
{
    const icu::UnicodeString input = alias(subject);
    icu::RegexMatcher* m = matcherFor(pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = m->replaceAll(alias(replacement), status);
    // A replacement that ICU rejects, such as one naming a group the pattern lacks, leaves the
    // text unchanged.
    if (U_FAILURE(status)) return std::u16string(subject);
    return fromUnicode(out);
}

bool isWhiteSpace(char32_t c)
{
    // ASCII answered without a property lookup: tab to carriage return, and the space.
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// The result points into `s`. Text of white space alone gives an empty view, as the first loop
// then runs to the end and the second has nothing left.
std::u16string_view trimView(std::u16string_view s)
{
    // White_Space holds only BMP characters, so code units suffice; ASCII is answered without a
    // property lookup.
    const auto space = [](char16_t c) { return c < 0x80 ? c == u' ' || (c >= 0x09 && c <= 0x0D) : isWhiteSpace(c); };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::u16string trim(std::u16string_view s) { return std::u16string(trimView(s)); }

std::u16string collapseWhiteSpace(std::u16string_view s)
{
    // Never longer than s: written in place, then cut to size.
    std::u16string out(s.size(), u'\0');
    size_t written = 0;
    bool pendingSpace = false;
    // White_Space holds only BMP characters, so code units suffice; ASCII is answered without a
    // property lookup.
    for (char16_t c : s) {
        if (c < 0x80 ? c == u' ' || (c >= 0x09 && c <= 0x0D) : isWhiteSpace(c)) {
            // White space is only remembered here and written once a visible character follows.
            // For "  a \t b " the leading run is dropped because nothing is written yet, the
            // middle run becomes one space, and the last run never gets out: "a b".
            pendingSpace = written > 0;
            continue;
        }
        if (pendingSpace) out[written++] = u' ';
        pendingSpace = false;
        out[written++] = c;
    }
    // Cuts off the unused NULs left by dropped white space.
    out.resize(written);
    return out;
}

std::u16string rightTrim(std::u16string_view s)
{
    size_t e = s.size();
    while (e > 0 && isWhiteSpace(s[e - 1])) --e;
    return std::u16string(s.substr(0, e));
}

bool isBlank(std::u16string_view s) { return trimView(s).empty(); }

char32_t codePointAt(std::u16string_view s, size_t offset)
{
    // Past the end the answer is 0, the same as for a real U+0000, so callers that must tell them
    // apart check the offset themselves.
    if (offset >= s.size()) return 0;
    UChar32 c;
    size_t i = offset;
    U16_NEXT(s.data(), i, s.size(), c);
    return static_cast<char32_t>(c);
}

char32_t lastCodePoint(std::u16string_view s)
{
    if (s.empty()) return 0;
    UChar32 c;
    size_t i = s.size();
    // Steps back from the end and joins a trail surrogate with the lead before it, so a character
    // outside the BMP comes back whole.
    U16_PREV(s.data(), 0, i, c);
    return static_cast<char32_t>(c);
}

char32_t firstCodePoint(std::u16string_view s) { return codePointAt(s, 0); }

void appendCodePoint(std::u16string& s, char32_t c)
{
    if (c < 0x10000) {
        s.push_back(static_cast<char16_t>(c));
    } else {
        // Above U+FFFF a code point takes two units: U+1F600 becomes D83D DE00.
        s.push_back(static_cast<char16_t>(U16_LEAD(c)));
        s.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
}

std::vector<size_t> graphemeBoundaries(std::u16string_view s)
{
    std::vector<size_t> result;
    // Keeps the rule that the list is never empty and ends with `s.size()`, here 0.
    if (s.empty()) {
        result.push_back(0);
        return result;
    }
    icu::UnicodeString input = alias(s);
    icu::BreakIterator& it = characterIterator();
    it.setText(input);
    for (int32_t p = it.first(); p != icu::BreakIterator::DONE; p = it.next()) result.push_back(static_cast<size_t>(p));
    // Detach from the alias before it goes out of scope.
    it.setText(icu::UnicodeString());
    return result;
}

std::vector<std::u16string_view> graphemes(std::u16string_view s)
{
    std::vector<std::u16string_view> result;
    const auto bounds = graphemeBoundaries(s);
    // Each neighbouring pair of boundaries encloses one cluster. For "e", U+0301, "x" the
    // boundaries 0, 2, 3 give two pieces, of two units and one; an empty text has a single
    // boundary and gives none.
    for (size_t i = 1; i < bounds.size(); ++i) result.push_back(s.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return result;
}

// Walks boundaries until the wanted number of clusters has passed. With "e", U+0301, "x" and a
// count of 1, the first boundary after 0 is 2, so the accent stays with its letter.
size_t graphemePrefixLength(std::u16string_view s, size_t count)
{
    if (s.empty() || count == 0) return 0;
    // Read in place: given as a string, the iterator would copy the whole text for a short prefix.
    UErrorCode status = U_ZERO_ERROR;
    UText* const input =
        utext_openUChars(nullptr, reinterpret_cast<const UChar*>(s.data()), static_cast<int64_t>(s.size()), &status);
    icu::BreakIterator& it = characterIterator();
    it.setText(input, status);
    // Used only when the text could not be opened or set in place. It is declared at this level so
    // that it outlives the loop below, which reads from it.
    const icu::UnicodeString copy = U_FAILURE(status) ? alias(s) : icu::UnicodeString();
    if (U_FAILURE(status)) it.setText(copy);
    // Stands when the text runs out before `count` clusters are seen.
    size_t end = s.size();
    size_t seen = 0;
    for (int32_t p = it.next(); p != icu::BreakIterator::DONE; p = it.next()) {
        if (++seen == count) {
            end = static_cast<size_t>(p);
            break;
        }
    }
    // Detach from the text before it is closed.
    it.setText(icu::UnicodeString());
    utext_close(input);
    return end;
}

size_t graphemeCount(std::u16string_view s)
{
    if (s.empty()) return 0;
    icu::UnicodeString input = alias(s);
    icu::BreakIterator& it = characterIterator();
    it.setText(input);
    size_t count = 0;
    // The iterator starts at 0, and `next` skips that boundary, so each step is the end of one
    // cluster.
    for (int32_t p = it.next(); p != icu::BreakIterator::DONE; p = it.next()) ++count;
    it.setText(icu::UnicodeString());
    return count;
}

std::u16string nfc(std::u16string_view s)
{
    const icu::Normalizer2& n = nfcNormalizer();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = alias(s);
    // Text already in NFC needs no normalizing pass, only the copy.
    if (n.isNormalized(input, status) && U_SUCCESS(status)) return std::u16string(s);
    // ICU functions do nothing when handed a failed status, so an error in the check must be
    // cleared first.
    status = U_ZERO_ERROR;
    icu::UnicodeString out = n.normalize(input, status);
    if (U_FAILURE(status)) return std::u16string(s);
    return fromUnicode(out);
}

// Identical units settle it without normalizing either side.
bool canonicallyEqual(std::u16string_view a, std::u16string_view b) { return a == b || nfc(a) == nfc(b); }

std::u16string upper(std::u16string_view s)
{
    icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
    // The root locale keeps the result independent of the system's language: "i" becomes "I" under
    // Turkish settings too.
    u.toUpper(icu::Locale::getRoot());
    return fromUnicode(u);
}

std::u16string lower(std::u16string_view s)
{
    icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
    u.toLower(icu::Locale::getRoot());
    return fromUnicode(u);
}

std::u16string fromUtf8(std::string_view s)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    return fromUnicode(u);
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    alias(s).toUTF8String(out);
    return out;
}

bool isValidUtf8(std::string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Measures without writing: with no room given, valid text that is not empty reports a buffer
    // overflow, which therefore counts as success. Malformed input reports a different error.
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

// The pieces point into `s`. Neighbouring separators give empty pieces, so "a,,b" cut at commas
// gives "a", "" and "b".
std::vector<std::u16string_view> split(std::u16string_view s, char16_t separator)
{
    std::vector<std::u16string_view> result;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == separator) {
            result.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last separator is always added, even when empty: "a," gives two pieces.
    result.push_back(s.substr(start));
    return result;
}

std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view separator)
{
    // Guarded because `parts.size() - 1` would wrap around for an empty list.
    size_t size = parts.empty() ? 0 : (parts.size() - 1) * separator.size();
    for (const auto& part : parts) size += part.size();
    std::u16string out;
    out.reserve(size);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// `substr` shortens itself to the text, so a prefix longer than `s` simply compares unequal.
bool startsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::u16string_view s, std::u16string_view suffix)
{
    // The size is checked first because the subtraction would wrap around for a longer suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace lumetra::text
