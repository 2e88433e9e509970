#include "engine/Fitting.h"

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

namespace lumetra {
namespace {

constexpr double tolerance = 1e-9;
constexpr double unreached = 1e12;
constexpr double noLayoutCost = 1e9;

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
using WordSet = std::unordered_set<std::u16string, StringHash, std::equal_to<>>;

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
    if (!isSimpleText(s)) return trimCharacters(s, set);
    size_t b = 0, e = s.size();
    while (b < e && set.find(s[b]) != std::u16string_view::npos) ++b;
    while (e > b && set.find(s[e - 1]) != std::u16string_view::npos) --e;
    return std::u16string(s.substr(b, e - b));
}

bool isWeak(std::u16string_view trimmedWord, std::u16string_view strip)
{
    return weakWords().contains(trimmed(lowerCased(trimmedWord), strip));
}

bool fits(double width, double limit) { return width <= limit; } // NaN never fits

// What the layout search needs to know about each word of a list, computed once per list.
struct WordFacts {
    std::vector<int64_t> prefix;    // UTF-16 length of words [0, i)
    std::vector<int64_t> trailing;  // trailing white space code units of each word
    std::vector<int> terms;         // cost of a word that ends a line other than the last
    std::vector<int> bonusPrefix;   // number of words [0, i) whose term is negative
    int64_t maxTrailing = 0;

    explicit WordFacts(const std::vector<std::u16string>& words)
    {
        const size_t n = words.size();
        prefix.assign(n + 1, 0);
        trailing.assign(n, 0);
        terms.assign(n, 0);
        bonusPrefix.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const std::u16string& w = words[i];
            prefix[i + 1] = prefix[i] + static_cast<int64_t>(w.size());
            size_t e = w.size();
            while (e > 0 && isSpace(w[e - 1])) --e;
            trailing[i] = static_cast<int64_t>(w.size() - e);
            maxTrailing = std::max(maxTrailing, trailing[i]);
            const std::u16string_view trimmed = text::trimView(w);
            int term = 0;
            if (endsInPunctuation(trimmed)) term -= 6;
            if (isWeak(trimmed, u",.")) term += 9;
            terms[i] = term;
            bonusPrefix[i + 1] = bonusPrefix[i] + (term < 0 ? 1 : 0);
        }
    }

    // Length of the right-trimmed text of words [a, b); a word is never all white space.
    int64_t length(size_t a, size_t b) const { return prefix[b] - prefix[a] - trailing[b - 1]; }
};

// The per-call memo of the cutting: every string is measured once.
class WidthCache {
public:
    explicit WidthCache(const WidthFunction& raw) : raw_(raw) {}

    double width(std::u16string_view s)
    {
        if (const auto it = cache_.find(s); it != cache_.end()) return it->second;
        const double w = raw_(s);
        cache_.emplace(std::pmr::u16string(s, &arena_), w);
        return w;
    }

private:
    const WidthFunction& raw_;
    // Keys and nodes live as long as the call: one arena instead of an allocation per string.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<std::pmr::u16string, double, StringHash, std::equal_to<>> cache_{&arena_};
};

// Widths of ranges of one text, each measured once. A width function that can prepare the text
// (a font shapes it once) measures the ranges directly; any other measures each range's string
// through a WidthCache.
class TextWidths {
public:
    TextWidths(std::u16string_view text, const MeasureContext& context) : text_(text), cache_(context.width)
    {
        if (const auto* preparable = context.width.target<PreparableWidth>(); preparable && preparable->prepare)
            ranges_ = preparable->prepare(text);
    }

    std::u16string_view text() const { return text_; }

    double width(size_t begin, size_t end)
    {
        if (ranges_) return ranges_(begin, end);
        return cache_.width(text_.substr(begin, end - begin));
    }

    // Any string, not necessarily a range of the text.
    double measure(std::u16string_view s) { return cache_.width(s); }

private:
    std::u16string_view text_; // owned by the caller
    RangeWidthFunction ranges_;
    WidthCache cache_;
};

