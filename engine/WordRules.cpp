/*
 * Splits text into words and classifies each word by its ending and by membership in three fixed
 * word lists. wordStarts finds the offsets and tokenize cuts the text at them; words::traits then
 * takes one such token, trims it and answers the questions about it together. Nearly every step
 * has a quick path for plain text and a slower one through the text helpers for the rest, and both
 * must give the same answer. The lists are built on first use and stay unchanged, which the letter
 * indexes rely on because they hold views into them.
 */
#include "engine/WordRules.h"

#include "engine/Script.h"
#include "engine/Text.h"

#include <unordered_set>

namespace lumetra {
namespace {

using WordSet = std::unordered_set<std::u16string, text::StringHash, std::equal_to<>>;

// Lookups are exact, so entries must be lower case and without punctuation; callers fold the word
// first.
const WordSet& weakWords()
{
    static const WordSet words{u"a",    u"an",    u"the",   u"of",   u"to",   u"in",  u"on",    u"at",   u"and",
                               u"but",  u"or",    u"for",   u"with", u"that", u"i",   u"my",    u"your", u"his",
                               u"her",  u"is",    u"are",   u"was",  u"were", u"be",  u"not",   u"by",   u"as",
                               u"if",   u"we",    u"you",   u"he",   u"she",  u"it",  u"our",   u"their",
                               u"this", u"these", u"those", u"from", u"than", u"so",  u"no"};
    return words;
}

const WordSet& conjunctions()
{
    static const WordSet words{u"and",   u"but",      u"or",     u"because", u"when", u"which",  u"that",
                               u"if",    u"so",       u"while",  u"until",   u"since", u"although",
                               u"though", u"who",     u"where",  u"as",      u"then", u"before", u"after"};
    return words;
}

const WordSet& glueWords()
{
    static const WordSet words{u"than", u"of", u"to", u"as", u"in"};
    return words;
}

constexpr std::u16string_view abbreviations[] = {u"Dr.", u"Mr.", u"Mrs.", u"Ms.", u"St.",
                                                 u"Prof.", u"vs.", u"No.", u"Sr.", u"Jr."};
constexpr std::u16string_view closingMarks = u"\"\u201D\u2019)";
constexpr std::u16string_view sentenceEnds = u".!?\u2026";
constexpr std::u16string_view punctuation = u",;:\u2014\u2013.!?\u2026";
constexpr std::u16string_view quotes = u"\"\u201D\u2019";

// Matches single code units only: a character with a combining mark, or one outside the BMP, is
// never in a set, so the mark sets can hold only one-unit characters.
bool isOneOf(std::u16string_view character, std::u16string_view set)
{
    return character.size() == 1 && set.find(character[0]) != std::u16string_view::npos;
}

// The last user-perceived character. Two ASCII characters other than CR LF never join, so the
// common case needs no break iterator.
std::u16string_view lastCharacter(std::u16string_view s)
{
    if (s.empty()) return {};
    const size_t n = s.size();
    if (s[n - 1] < 0x80 && (n == 1 || (s[n - 2] < 0x80 && !(s[n - 2] == u'\r' && s[n - 1] == u'\n'))))
        return s.substr(n - 1);
    // The boundaries end with the text's length, so the last character starts at the entry before
    // it. The text is not empty here, so there are at least two entries.
    const auto bounds = text::graphemeBoundaries(s);
    return s.substr(bounds[bounds.size() - 2]);
}

std::u16string_view withoutLast(std::u16string_view s, std::u16string_view last)
{
    return s.substr(0, s.size() - last.size());
}

// White_Space with the ASCII cases answered without a property lookup.
bool isSpace(char32_t c)
{
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return text::isWhiteSpace(c);
}

// A character is white space when every code point of it is.
bool isWhiteSpaceCharacter(std::u16string_view character)
{
    // CR LF is one character of two white-space code points and counts; a space carrying a
    // combining mark does not, so no word is cut between the two.
    for (size_t i = 0; i < character.size();) {
        const char32_t c = text::codePointAt(character, i);
        if (!isSpace(c)) return false;
        i += c > 0xFFFF ? 2 : 1;
    }
    return !character.empty();
}

// Below U+0300 no character combines with its neighbours, apart from CR LF: such text can be
// handled code unit by code unit without a break iterator.
bool isSimpleText(std::u16string_view s)
{
    for (char16_t c : s)
        if (c >= 0x300 || c == u'\r') return false;
    return true;
}

std::u16string lowerCased(std::u16string_view s)
{
    bool ascii = true;
    for (char16_t c : s) ascii = ascii && c < 0x80;
    if (!ascii) return text::lower(s);
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    return out;
}

// trimCharacters for a set of single code units.
std::u16string trimmed(std::u16string_view s, std::u16string_view set)
{
    // In simple text each code unit is a character, so trimming by unit cannot cut a mark off its
    // base letter; other text is trimmed by character.
    if (!isSimpleText(s)) return trimCharacters(s, set);
    size_t b = 0, e = s.size();
    while (b < e && set.find(s[b]) != std::u16string_view::npos) ++b;
    while (e > b && set.find(s[e - 1]) != std::u16string_view::npos) --e;
    return std::u16string(s.substr(b, e - b));
}

} // namespace

namespace {

// Word starts over the characters given by `bounds` (offsets where characters begin, then the end).
template <class Bounds>
std::vector<size_t> startsOver(std::u16string_view text, size_t characters, Bounds bounds)
{
    std::vector<size_t> starts;
    starts.reserve(text.size() / 6 + 2);
    auto character = [&](size_t i) { return text.substr(bounds(i), bounds(i + 1) - bounds(i)); };
    size_t i = 0;
    while (i < characters && isWhiteSpaceCharacter(character(i))) ++i;
    while (i < characters) {
        starts.push_back(bounds(i));
        while (i < characters && !isWhiteSpaceCharacter(character(i))) {
            const bool dash = character(i)[0] == u'\u2014';
            ++i;
            // Leaving just after the dash starts a new word even without white space: "yes—no"
            // gives 0, 4, 6.
            if (dash) break;
        }
        while (i < characters && isWhiteSpaceCharacter(character(i))) ++i;
    }
    // The closing length is added only when there is a word, so a blank text yields an empty list,
    // not a lone end.
    if (!starts.empty()) starts.push_back(text.size());
    return starts;
}

} // namespace

std::vector<size_t> wordStarts(std::u16string_view text)
{
    std::vector<size_t> starts;
    wordStarts(text, starts);
    return starts;
}

void wordStarts(std::u16string_view text, std::vector<size_t>& starts)
{
    starts.clear();
    if (isSimpleText(text)) {
        // Every code unit is a character of its own, and none is an em dash.
        starts.reserve(text.size() / 6 + 2);
        const size_t n = text.size();
        size_t i = 0;
        while (i < n && isSpace(text[i])) ++i;
        // "  go on " gives 2, 5, 8: the leading spaces belong to no word, and each word runs up to
        // the start of the next.
        while (i < n) {
            starts.push_back(i);
            while (i < n && !isSpace(text[i])) ++i;
            while (i < n && isSpace(text[i])) ++i;
        }
        if (!starts.empty()) starts.push_back(n);
        return;
    }
    // An empty text counts as simple and has returned above, so the subtraction below works on at
    // least one character.
    const std::vector<size_t> bounds = text::graphemeBoundaries(text);
    starts = startsOver(text, bounds.size() - 1, [&bounds](size_t i) { return bounds[i]; });
}

std::vector<std::u16string> tokenize(std::u16string_view text)
{
    const std::vector<size_t> starts = wordStarts(text);
    std::vector<std::u16string> words;
    // With no words the list is empty, and size() - 1 would wrap round to a huge reservation.
    words.reserve(starts.empty() ? 0 : starts.size() - 1);
    for (size_t i = 0; i + 1 < starts.size(); ++i) words.emplace_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    return words;
}

bool isWeakWord(std::u16string_view word) { return weakWords().contains(word); }

bool endsSentence(std::u16string_view word)
{
    const std::u16string_view t = text::trimView(word);
    std::u16string_view s = t;
    // Closing quotes and brackets are peeled off one by one, so the mark inside decides: for
    // `done.")` the loop leaves "done." and the word ends a sentence.
    while (!s.empty()) {
        const auto last = lastCharacter(s);
        if (!isOneOf(last, closingMarks)) break;
        s = withoutLast(s, last);
    }
    // Nothing but closing marks, or an empty word, ends no sentence.
    if (s.empty()) return false;
    if (!isOneOf(lastCharacter(s), sentenceEnds)) return false;
    // Every abbreviation ends with a full stop.
    if (t.back() == u'.')
        for (auto abbreviation : abbreviations)
            if (text::endsWith(t, abbreviation)) return false;
    // "J." has two characters, the first a single capital from A to Z, so its full stop is not
    // taken as the end of a sentence.
    if (t.size() >= 2 && t.size() <= 4 && t[0] >= u'A' && t[0] <= u'Z' && t.back() == u'.' &&
        text::graphemeCount(t) == 2 && text::graphemes(t).front().size() == 1)
        return false; // an initial
    return true;
}

// Looks past one closing quote at most: a comma followed by a quote counts, a quote after a letter
// does not. White space is not skipped, so the word must come trimmed.
bool endsInPunctuation(std::u16string_view word)
{
    const auto last = lastCharacter(word);
    if (last.empty()) return false;
    if (isOneOf(last, punctuation)) return true;
    if (!isOneOf(last, quotes)) return false;
    const auto before = lastCharacter(withoutLast(word, last));
    return isOneOf(before, punctuation);
}

namespace words {

std::u16string folded(std::u16string_view word, std::u16string_view strip) { return trimmed(lowerCased(word), strip); }

bool isConjunction(std::u16string_view word) { return conjunctions().contains(word); }

bool isGlueWord(std::u16string_view word) { return glueWords().contains(word); }

// Counting by code unit works because every white-space character is a single unit; half of a
// surrogate pair never matches and stops the loop. A blank word returns its whole length.
size_t trailingWhiteSpace(std::u16string_view word)
{
    size_t e = word.size();
    while (e > 0 && isSpace(word[e - 1])) --e;
    return word.size() - e;
}

namespace {

// A word list searched by its first letter: a handful of comparisons, no hashing.
class LetterIndex {
public:
    // Stores views, not copies: the set must outlive the index and must not change. The static
    // lists below meet both.
    explicit LetterIndex(const WordSet& words)
    {
        for (const auto& word : words) {
            if (!word.empty() && word[0] >= u'a' && word[0] <= u'z') byLetter_[word[0] - u'a'].push_back(word);
            else others_.push_back(word);
        }
    }

