#include "engine/Fitting.h"

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <unordered_map>

namespace lumetra {
namespace {

// The cutting's costs in one place. A title's cost is `title`, plus for a title of more lines
// than one (extraLine per line beyond the first + its layout's cost) * layoutWeight, plus the
// break after it, plus what its length and sentences earn. Lengths are in code units, scaled by
// s = nominal characters per line * lines / referenceChars: the thresholds were set for titles of
// referenceChars characters in all.
namespace cost {
constexpr double referenceChars = 74;
constexpr double title = 10;
constexpr double extraLine = 6;
constexpr double layoutWeight = 0.3;
// A layout of lines: spreadWeight per code unit between the longest and the shortest line, plus
// for each line but the last one that ends in punctuation (a bonus) or on a weak word.
constexpr double spreadWeight = 0.6;
constexpr int punctuationLineEnd = -6;
constexpr int weakLineEnd = 9;
// The break after a title (none after the speech's last), by the words on either side of it.
constexpr double afterSentence = 0;
constexpr double afterClause = 1; // ";", ":" or an em dash
constexpr double afterComma = 4;
constexpr double beforeConjunction = 8;
constexpr double midPhrase = 22;
constexpr double beforeGlueWord = 6;  // added to a break that costs beforeConjunction or more
constexpr double afterWeakWord = 14;  // likewise
// Sentences within a title: each that ends inside it, and a title longer than mixedLength that
// holds more than one.
constexpr double innerSentenceEnd = 4;
constexpr double mixedLength = 56;
constexpr double longMixedTitle = 6;
// Length: below shortLength (unless the title is whole sentences), per code unit short of it;
// above longLength, per code unit beyond it.
constexpr double shortLength = 20;
constexpr double perCharShort = 0.8;
constexpr double longLength = 62;
constexpr double perCharLong = 0.4;
// The speech's last title, longer than tailTitleLength, ending a sentence that began inside it
// and holds no more than danglingLength: a short last sentence left hanging on a long title.
constexpr double tailTitleLength = 45;
constexpr double danglingLength = 30;
constexpr double danglingSentence = 14;
} // namespace cost

constexpr double tolerance = 1e-9;   // widths that differ by rounding only still fit
constexpr double unreached = 1e12;   // the cost of a cut point no title reaches
constexpr double noLayoutCost = 1e9; // bestWrap's cost when no layout fits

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
            trailing[i] = static_cast<int64_t>(words::trailingWhiteSpace(w));
            maxTrailing = std::max(maxTrailing, trailing[i]);
            const std::u16string_view trimmed = text::trimView(w);
            int term = 0;
            if (endsInPunctuation(trimmed)) term += cost::punctuationLineEnd;
            if (isWeakWord(words::folded(trimmed, u",."))) term += cost::weakLineEnd;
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
    std::pmr::unordered_map<std::pmr::u16string, double, text::StringHash, std::equal_to<>> cache_{&arena_};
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
        return cost::spreadWeight * static_cast<double>(spread) + static_cast<double>(terms);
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
        return score(spread, terms + cost::punctuationLineEnd * earnable);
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

double breakPenalty(const std::vector<std::u16string>& words, size_t index)
{
    if (index == 0 || index >= words.size()) return 0;
    const std::u16string_view p = text::trimView(words[index - 1]);
    const std::u16string n = words::folded(text::trimView(words[index]), u",;");
    double penalty;
    if (endsSentence(p))
        penalty = cost::afterSentence;
    else if (text::endsWith(p, u";") || text::endsWith(p, u":") || text::endsWith(p, u"\u2014"))
        penalty = cost::afterClause;
    else if (text::endsWith(p, u","))
        penalty = cost::afterComma;
    else if (words::isConjunction(n))
        penalty = cost::beforeConjunction;
    else
        penalty = cost::midPhrase;
    if (words::isGlueWord(n) && penalty >= cost::beforeConjunction) penalty += cost::beforeGlueWord;
    if (isWeakWord(words::folded(p, u",")) && penalty >= cost::beforeConjunction) penalty += cost::afterWeakWord;
    return penalty;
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
                return {layoutText(widths, 0, found->ends), static_cast<double>(k - 1) * cost::extraLine + found->cost};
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
    const double s = static_cast<double>(context.nominalChars) * lineCount / cost::referenceChars;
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
            double titleCost;
            if (fits(titleWidth, lineLimit)) {
                titleCost = cost::title;
            } else {
                std::optional<double> layoutCost;
                for (size_t k = 2; static_cast<int64_t>(k) <= context.maxLines && k <= d - a; ++k) {
                    if (const auto found = search.run(a, k)) {
                        layoutCost = (static_cast<double>(k - 1) * cost::extraLine + found->cost) * cost::layoutWeight +
                                     cost::title;
                        break;
                    }
                }
                if (!layoutCost) continue;
                titleCost = *layoutCost;
            }
            if (d < n) titleCost += penalty;
            const size_t inner = d - a >= 2 ? sentenceEndsBefore[d - 1] - sentenceEndsBefore[a] : 0;
            const auto P = static_cast<double>(length);
            titleCost += cost::innerSentenceEnd * static_cast<double>(inner);
            if (inner > 0 && P > cost::mixedLength * s) titleCost += cost::longMixedTitle;
            const bool wholeSentences = inner == 0 && (a == 0 || ends[a - 1]) && (d == n || ends[d - 1]);
            if (P < cost::shortLength * s && !wholeSentences) titleCost += (cost::shortLength * s - P) * cost::perCharShort;
            if (P > cost::longLength * s) titleCost += (P - cost::longLength * s) * cost::perCharLong;
            if (d == n && ends[d - 1] && inner > 0 && P > cost::tailTitleLength * s) {
                const size_t lastEnd = lastEndBefore[d - 1];
                const int64_t after = facts.prefix[d] - facts.prefix[lastEnd + 1];
                if (static_cast<double>(after) <= cost::danglingLength * s) titleCost += cost::danglingSentence;
            }
            const double c = best[a] + titleCost;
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