// Widths of runs of words, each run measured once; words[0] starts at `offset` in the measured
// text. The runs from one start are measured together up to the first run wider than `reach`:
// the searches ask for them in that order anyway.
class RunWidths {
public:
    RunWidths(const std::vector<std::u16string>& words, const WordFacts& facts, TextWidths& measure, size_t offset,
              double reach)
        : words_(words), facts_(facts), measure_(measure), offset_(offset), reach_(reach), memo_(words.size())
    {
    }

    std::u16string text(size_t a, size_t b) const
    {
        std::u16string s;
        s.reserve(static_cast<size_t>(facts_.prefix[b] - facts_.prefix[a]));
        for (size_t i = a; i < b; ++i) s += words_[i];
        s.resize(s.size() - static_cast<size_t>(facts_.trailing[b - 1]));
        return s;
    }

    // Where the text of words [a, b) lies in the measured text.
    size_t begin(size_t a) const { return offset_ + static_cast<size_t>(facts_.prefix[a]); }
    size_t end(size_t b) const { return offset_ + static_cast<size_t>(facts_.prefix[b] - facts_.trailing[b - 1]); }

    double width(size_t a, size_t b)
    {
        Row& row = memo_[a];
        if (!row.filled) fill(a, row);
        const size_t index = b - a - 1;
        if (index < row.widths.size()) return row.widths[index];
        // Past the first run that was too wide: measured on its own, once.
        const uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
        if (const auto it = further_.find(key); it != further_.end()) return it->second;
        const double w = measure_.width(begin(a), end(b));
        further_.emplace(key, w);
        return w;
    }

private:
    struct Row {
        std::vector<double> widths; // of runs [a, a + 1 + i)
        bool filled = false;
    };

    void fill(size_t a, Row& row)
    {
        row.filled = true;
        for (size_t e = a + 1; e <= words_.size(); ++e) {
            const double w = measure_.width(begin(a), end(e));
            row.widths.push_back(w);
            if (!fits(w, reach_)) break;
        }
    }

    const std::vector<std::u16string>& words_;
    const WordFacts& facts_;
    TextWidths& measure_;
    size_t offset_;
    double reach_;
    std::vector<Row> memo_;
    std::unordered_map<uint64_t, double> further_;
};

// For each start word, the first end at which a line from it is too wide: the enumeration never
// tries a longer line from that start.
class LineLimits {
public:
    LineLimits(RunWidths& widths, size_t wordCount, double limit)
        : widths_(widths), n_(wordCount), limit_(limit), firstTooWide_(wordCount, 0)
    {
    }

    bool fits(size_t a, size_t b) { return lumetra::fits(widths_.width(a, b), limit_); }

    // The first o > a at which words [a, o) do not fit, or n + 1 when every line from a fits.
    size_t firstTooWide(size_t a)
    {
        size_t& result = firstTooWide_[a];
        if (result == 0) {
            size_t o = a + 1;
            while (o <= n_ && fits(a, o)) ++o;
            result = o;
        }
        return result;
    }

private:
    RunWidths& widths_;
    size_t n_;
    double limit_;
    std::vector<size_t> firstTooWide_;
};

// Whether words [a, count) can be laid out in exactly k fitting lines under the enumeration's
// rules. Branches without any complete layout are skipped; they could never change the result.
class Feasibility {
public:
    Feasibility(LineLimits& lines, size_t count) : lines_(lines), count_(count) {}

    bool operator()(size_t a, size_t k)
    {
        if (k == 0 || a >= count_ || count_ - a < k) return false;
        if (k == 1) return lines_.fits(a, count_);
        const size_t index = (count_ - 1 - a);
        if (memo_.size() <= k) memo_.resize(k + 1);
        auto& row = memo_[k];
        if (row.size() <= index) row.resize(index + 1, unknown);
        if (row[index] != unknown) return row[index] == yes;
        bool found = false;
        const size_t last = std::min(count_ - k + 1, lines_.firstTooWide(a) - 1);
        for (size_t o = a + 1; o <= last && !found; ++o) found = (*this)(o, k - 1);
        memo_[k][index] = found ? yes : no;
        return found;
    }

private:
    static constexpr int8_t unknown = -1, no = 0, yes = 1;
    LineLimits& lines_;
    size_t count_;
    std::vector<std::vector<int8_t>> memo_; // [lines][count - 1 - start]
};