    bool contains(std::u16string_view word) const
    {
        // The same first-letter test as in the constructor; if the two differed, a listed word
        // would be looked for in the wrong bucket.
        const auto& bucket = !word.empty() && word[0] >= u'a' && word[0] <= u'z' ? byLetter_[word[0] - u'a'] : others_;
        for (const auto& listed : bucket)
            if (listed == word) return true;
        return false;
    }

private:
    std::vector<std::u16string_view> byLetter_[26];
    std::vector<std::u16string_view> others_;
};

// A trimmed word lower-cased once, then trimmed of each strip set: plain ASCII words, nearly all
// of them, are folded in a small buffer instead of new strings. No listed word is longer.
class Folded {
public:
    explicit Folded(std::u16string_view word) : word_(word)
    {
        // Returning early leaves plain_ false, so `in` folds the word as a new string and never
        // reads the unfilled buffer.
        if (word.size() > std::size(buffer_)) return; // too long for any list, whatever it holds
        for (size_t i = 0; i < word.size(); ++i) {
            const char16_t c = word[i];
            // Beyond ASCII, lower-casing needs the full rules, and CR may join with LF, so these
            // words take the slow path too.
            if (c >= 0x80 || c == u'\r') return;
            buffer_[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        }
        plain_ = true;
    }

    // `set` and `index` must hold the same list: which one is asked depends only on whether the
    // word was plain. The buffer itself is not altered, so one Folded serves several strip sets.
    bool in(const WordSet& set, const LetterIndex& index, std::u16string_view strip) const
    {
        if (!plain_) return set.contains(folded(word_, strip));
        size_t b = 0, e = word_.size();
        while (b < e && strip.find(buffer_[b]) != std::u16string_view::npos) ++b;
        while (e > b && strip.find(buffer_[e - 1]) != std::u16string_view::npos) --e;
        return index.contains(std::u16string_view(buffer_ + b, e - b));
    }

private:
    std::u16string_view word_;
    char16_t buffer_[24];
    bool plain_ = false;
};

const LetterIndex& weakIndex()
{
    // The call to weakWords() completes the set before the index is built from it, so the views
    // point at finished strings.
    static const LetterIndex index(weakWords());
    return index;
}

const LetterIndex& conjunctionIndex()
{
    static const LetterIndex index(conjunctions());
    return index;
}

const LetterIndex& glueIndex()
{
    static const LetterIndex index(glueWords());
    return index;
}

} // namespace

// Traced for "And, ": trimmed to "And,", it has commaEnd and punctuationEnd; folded and stripped
// it is "and", so both weak flags and conjunction are set, while glue is not.
Traits traits(std::u16string_view word)
{
    const std::u16string_view t = text::trimView(word);
    Traits out;
    out.sentenceEnd = endsSentence(t);
    // 0 stands in for the last unit of a blank word and equals none of the marks below.
    const char16_t last = t.empty() ? 0 : t.back();
    out.clauseEnd = last == u';' || last == u':' || last == u'\u2014';
    out.commaEnd = last == u',';
    out.punctuationEnd = endsInPunctuation(t);
    // Keeps a view of t, which itself looks into `word`; the text must stay alive until the last
    // list is asked.
    const Folded f(t);
    out.weakBeforeComma = f.in(weakWords(), weakIndex(), u",");
    // Differs from the flag above when a full stop follows: "the." strips to "the" here, but stays
    // "the." and unlisted when only commas go.
    out.weakLineEnd = f.in(weakWords(), weakIndex(), u",.");
    out.conjunction = f.in(conjunctions(), conjunctionIndex(), u",;");
    out.glue = f.in(glueWords(), glueIndex(), u",;");
    return out;
}

} // namespace words

} // namespace lumetra