// The depth-first enumeration of layouts in the order the tie rule speaks of (increasing end of
// the first line, then of the second...), keeping the first cheapest. A branch is cut when even
// its best completion could not be strictly cheaper than the best so far; since a line ending in
// punctuation lowers the cost, the bound counts the bonuses the remaining lines could still earn.
class LayoutSearch {
public:
    LayoutSearch(const WordFacts& facts, LineLimits& lines, Feasibility& feasible, size_t count)
        : facts_(facts), lines_(lines), feasible_(feasible), count_(count)
    {
    }

    struct Result {
        std::vector<size_t> ends; // end (exclusive) of each line
        double cost = 0;
    };

    std::optional<Result> run(size_t start, size_t k)
    {
        found_ = false;
        if (!feasible_(start, k)) return std::nullopt;
        ends_.clear();
        visit(start, k, 0, 0, 0, true);
        if (!found_) return std::nullopt;
        return best_;
    }

private:
    static double score(int64_t spread, int64_t terms)
    {
        return 0.6 * static_cast<double>(spread) + static_cast<double>(terms);
    }

    // A lower bound on the cost of any completion of words [a, count) in r more lines, given the
    // longest and shortest line so far and their terms.
    double bound(size_t a, size_t r, int64_t longest, int64_t shortest, int64_t terms) const
    {
        const int64_t rest = facts_.prefix[count_] - facts_.prefix[a];
        const auto lines = static_cast<int64_t>(r);
        // The remaining line lengths add up to between rest - r * maxTrailing and rest.
        const int64_t least = rest - lines * facts_.maxTrailing;
        const int64_t longestRest = least > 0 ? (least + lines - 1) / lines : 0;
        const int64_t shortestRest = rest / lines;
        const int64_t spread = std::max(longest, longestRest) - std::min(shortest, shortestRest);
        const int64_t bonuses = facts_.bonusPrefix[count_ - 1] - facts_.bonusPrefix[std::min(a, count_ - 1)];
        const int64_t earnable = std::min<int64_t>(lines - 1, bonuses);
        return score(spread, terms - 6 * earnable);
    }

    void visit(size_t a, size_t k, int64_t longest, int64_t shortest, int64_t terms, bool first)
    {
        if (k == 1) {
            if (!lines_.fits(a, count_)) return;
            const int64_t len = facts_.length(a, count_);
            const int64_t hi = first ? len : std::max(longest, len);
            const int64_t lo = first ? len : std::min(shortest, len);
            const double cost = score(hi - lo, terms);
            if (!found_ || cost < best_.cost) {
                best_.ends = ends_;
                best_.ends.push_back(count_);
                best_.cost = cost;
                found_ = true;
            }
            return;
        }
        const size_t last = std::min(count_ - k + 1, lines_.firstTooWide(a) - 1);
        for (size_t o = a + 1; o <= last; ++o) {
            if (!feasible_(o, k - 1)) continue;
            const int64_t len = facts_.length(a, o);
            const int64_t hi = first ? len : std::max(longest, len);
            const int64_t lo = first ? len : std::min(shortest, len);
            const int64_t t = terms + facts_.terms[o - 1];
            if (found_ && bound(o, k - 1, hi, lo, t) >= best_.cost) continue;
            ends_.push_back(o);
            visit(o, k - 1, hi, lo, t, false);
            ends_.pop_back();
        }
    }

    const WordFacts& facts_;
    LineLimits& lines_;
    Feasibility& feasible_;
    size_t count_;
    std::vector<size_t> ends_;
    Result best_;
    bool found_ = false;
};

std::vector<std::u16string> layoutText(const RunWidths& widths, size_t start, const std::vector<size_t>& ends)
{
    std::vector<std::u16string> lines;
    size_t a = start;
    for (size_t e : ends) {
        lines.push_back(widths.text(a, e));
        a = e;
    }
    return lines;
}

} // namespace

MeasureContext::MeasureContext(int64_t nominalChars, double maxWidth, int64_t maxLines, int64_t maxTitleChars,
                               WidthFunction width)
    : nominalChars(nominalChars),
      maxWidth(maxWidth),
      maxLines(std::max<int64_t>(1, maxLines)),
      maxTitleChars(maxTitleChars),
      width(std::move(width))
{
    // Calling an empty function would throw; measure by code units instead.
    if (!this->width) this->width = [](std::u16string_view s) { return static_cast<double>(s.size()); };
}

MeasureContext MeasureContext::forCharacterCount(int64_t charactersPerLine, int64_t maxLines, int64_t maxTitleChars)
{
    return MeasureContext(charactersPerLine, static_cast<double>(charactersPerLine), maxLines, maxTitleChars,
                          [](std::u16string_view s) { return static_cast<double>(s.size()); });
}

std::vector<std::u16string> tokenize(std::u16string_view text)
{
    std::vector<std::u16string> words;
    std::vector<size_t> bounds;
    if (isSimpleText(text)) {
        bounds.resize(text.size() + 1);
        for (size_t i = 0; i <= text.size(); ++i) bounds[i] = i;
    } else {
        bounds = text::graphemeBoundaries(text);
    }
    const size_t characters = bounds.size() - 1;
    auto character = [&](size_t i) { return text.substr(bounds[i], bounds[i + 1] - bounds[i]); };
    size_t i = 0;
    while (i < characters && isWhiteSpaceCharacter(character(i))) ++i;
    while (i < characters) {
        const size_t begin = bounds[i];
        while (i < characters && !isWhiteSpaceCharacter(character(i))) {
            const bool dash = character(i)[0] == u'\u2014';
            ++i;
            if (dash) break;
        }
        while (i < characters && isWhiteSpaceCharacter(character(i))) ++i;
        words.emplace_back(text.substr(begin, bounds[i] - begin));
    }
    return words;
}

bool isWeakWord(std::u16string_view word) { return weakWords().contains(word); }

bool endsSentence(std::u16string_view word)
{
    const std::u16string_view t = text::trimView(word);
    std::u16string_view s = t;
    while (!s.empty()) {
        const auto last = lastCharacter(s);
        if (!isOneOf(last, closingMarks)) break;
        s = withoutLast(s, last);
    }
    if (s.empty()) return false;
    if (!isOneOf(lastCharacter(s), sentenceEnds)) return false;
    for (auto abbreviation : abbreviations)
        if (text::endsWith(t, abbreviation)) return false;
    if (t.size() >= 2 && t.size() <= 4 && t[0] >= u'A' && t[0] <= u'Z' && t.back() == u'.' &&
        text::graphemeCount(t) == 2 && text::graphemes(t).front().size() == 1)
        return false; // an initial
    return true;
}

bool endsInPunctuation(std::u16string_view word)
{
    const auto last = lastCharacter(word);
    if (last.empty()) return false;
    if (isOneOf(last, punctuation)) return true;
    if (!isOneOf(last, quotes)) return false;
    const auto before = lastCharacter(withoutLast(word, last));
    return isOneOf(before, punctuation);
}

double breakPenalty(const std::vector<std::u16string>& words, size_t index)
{
    if (index == 0 || index >= words.size()) return 0;
    const std::u16string_view p = text::trimView(words[index - 1]);
    const std::u16string n = trimmed(lowerCased(text::trimView(words[index])), u",;");
    double cost;
    if (endsSentence(p))
        cost = 0;
    else if (text::endsWith(p, u";") || text::endsWith(p, u":") || text::endsWith(p, u"\u2014"))
        cost = 1;
    else if (text::endsWith(p, u","))
        cost = 4;
    else if (conjunctions().contains(n))
        cost = 8;
    else
        cost = 22;
    if (glueWords().contains(n) && cost >= 8) cost += 6;
    if (isWeak(p, u",") && cost >= 8) cost += 14;
    return cost;
}

std::optional<LineLayout> layoutLines(size_t start, size_t k, const std::vector<std::u16string>& words, size_t count,
                                      const MeasureContext& context, double limit)
{
    if (k == 0 || count > words.size() || start >= count || count - start < k) return std::nullopt;
    std::u16string joined;
    for (const auto& word : words) joined += word;
    TextWidths measure(joined, context);
    const WordFacts facts(words);
    RunWidths widths(words, facts, measure, 0, limit);
    LineLimits lines(widths, count, limit);
    Feasibility feasible(lines, count);
    LayoutSearch search(facts, lines, feasible, count);
    const auto found = search.run(start, k);
    if (!found) return std::nullopt;
    return LineLayout{layoutText(widths, start, found->ends), found->cost};
}

namespace {

// The words of a text and where the first of them starts in it: leading white space is no word.
size_t wordsOffset(std::u16string_view text, const std::vector<std::u16string>& words)
{
    size_t length = 0;
    for (const auto& word : words) length += word.size();
    return text.size() - length;
}

// bestWrap of the range [begin, end) of the measured text.
WrapResult bestWrapIn(TextWidths& measure, size_t begin, size_t end, const MeasureContext& context)
{
    const std::u16string_view text = measure.text().substr(begin, end - begin);
    const double limit = context.maxWidth + tolerance;
    if (fits(measure.width(begin, end), limit)) return {std::vector<std::u16string>{std::u16string(text)}, 0};
    if (context.maxLines > 1) {
        const auto words = tokenize(text);
        const WordFacts facts(words);
        RunWidths widths(words, facts, measure, begin + wordsOffset(text, words), limit);
        LineLimits lines(widths, words.size(), limit);
        Feasibility feasible(lines, words.size());
        LayoutSearch search(facts, lines, feasible, words.size());
        for (size_t k = 2; static_cast<int64_t>(k) <= context.maxLines && k <= words.size(); ++k) {
            if (const auto found = search.run(0, k))
                return {layoutText(widths, 0, found->ends), static_cast<double>(k - 1) * 6 + found->cost};
        }
    }
    return {std::nullopt, noLayoutCost};
}

// wrapTitle of the range [begin, end) of the measured text.
std::vector<std::u16string> wrapTitleIn(TextWidths& measure, size_t begin, size_t end, const MeasureContext& context)
{
    auto wrapped = bestWrapIn(measure, begin, end, context);
    if (wrapped.lines) return std::move(*wrapped.lines);
    return greedyWrap(measure.text().substr(begin, end - begin), context.maxWidth,
                      [&measure](std::u16string_view s) { return measure.measure(s); });
}

} // namespace

WrapResult bestWrap(std::u16string_view text, const MeasureContext& context)
{
    TextWidths measure(text, context);
    return bestWrapIn(measure, 0, text.size(), context);
}

std::vector<std::u16string> greedyWrap(std::u16string_view text, double maxWidth, const WidthFunction& width)
{
    const double limit = maxWidth + tolerance;
    std::vector<std::u16string> lines;
    std::u16string line;
    for (auto word : text::split(text, u' ')) {
        if (word.empty()) continue;
        if (line.empty()) {
            line = word;
            continue;
        }
        std::u16string widened = line + u' ';
        widened += word;
        if (fits(width(widened), limit)) {
            line = std::move(widened);
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    if (lines.empty()) lines.emplace_back(text);
    return lines;
}

std::vector<std::u16string> wrapTitle(std::u16string_view text, const MeasureContext& context)
{
    TextWidths measure(text, context);
    return wrapTitleIn(measure, 0, text.size(), context);
}

namespace {

// A title cut from the measured text: its text and where it lies there.
struct Piece {
    std::u16string text;
    size_t begin = 0;
    size_t end = 0;
};

// The cutting of the whole measured text.
std::vector<Piece> cutIntoTitles(TextWidths& measure, const MeasureContext& context)
{
    const std::u16string_view text = measure.text();
    const double lineCount = static_cast<double>(context.maxLines);
    const double s = static_cast<double>(context.nominalChars) * lineCount / 74.0;
    const double lineLimit = context.maxWidth + tolerance;
    const double areaLimit = lineCount * context.maxWidth + tolerance;

    const auto words = tokenize(text);
    const size_t n = words.size();
    if (n == 0) return {};

    const WordFacts facts(words);
    RunWidths widths(words, facts, measure, wordsOffset(text, words), std::max(areaLimit, lineLimit));
    LineLimits lines(widths, n, lineLimit);

    std::vector<bool> ends(n);
    std::vector<size_t> sentenceEndsBefore(n + 1, 0); // sentence ends among words [0, i)
    std::vector<size_t> lastEndBefore(n + 1, n);      // the last sentence end among words [0, i), n for none
    for (size_t k = 0; k < n; ++k) {
        ends[k] = endsSentence(words[k]);
        sentenceEndsBefore[k + 1] = sentenceEndsBefore[k] + (ends[k] ? 1 : 0);
        lastEndBefore[k + 1] = ends[k] ? k : lastEndBefore[k];
    }

    std::vector<double> best(n + 1, unreached);
    std::vector<size_t> from(n + 1, 0);
    best[0] = 0;
    for (size_t d = 1; d <= n; ++d) {
        const double penalty = d < n ? breakPenalty(words, d) : 0;
        // Feasibility depends only on where the title ends, so candidates ending at d share it.
        Feasibility feasible(lines, d);
        LayoutSearch search(facts, lines, feasible, d);
        for (size_t a = d; a-- > 0;) {
            const int64_t length = facts.length(a, d);
            const double titleWidth = widths.width(a, d);
            if (!fits(titleWidth, areaLimit) || length > context.maxTitleChars) break;
            double cost;
            if (fits(titleWidth, lineLimit)) {
                cost = 10;
            } else {
                std::optional<double> layoutCost;
                for (size_t k = 2; static_cast<int64_t>(k) <= context.maxLines && k <= d - a; ++k) {
                    if (const auto found = search.run(a, k)) {
                        layoutCost = (static_cast<double>(k - 1) * 6 + found->cost) * 0.3 + 10;
                        break;
                    }
                }
                if (!layoutCost) continue;
                cost = *layoutCost;
            }
            if (d < n) cost += penalty;
            const size_t inner = d - a >= 2 ? sentenceEndsBefore[d - 1] - sentenceEndsBefore[a] : 0;
            const auto P = static_cast<double>(length);
            cost += 4 * static_cast<double>(inner);
            if (inner > 0 && P > 56 * s) cost += 6;
            const bool wholeSentences = inner == 0 && (a == 0 || ends[a - 1]) && (d == n || ends[d - 1]);
            if (P < 20 * s && !wholeSentences) cost += (20 * s - P) * 0.8;
            if (P > 62 * s) cost += (P - 62 * s) * 0.4;
            if (d == n && ends[d - 1] && inner > 0 && P > 45 * s) {
                const size_t lastEnd = lastEndBefore[d - 1];
                const int64_t after = facts.prefix[d] - facts.prefix[lastEnd + 1];
                if (static_cast<double>(after) <= 30 * s) cost += 14;
            }
            const double c = best[a] + cost;
            if (c < best[d]) {
                best[d] = c;
                from[d] = a;
            }
        }
    }

    std::vector<Piece> titles;
    for (size_t d = n; d > 0; d = from[d])
        titles.push_back(Piece{widths.text(from[d], d), widths.begin(from[d]), widths.end(d)});
    std::reverse(titles.begin(), titles.end());
    return titles;
}

} // namespace

std::vector<std::u16string> splitIntoTitles(std::u16string_view text, const MeasureContext& context)
{
    TextWidths measure(text, context);
    std::vector<std::u16string> titles;
    for (auto& piece : cutIntoTitles(measure, context)) titles.push_back(std::move(piece.text));
    return titles;
}

std::vector<Title> makeTitles(const std::vector<SpeechBlock>& blocks, const MeasureContext& context)
{
    std::vector<Title> titles;
    for (const auto& block : blocks) {
        // The lines of a title are runs of words the cutting has measured already: one measuring
        // of the speech serves both, and every string is measured once.
        const std::u16string speech = text::collapseWhiteSpace(block.text);
        if (speech.empty()) continue;
        TextWidths measure(speech, context);
        for (const auto& piece : cutIntoTitles(measure, context))
            titles.push_back(Title{block.act, block.scene, block.who, wrapTitleIn(measure, piece.begin, piece.end, context)});
    }
    return titles;
}

std::vector<size_t> overflowingTitles(const std::vector<Title>& titles, const MeasureContext& context)
{
    const double limit = context.maxWidth + tolerance;
    std::vector<size_t> result;
    for (size_t i = 0; i < titles.size(); ++i) {
        const auto& lines = titles[i].lines;
        bool overflows = static_cast<int64_t>(lines.size()) > context.maxLines;
        for (size_t l = 0; l < lines.size() && !overflows; ++l) overflows = !fits(context.width(lines[l]), limit);
        if (overflows) result.push_back(i);
    }
    return result;
}

} // namespace lumetra
