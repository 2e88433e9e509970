#include "engine/Fitting.h"
#include "engine/TitleCutting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

// How to empty what this thread keeps between cuttings: its pools of spares, its table of words.
std::vector<void (*)()>& sparePools()
{
    thread_local std::vector<void (*)()> pools;
    return pools;
}

// A vector taken from this thread's spares and handed back, emptied, when it goes: the thousands
// of short speeches of a play reuse the same room instead of allocating it anew for each.
template <class T>
class Spare {
public:
    Spare()
    {
        auto& spares = pool();
        if (!spares.empty()) {
            items_ = std::move(spares.back());
            spares.pop_back();
        }
    }
    ~Spare()
    {
        // A window's worth is kept at most: the room of a long text goes back to the system.
        auto& spares = pool();
        if (items_.capacity() <= keptCapacity && spares.size() < maxSpares) {
            items_.clear();
            spares.push_back(std::move(items_));
        }
    }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;

    std::vector<T>& operator*() { return items_; }
    const std::vector<T>& operator*() const { return items_; }
    std::vector<T>* operator->() { return &items_; }
    const std::vector<T>* operator->() const { return &items_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }

private:
    static constexpr size_t keptCapacity = size_t{1} << 16;
    static constexpr size_t maxSpares = 8;
    static std::vector<std::vector<T>>& pool()
    {
        thread_local std::vector<std::vector<T>> spares;
        thread_local const bool listed = (sparePools().push_back([] { std::vector<std::vector<T>>().swap(pool()); }), true);
        (void)listed;
        return spares;
    }
    std::vector<T> items_;
};

// The cost of ending a title after a word with traits `p` before a word with traits `n`.
double penaltyBetween(const words::Traits& p, const words::Traits& n)
{
    double penalty;
    if (p.sentenceEnd)
        penalty = cost::afterSentence;
    else if (p.clauseEnd)
        penalty = cost::afterClause;
    else if (p.commaEnd)
        penalty = cost::afterComma;
    else if (n.conjunction)
        penalty = cost::beforeConjunction;
    else
        penalty = cost::midPhrase;
    if (n.glue && penalty >= cost::beforeConjunction) penalty += cost::beforeGlueWord;
    if (p.weakBeforeComma && penalty >= cost::beforeConjunction) penalty += cost::afterWeakWord;
    return penalty;
}

// A word's traits, found once per thread for each word: a play says the same words again and
// again, and finding them costs more than looking them up. The table is open-addressed and of a
// fixed size, emptied when half full: bounded whatever the text, a look-up one hash and a compare.
// A slot holds a word's first and last four code units, which are the whole of most words: those
// are compared without reading further, the middle of a longer word lies apart, packed. Slots are
// small, so that the few a play's words use stay close together: the shaping between two speeches
// pushes them out of the caches.
words::Traits knownTraits(std::u16string_view word)
{
    struct Slot {
        uint64_t head = 0;   // the first four code units, zero-padded
        uint64_t tail = 0;   // the last four
        uint32_t at = 0;     // where the rest of a longer word starts in the table's text
        uint32_t length = 0; // 0: an empty slot (no word is empty)
        words::Traits traits;
    };
    constexpr size_t slots = size_t{1} << 12;
    constexpr size_t longestKept = 256; // longer words are rare: found each time, never kept
    struct Table {
        std::vector<Slot> places = std::vector<Slot>(slots);
        std::u16string text;
        size_t used = 0;
    };
    if (word.empty() || word.size() > longestKept) return words::traits(word);
    thread_local Table table;
    thread_local const bool listed = (sparePools().push_back([] { table = Table{std::vector<Slot>(), {}, 0}; }), true);
    (void)listed;
    if (table.places.empty()) table.places.resize(slots);
    const size_t edge = std::min<size_t>(4, word.size());
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, word.data(), edge * sizeof(char16_t));
    std::memcpy(&tail, word.data() + word.size() - edge, edge * sizeof(char16_t));
    // The middle, between the first and the last four code units.
    const std::u16string_view middle = word.size() > 8 ? word.substr(4, word.size() - 8) : std::u16string_view();
    // Hashed by its length, head and tail in one multiply: words alike there are rare, and the
    // compare tells them apart.
    constexpr uint64_t mix = 0x9E3779B97F4A7C15ULL;
    uint64_t hash = (head ^ ((tail << 29) | (tail >> 35)) ^ (word.size() * mix)) * mix;
    hash ^= hash >> 29;
    size_t i = static_cast<size_t>(hash) & (slots - 1);
    for (;; i = (i + 1) & (slots - 1)) {
        const Slot& slot = table.places[i];
        if (slot.length == 0) break;
        if (slot.head == head && slot.tail == tail && slot.length == word.size() &&
            std::u16string_view(table.text).substr(slot.at, middle.size()) == middle)
            return slot.traits;
    }
    const words::Traits traits = words::traits(word);
    if (table.used >= slots / 2) {
        std::fill(table.places.begin(), table.places.end(), Slot{});
        table.text.clear();
        table.used = 0;
        i = static_cast<size_t>(hash) & (slots - 1);
    }
    table.places[i] = Slot{head, tail, static_cast<uint32_t>(table.text.size()), static_cast<uint32_t>(word.size()), traits};
    table.text.append(middle);
    ++table.used;
    return traits;
}

// The words of a text as ranges of it, with what the costs ask of each word, found once: the
// cutting and the layouts work on word indices and never build a word's string.
class Words {
public:
    // Word i is text[starts[i], starts[i + 1]); starts ends with the text's length.
    Words(std::u16string_view text, std::vector<size_t> starts) : text_(text)
    {
        *starts_ = std::move(starts);
        measureWords();
    }

    explicit Words(std::u16string_view text) : text_(text)
    {
        wordStarts(text, *starts_);
        measureWords();
    }

    size_t size() const { return starts_->size() - 1; }
    std::u16string_view word(size_t i) const { return text_.substr(starts_[i], starts_[i + 1] - starts_[i]); }
    // Where the right-trimmed text of words [a, b) lies in the text.
    size_t begin(size_t a) const { return starts_[a]; }
    size_t end(size_t b) const { return starts_[b] - static_cast<size_t>(facts_[b - 1].trailing); }
    std::u16string text(size_t a, size_t b) const { return std::u16string(text_.substr(begin(a), end(b) - begin(a))); }

    // UTF-16 length of words [0, i), and of the right-trimmed text of words [a, b).
    int64_t prefix(size_t i) const { return facts_[i].prefix; }
    int64_t length(size_t a, size_t b) const { return facts_[b].prefix - facts_[a].prefix - facts_[b - 1].trailing; }
    int64_t maxTrailing() const { return maxTrailing_; }
    // The cost of a word that ends a line other than the last; the words [0, i) whose cost is negative.
    int term(size_t i) const { return facts_[i].term; }
    int bonusPrefix(size_t i) const { return facts_[i].bonusPrefix; }
    bool endsSentence(size_t i) const { return facts_[i].traits.sentenceEnd; }
    // breakPenalty at `index`, 1 <= index < size().
    double penalty(size_t index) const { return penaltyBetween(facts_[index - 1].traits, facts_[index].traits); }

    // ends()[b] = end(b) for 1 <= b <= size().
    const size_t* ends() const { return ends_->data(); }

private:
    void measureWords()
    {
        if (starts_->empty()) starts_->push_back(text_.size());
        const size_t n = size();
        // One array for what every word's look-ups need, side by side.
        facts_->resize(n + 1);
        ends_->resize(n + 1);
        for (size_t i = 0; i < n; ++i) {
            const std::u16string_view w = word(i);
            Fact& f = facts_[i];
            f.trailing = static_cast<int64_t>(words::trailingWhiteSpace(w));
            maxTrailing_ = std::max(maxTrailing_, f.trailing);
            f.traits = knownTraits(w);
            int term = 0;
            if (f.traits.punctuationEnd) term += cost::punctuationLineEnd;
            if (f.traits.weakLineEnd) term += cost::weakLineEnd;
            f.term = term;
            facts_[i + 1].prefix = f.prefix + static_cast<int64_t>(w.size());
            facts_[i + 1].bonusPrefix = f.bonusPrefix + (term < 0 ? 1 : 0);
            ends_[i + 1] = starts_[i + 1] - static_cast<size_t>(f.trailing);
        }
    }

    struct Fact {
        int64_t prefix = 0;   // length of words [0, i)
        int64_t trailing = 0; // white space word i ends with
        int term = 0;
        int bonusPrefix = 0;  // words [0, i) whose term is negative
        words::Traits traits;
    };
    std::u16string_view text_; // owned by the caller
    Spare<size_t> starts_;
    Spare<Fact> facts_; // one past the words: the prefixes' end
    Spare<size_t> ends_;
    int64_t maxTrailing_ = 0;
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
        if (ranges_.range) return ranges_.range(begin, end);
        return cache_.width(text_.substr(begin, end - begin));
    }

    // RowWidthFunction's widths from `begin`.
    size_t widths(size_t begin, const size_t* ends, size_t count, double limit, double* out)
    {
        if (ranges_.range && ranges_.row) return ranges_.row(begin, ends, count, limit, out);
        size_t i = 0;
        while (i < count) {
            const double w = width(begin, ends[i]);
            out[i++] = w;
            if (!fits(w, limit)) break;
        }
        return i;
    }

    // Any string, not necessarily a range of the text.
    double measure(std::u16string_view s) { return cache_.width(s); }

private:
    std::u16string_view text_; // owned by the caller
    PreparedWidths ranges_;
    WidthCache cache_;
};

// Widths of runs of words, each run measured once, in arrays indexed by word. The runs from one
// start are measured together up to the first run wider than `reach`: the searches ask for them
// in that order anyway.
class RunWidths {
public:
    RunWidths(const Words& words, TextWidths& measure, double reach)
        : words_(words), measure_(measure), reach_(reach)
    {
        rows_->assign(words.size(), Row{});
        // Room for the runs of a few words from every start: the rows are not copied as they grow.
        widths_->reserve(std::min(words.size() * 8, keptWidths));
    }

    // The rows from starts below `first` are not asked for again soon: once the rows nearly fill
    // keptWidths, those are let go (and measured again if asked for after all). Text of very
    // short words, which are many to a title, then holds a band of rows instead of a title's
    // worth for every word of the window. A width is the same however often it is measured.
    void keepFrom(size_t first) { first_ = first; }

    // The row's width read in place; the rest (a row not measured yet, a run past it) out of line.
    double width(size_t a, size_t b)
    {
        const Row& row = rows_[a];
        const size_t index = b - a - 1;
        if (index < row.length) [[likely]]
            return widths_[row.start + index];
        return widthOutsideRow(a, b);
    }

private:
    static constexpr size_t unfilled = static_cast<size_t>(-1);

    struct Row {
        size_t start = unfilled; // where the row of runs from a starts in widths_
        size_t length = 0;
    };

    [[gnu::noinline]] double widthOutsideRow(size_t a, size_t b)
    {
        Row& row = rows_[a];
        if (row.start == unfilled) fill(a, row);
        const size_t index = b - a - 1;
        if (index < row.length) return widths_[row.start + index];
        // Past the first run that was too wide: measured on its own, once.
        const uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
        if (const auto it = further_.find(key); it != further_.end()) return it->second;
        const double w = measure_.width(words_.begin(a), words_.end(b));
        further_.emplace(key, w);
        return w;
    }

    // Moves the rows still asked for to the front, in place, dropping the others.
    [[gnu::cold, gnu::noinline]] void letGo()
    {
        Spare<size_t> kept; // the rows kept
        for (size_t a = 0; a < rows_->size(); ++a) {
            Row& row = rows_[a];
            if (row.start == unfilled) continue;
            if (a < first_) row = Row{};
            else kept->push_back(a);
        }
        // In order of where they lie, every row moves to the front without overwriting one still
        // to move.
        std::sort(kept->begin(), kept->end(), [this](size_t x, size_t y) { return rows_[x].start < rows_[y].start; });
        size_t size = 0;
        for (const size_t a : *kept) {
            Row& row = rows_[a];
            std::memmove(widths_->data() + size, widths_->data() + row.start, row.length * sizeof(double));
            row.start = size;
            size += row.length;
        }
        widths_->resize(size);
        std::erase_if(further_, [this](const auto& item) { return (item.first >> 32) < first_; });
        // What is kept counts against the next letting go: a band wider than the room is not
        // measured again and again.
        limit_ = std::max(firstLimit, 2 * size);
    }

    void fill(size_t a, Row& row)
    {
        if (widths_->size() >= limit_) letGo();
        row.start = widths_->size();
        // A few ends at a time: a row stops after the words of a title or so.
        constexpr size_t chunk = 16;
        const size_t n = words_.size();
        double measured[chunk];
        for (size_t e = a + 1; e <= n;) {
            const size_t count = std::min(chunk, n + 1 - e);
            const size_t written = measure_.widths(words_.begin(a), words_.ends() + e, count, reach_, measured);
            widths_->insert(widths_->end(), measured, measured + written);
            e += written;
            if (written < count || !fits(measured[written - 1], reach_)) break;
        }
        row.length = widths_->size() - row.start;
    }

    // The room for widths: far more than a window of ordinary words needs. Rows no longer asked
    // for are let go before it is full, so that the row being measured fits in what is left.
    static constexpr size_t keptWidths = size_t{1} << 17;
    static constexpr size_t firstLimit = keptWidths - keptWidths / 8;

    const Words& words_;
    TextWidths& measure_;
    double reach_;
    Spare<double> widths_; // the rows one after the other
    Spare<Row> rows_;
    std::unordered_map<uint64_t, double> further_;
    size_t first_ = 0;
    size_t limit_ = firstLimit;
};

// For each start word, the first end at which a line from it is too wide: the enumeration never
// tries a longer line from that start.
class LineLimits {
public:
    LineLimits(RunWidths& widths, size_t wordCount, double limit)
        : widths_(widths), n_(wordCount), limit_(limit)
    {
        firstTooWide_->assign(wordCount, 0);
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
    Spare<size_t> firstTooWide_;
};

// Whether words [a, count) can be laid out in exactly k fitting lines under the enumeration's
// rules. Branches without any complete layout are skipped; they could never change the result.
// One memo serves every end of the cutting: an entry counts only for the end it was found for.
class Feasibility {
public:
    Feasibility(LineLimits& lines, size_t wordCount) : lines_(lines), n_(wordCount) {}

    // Words [a, count) from now on.
    void setCount(size_t count)
    {
        if (count == count_ && stamp_ != 0) return;
        count_ = count;
        ++stamp_;
    }

    bool operator()(size_t a, size_t k)
    {
        if (k == 0 || a >= count_ || count_ - a < k) return false;
        if (k == 1) return lines_.fits(a, count_);
        if (memo_.size() <= k) memo_.resize(k + 1);
        auto& row = memo_[k];
        if (row.empty()) row.resize(n_);
        Entry& entry = row[a];
        if (entry.stamp == stamp_) return entry.yes;
        bool found = false;
        const size_t last = std::min(count_ - k + 1, lines_.firstTooWide(a) - 1);
        for (size_t o = a + 1; o <= last && !found; ++o) found = (*this)(o, k - 1);
        // The recursion may have grown memo_: find the entry again.
        memo_[k][a] = Entry{stamp_, found};
        return found;
    }

private:
    struct Entry {
        uint64_t stamp = 0;
        bool yes = false;
    };
    LineLimits& lines_;
    size_t n_;
    size_t count_ = 0;
    uint64_t stamp_ = 0;
    std::vector<std::vector<Entry>> memo_; // [lines][start]
};

// The depth-first enumeration of layouts in the order the tie rule speaks of (increasing end of
// the first line, then of the second...), keeping the first cheapest. A branch is cut when even
// its best completion could not be strictly cheaper than the best so far; since a line ending in
// punctuation lowers the cost, the bound counts the bonuses the remaining lines could still earn.
class LayoutSearch {
public:
    LayoutSearch(const Words& words, LineLimits& lines, Feasibility& feasible)
        : words_(words), lines_(lines), feasible_(feasible)
    {
    }

    // Layouts of words [start, count); the Feasibility must be set to the same count.
    void setCount(size_t count) { count_ = count; }

    struct Result {
        std::vector<size_t> ends; // end (exclusive) of each line
        double cost = 0;
    };

    const Result* run(size_t start, size_t k)
    {
        found_ = false;
        if (!feasible_(start, k)) return nullptr;
        ends_.clear();
        visit(start, k, 0, 0, 0, true);
        return found_ ? &best_ : nullptr;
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
        const int64_t rest = words_.prefix(count_) - words_.prefix(a);
        const auto lines = static_cast<int64_t>(r);
        // The remaining line lengths add up to between rest - r * maxTrailing and rest.
        const int64_t least = rest - lines * words_.maxTrailing();
        const int64_t longestRest = least > 0 ? (least + lines - 1) / lines : 0;
        const int64_t shortestRest = rest / lines;
        const int64_t spread = std::max(longest, longestRest) - std::min(shortest, shortestRest);
        const int64_t bonuses = words_.bonusPrefix(count_ - 1) - words_.bonusPrefix(std::min(a, count_ - 1));
        const int64_t earnable = std::min<int64_t>(lines - 1, bonuses);
        return score(spread, terms + cost::punctuationLineEnd * earnable);
    }

    void visit(size_t a, size_t k, int64_t longest, int64_t shortest, int64_t terms, bool first)
    {
        if (k == 1) {
            if (!lines_.fits(a, count_)) return;
            const int64_t len = words_.length(a, count_);
            const int64_t hi = first ? len : std::max(longest, len);
            const int64_t lo = first ? len : std::min(shortest, len);
            const double cost = score(hi - lo, terms);
            if (!found_ || cost < best_.cost) {
                best_.ends.assign(ends_.begin(), ends_.end());
                best_.ends.push_back(count_);
                best_.cost = cost;
                found_ = true;
            }
            return;
        }
        const size_t last = std::min(count_ - k + 1, lines_.firstTooWide(a) - 1);
        for (size_t o = a + 1; o <= last; ++o) {
            if (!feasible_(o, k - 1)) continue;
            const int64_t len = words_.length(a, o);
            const int64_t hi = first ? len : std::max(longest, len);
            const int64_t lo = first ? len : std::min(shortest, len);
            const int64_t t = terms + words_.term(o - 1);
            if (found_ && bound(o, k - 1, hi, lo, t) >= best_.cost) continue;
            ends_.push_back(o);
            visit(o, k - 1, hi, lo, t, false);
            ends_.pop_back();
        }
    }

    const Words& words_;
    LineLimits& lines_;
    Feasibility& feasible_;
    size_t count_ = 0;
    std::vector<size_t> ends_;
    Result best_;
    bool found_ = false;
};

std::vector<std::u16string> layoutText(const Words& words, size_t start, const std::vector<size_t>& ends)
{
    std::vector<std::u16string> lines;
    lines.reserve(ends.size());
    size_t a = start;
    for (size_t e : ends) {
        lines.push_back(words.text(a, e));
        a = e;
    }
    return lines;
}

// Everything a text's layouts and cutting share: its widths, and once asked for, its words,
// their runs' widths and the searches.
class Measured {
public:
    Measured(std::u16string_view text, const MeasureContext& context, double reach)
        : measure(text, context), text_(text), lineLimit_(context.maxWidth + tolerance), reach_(reach)
    {
    }

    TextWidths measure;

    const Words& words() { return parts().words; }
    double width(size_t a, size_t b) { return parts().widths.width(a, b); }
    RunWidths& runs() { return parts().widths; }

    // The first (fewest lines) of the cheapest layouts of words [a, b) in 2 to maxLines lines.
    const LayoutSearch::Result* layout(size_t a, size_t b, int64_t maxLines, size_t* k)
    {
        Parts& p = parts();
        *k = 2;
        if (maxLines < 2 || b - a < 2) return nullptr;
        if (const auto* found = twoLines(p, a, b)) return found;
        p.feasible.setCount(b);
        p.search.setCount(b);
        for (*k = 3; static_cast<int64_t>(*k) <= maxLines && *k <= b - a; ++*k)
            if (const auto* found = p.search.run(a, *k)) return found;
        return nullptr;
    }

private:
    struct Parts {
        Parts(std::u16string_view text, TextWidths& measure, double lineLimit, double reach)
            : words(text),
              widths(words, measure, reach),
              lines(widths, words.size(), lineLimit),
              feasible(lines, words.size()),
              search(words, lines, feasible)
        {
        }
        Words words;
        RunWidths widths;
        LineLimits lines;
        Feasibility feasible;
        LayoutSearch search;
    };

    // The search's answer for two lines, found directly: each end of the first line once, the first
    // cheapest kept. The most common layout by far, and the search's bookkeeping costs more than it.
    const LayoutSearch::Result* twoLines(Parts& p, size_t a, size_t b)
    {
        const Words& words = p.words;
        const size_t last = std::min(b - 1, p.lines.firstTooWide(a) - 1);
        bool found = false;
        size_t bestEnd = 0;
        double bestCost = 0;
        for (size_t o = a + 1; o <= last; ++o) {
            const int64_t first = words.length(a, o);
            const int64_t second = words.length(o, b);
            const double spread = cost::spreadWeight * static_cast<double>(std::max(first, second) - std::min(first, second));
            // Past the point where the first line grows longer than the second, the spread only
            // grows: once even the best a word's end can earn cannot beat the best, nothing will.
            if (found && first >= second && !(spread + cost::punctuationLineEnd < bestCost)) break;
            const double cost = spread + static_cast<double>(words.term(o - 1));
            // Measured only when it could win.
            if (found && !(cost < bestCost)) continue;
            if (!p.lines.fits(o, b)) continue;
            if (!found || cost < bestCost) {
                found = true;
                bestEnd = o;
                bestCost = cost;
            }
        }
        if (!found) return nullptr;
        two_.ends.assign({bestEnd, b});
        two_.cost = bestCost;
        return &two_;
    }

    Parts& parts()
    {
        if (!parts_) parts_.emplace(text_, measure, lineLimit_, reach_);
        return *parts_;
    }

    std::u16string_view text_;
    double lineLimit_;
    double reach_;
    std::optional<Parts> parts_;
    LayoutSearch::Result two_;
};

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
    return penaltyBetween(words::traits(words[index - 1]), words::traits(words[index]));
}

std::optional<LineLayout> layoutLines(size_t start, size_t k, const std::vector<std::u16string>& words, size_t count,
                                      const MeasureContext& context, double limit)
{
    if (k == 0 || count > words.size() || start >= count || count - start < k) return std::nullopt;
    std::u16string joined;
    std::vector<size_t> starts;
    starts.reserve(words.size() + 1);
    for (const auto& word : words) {
        starts.push_back(joined.size());
        joined += word;
    }
    starts.push_back(joined.size());
    TextWidths measure(joined, context);
    const Words list(joined, std::move(starts));
    RunWidths widths(list, measure, limit);
    LineLimits lines(widths, count, limit);
    Feasibility feasible(lines, count);
    LayoutSearch search(list, lines, feasible);
    feasible.setCount(count);
    search.setCount(count);
    const auto* found = search.run(start, k);
    if (!found) return std::nullopt;
    return LineLayout{layoutText(list, start, found->ends), found->cost};
}

namespace {

// bestWrap of the words [a, b) of a measured text, or of all of it (whole) when it is one line:
// the text as given, leading and trailing white space and all.
WrapResult bestWrapOf(Measured& m, size_t a, size_t b, const MeasureContext& context)
{
    size_t k = 0;
    if (context.maxLines > 1)
        if (const auto* found = m.layout(a, b, context.maxLines, &k))
            return {layoutText(m.words(), a, found->ends), static_cast<double>(k - 1) * cost::extraLine + found->cost};
    return {std::nullopt, noLayoutCost};
}

std::vector<std::u16string> greedyWrapOf(Measured& m, std::u16string_view text, const MeasureContext& context)
{
    return greedyWrap(text, context.maxWidth, [&m](std::u16string_view s) { return m.measure.measure(s); });
}

} // namespace

WrapResult bestWrap(std::u16string_view text, const MeasureContext& context)
{
    const double limit = context.maxWidth + tolerance;
    Measured m(text, context, limit);
    if (fits(m.measure.width(0, text.size()), limit)) return {std::vector<std::u16string>{std::u16string(text)}, 0};
    if (context.maxLines <= 1 || m.words().size() == 0) return {std::nullopt, noLayoutCost};
    return bestWrapOf(m, 0, m.words().size(), context);
}

std::vector<std::u16string> greedyWrap(std::u16string_view text, double maxWidth, const WidthFunction& width)
{
    const double limit = maxWidth + tolerance;
    std::vector<std::u16string> lines;
    // Two buffers reused for every candidate; each line kept is a copy of its own size, since a
    // long play holds every title's lines at once.
    std::u16string line;
    std::u16string widened;
    for (auto word : text::split(text, u' ')) {
        if (word.empty()) continue;
        if (line.empty()) {
            line = word;
            continue;
        }
        widened.assign(line);
        widened += u' ';
        widened += word;
        if (fits(width(widened), limit)) {
            line.swap(widened);
        } else {
            lines.emplace_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.emplace_back(line);
    if (lines.empty()) lines.emplace_back(text);
    return lines;
}

std::vector<std::u16string> wrapTitle(std::u16string_view text, const MeasureContext& context)
{
    const double limit = context.maxWidth + tolerance;
    Measured m(text, context, limit);
    if (fits(m.measure.width(0, text.size()), limit)) return {std::u16string(text)};
    if (context.maxLines > 1 && m.words().size() > 0) {
        auto wrapped = bestWrapOf(m, 0, m.words().size(), context);
        if (wrapped.lines) return std::move(*wrapped.lines);
    }
    return greedyWrapOf(m, text, context);
}

namespace {

// A run of more code units than this without white space is wider than any display: no title
// holds it, and it is never measured (shaping it would take memory in proportion to it).
constexpr size_t longestWord = size_t{1} << 16;
// The text cut at once starts at this many code units: a speech is cut window by window, so that
// what the cutting keeps per word and per code unit never covers more than a window.
constexpr size_t firstWindow = size_t{1} << 14;
// The window grows no further than this: a text that settles nowhere within it (no sentence end,
// or runs of equal cuts) has its cuts taken from the window's best path up to its last quarter.
constexpr size_t lastWindow = size_t{1} << 15;

bool isAsciiSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

bool hasOverlongWord(std::u16string_view text)
{
    size_t run = 0;
    for (char16_t c : text) {
        run = isAsciiSpace(c) ? 0 : run + 1;
        if (run > longestWord) return true;
    }
    return false;
}

// The cutting's reach: runs of words are measured up to the widest a title may be.
double cutReach(const MeasureContext& context)
{
    const double lineLimit = context.maxWidth + tolerance;
    const double areaLimit = static_cast<double>(context.maxLines) * context.maxWidth + tolerance;
    return std::max(areaLimit, lineLimit);
}

// Where the titles of the cutting go, each as soon as it is settled.
class TitleSink {
public:
    virtual ~TitleSink() = default;
    // Words [a, b) of the window `m`: the next title. False stops the cutting.
    virtual bool title(Measured& m, size_t a, size_t b) = 0;
    // No admissible cut covers the speech: it is one title, in place of every title handed over.
    virtual bool whole() = 0;
};

// The latest cut point that every cut reaching an end in [low, high] passes through: the titles
// before it are settled, whatever comes after `high`. `from` holds each end's best start.
size_t settledPoint(const std::vector<size_t>& from, size_t low, size_t high)
{
    std::vector<char> open(high + 1, 0);
    size_t count = 0;
    for (size_t p = low; p <= high; ++p) {
        open[p] = 1;
        ++count;
    }
    for (size_t p = high;; --p) {
        if (!open[p]) continue;
        if (count == 1 || p == 0) return p;
        open[p] = 0;
        const size_t q = from[p];
        if (open[q]) --count;
        else open[q] = 1;
    }
}

// The cutting of a text into titles, a dynamic programme over word boundaries, run over windows
// of the text: once every cut that later words could still choose passes through one point, the
// titles before it are settled and handed over, and the next window starts there. A title never
// reaches back further than the first start the last end tried (widths and lengths only grow as
// a title takes in more words), so the result is the cutting of the whole text at once, unless
// nothing settles within lastWindow.
// Returns false when the sink or `stop` stopped it.
bool cutIntoTitles(std::u16string_view text, const MeasureContext& context, TitleSink& sink,
                   const std::atomic<bool>* stop)
{
    const double lineCount = static_cast<double>(context.maxLines);
    const double s = static_cast<double>(context.nominalChars) * lineCount / cost::referenceChars;
    const double lineLimit = context.maxWidth + tolerance;
    const double areaLimit = lineCount * context.maxWidth + tolerance;
    const double reach = cutReach(context);

    // No run in a text shorter than the longest word can be longer than it.
    if (text.size() > longestWord && hasOverlongWord(text)) return sink.whole();

    size_t base = 0;          // where the window starts in the text: a word's start, a title's start
    bool afterSentence = true; // the word before the window ends a sentence (the speech's start counts)
    size_t window = firstWindow;
    Spare<double> best; // by cut point, counted from the window's first word
    Spare<size_t> from;
    best->push_back(0);
    from->push_back(0);
    Spare<size_t> sentenceEndsBefore; // sentence ends among words [0, i)
    Spare<size_t> lastEndBefore;      // the last sentence end among words [0, i), n for none
    size_t done = 0; // the ends worked out so far: 1 ... done
    for (;;) {
        // The window ends where a word starts that the text after it cannot move: the last word
        // of a piece cut short may go on, so the piece ends where that word starts.
        std::u16string_view view = text.substr(base, std::min(window, text.size() - base));
        const bool final = base + view.size() == text.size();
        if (!final) {
            const std::vector<size_t> starts = wordStarts(view);
            if (starts.size() < 3) {
                window *= 2;
                continue;
            }
            view = view.substr(0, starts[starts.size() - 2]);
        }
        Measured m(view, context, reach);
        const Words& words = m.words();
        RunWidths& runs = m.runs();
        const size_t n = words.size();
        if (n == 0 && final) return true; // no word at all
        // The last end worked out in this window: away from the text's end, the word after it
        // must be known for the break's cost.
        const size_t last = final ? n : n - 1;
        if (last <= done) {
            if (final) return true; // never: the final window holds every end not yet worked out
            if (window < lastWindow) {
                window *= 2;
                continue;
            }
        }
        best->resize(std::max(best->size(), n + 1), unreached);
        from->resize(std::max(from->size(), n + 1), 0);

        sentenceEndsBefore->assign(n + 1, 0);
        lastEndBefore->assign(n + 1, n);
        for (size_t k = 0; k < n; ++k) {
            sentenceEndsBefore[k + 1] = sentenceEndsBefore[k] + (words.endsSentence(k) ? 1 : 0);
            lastEndBefore[k + 1] = words.endsSentence(k) ? k : lastEndBefore[k];
        }

        size_t lowest = 0; // the first start the last end tried
        for (size_t d = done + 1; d <= last; ++d) {
            if (stop && stop->load(std::memory_order_relaxed)) return false;
            const bool speechEnd = final && d == n;
            const double penalty = speechEnd ? 0 : words.penalty(d);
            // The least a title ending at d adds to its start's cost: every other term is at least
            // zero, and adding one never makes a sum smaller, rounding or not.
            const double least = speechEnd ? cost::title : cost::title + penalty;
            lowest = 0;
            for (size_t a = d; a-- > 0;) {
                const int64_t length = words.length(a, d);
                const double titleWidth = runs.width(a, d);
                if (!fits(titleWidth, areaLimit) || length > context.maxTitleChars) {
                    lowest = a + 1;
                    break;
                }
                if (!(best[a] + least < best[d])) continue; // cannot win, however it is laid out
                // Everything but the layout, added to `base` in the order of the full cost: what a
                // title of more lines costs is at least cost::title, since (k - 1) * extraLine never
                // falls below the layout's bonuses; rounding keeps that order.
                const auto costFrom = [&](double start) {
                    double titleCost = start;
                    if (!speechEnd) titleCost += penalty;
                    const size_t inner = d - a >= 2 ? sentenceEndsBefore[d - 1] - sentenceEndsBefore[a] : 0;
                    const auto P = static_cast<double>(length);
                    titleCost += cost::innerSentenceEnd * static_cast<double>(inner);
                    if (inner > 0 && P > cost::mixedLength * s) titleCost += cost::longMixedTitle;
                    const bool wholeSentences = inner == 0 && (a == 0 ? afterSentence : words.endsSentence(a - 1)) &&
                                                (speechEnd || words.endsSentence(d - 1));
                    if (P < cost::shortLength * s && !wholeSentences)
                        titleCost += (cost::shortLength * s - P) * cost::perCharShort;
                    if (P > cost::longLength * s) titleCost += (P - cost::longLength * s) * cost::perCharLong;
                    if (speechEnd && words.endsSentence(d - 1) && inner > 0 && P > cost::tailTitleLength * s) {
                        const size_t lastEnd = lastEndBefore[d - 1];
                        const int64_t after = words.prefix(d) - words.prefix(lastEnd + 1);
                        if (static_cast<double>(after) <= cost::danglingLength * s) titleCost += cost::danglingSentence;
                    }
                    return best[a] + titleCost;
                };
                double c;
                if (fits(titleWidth, lineLimit)) {
                    c = costFrom(cost::title);
                } else {
                    // A layout cannot make this title win when even its least cost does not: its
                    // extra line, unless a line may end on a word that earns a bonus.
                    const double leastWithLayout = words.bonusPrefix(d - 1) == words.bonusPrefix(a)
                                                   ? cost::extraLine * cost::layoutWeight + cost::title
                                                   : cost::title;
                    if (!(costFrom(leastWithLayout) < best[d])) continue;
                    size_t k = 0;
                    const auto* found = m.layout(a, d, context.maxLines, &k);
                    if (!found) continue;
                    c = costFrom((static_cast<double>(k - 1) * cost::extraLine + found->cost) * cost::layoutWeight +
                                 cost::title);
                }
                if (c < best[d]) {
                    best[d] = c;
                    from[d] = a;
                }
            }
            // An end no title reaches: a word no title holds, which no later title holds either.
            if (!(best[d] < unreached)) return sink.whole();
            runs.keepFrom(lowest); // later ends start no title before it
        }
        done = std::max(done, last);

        size_t settled = final ? n : settledPoint(*from, lowest, done);
        const bool taken = settled == 0 && window >= lastWindow;
        if (taken) {
            // The best path to the last end, up to its last cut before the window's last quarter:
            // what comes after it is worked out again from there. A quarter of a window is many
            // titles, which is all a cut looks ahead in text that gives it no reason to look further.
            settled = done;
            while (from[settled] > 0 && words.begin(settled) > view.size() - view.size() / 4) settled = from[settled];
        } else if (settled == 0) {
            window *= 2; // nothing settled yet: the cuts are still open across the whole window
            continue;
        }
        std::vector<std::pair<size_t, size_t>> titles;
        for (size_t d = settled; d > 0; d = from[d]) titles.emplace_back(from[d], d);
        std::reverse(titles.begin(), titles.end());
        for (const auto& [a, b] : titles) {
            runs.keepFrom(a);
            if (!sink.title(m, a, b)) return false;
        }
        if (final) return true;

        // The next window starts at the settled point.
        afterSentence = words.endsSentence(settled - 1);
        base += words.begin(settled);
        best->erase(best->begin(), best->begin() + static_cast<std::ptrdiff_t>(settled));
        from->erase(from->begin(), from->begin() + static_cast<std::ptrdiff_t>(settled));
        for (size_t& f : *from) f = f >= settled ? f - settled : 0;
        done -= settled;
        if (taken) {
            // Ends past the cut may have reached their best through paths that do not pass it.
            best->resize(1);
            from->resize(1);
            done = 0;
        }
    }
}

// Whether collapseWhiteSpace would give `s` back as it is: most speeches, which then need no copy.
bool isCollapsed(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u' ') {
            if (i == 0 || i + 1 == s.size() || s[i + 1] == u' ') return false;
        } else if (c < 0x80 ? c >= 0x09 && c <= 0x0D : text::isWhiteSpace(c)) {
            return false;
        }
    }
    return true;
}

// A string longer than any line measures as too wide, unmeasured.
double boundedWidth(const MeasureContext& context, std::u16string_view s)
{
    return s.size() > longestWord ? std::numeric_limits<double>::infinity() : context.width(s);
}

// wrapTitle of a whole speech, however long: lines that cannot all fit in maxLines (greedy lines
// are the fewest fitting lines there are) are the greedy lines, found without measuring the
// speech whole; only a speech that fits is laid out in full.
std::vector<std::u16string> wholeSpeechLines(std::u16string_view speech, const MeasureContext& context)
{
    const double limit = context.maxWidth + tolerance;
    const auto width = [&context](std::u16string_view s) { return boundedWidth(context, s); };
    std::vector<std::u16string> lines = greedyWrap(speech, context.maxWidth, width);
    if (static_cast<int64_t>(lines.size()) > context.maxLines) return lines;
    for (const auto& line : lines)
        if (!fits(width(line), limit)) return lines;
    return wrapTitle(speech, context);
}

} // namespace

std::vector<std::u16string> splitIntoTitles(std::u16string_view text, const MeasureContext& context)
{
    struct Sink final : TitleSink {
        std::u16string_view text;
        std::vector<std::u16string> titles;
        bool title(Measured& m, size_t a, size_t b) override
        {
            titles.push_back(m.words().text(a, b));
            return true;
        }
        bool whole() override
        {
            // The text from its first word, right-trimmed.
            const std::vector<size_t> starts = wordStarts(text.substr(0, std::min(text.size(), longestWord)));
            const size_t begin = starts.empty() ? text.size() : starts.front();
            size_t end = text.size();
            while (end > begin && isAsciiSpace(text[end - 1])) --end;
            titles.assign(1, std::u16string(text.substr(begin, end - begin)));
            if (titles.front().empty()) titles.clear();
            return true;
        }
    } sink;
    sink.text = text;
    cutIntoTitles(text, context, sink, nullptr);
    return std::move(sink.titles);
}

void releaseCuttingSpares()
{
    for (void (*release)() : sparePools()) release();
}

bool forEachTitle(std::u16string_view speech, const MeasureContext& context, const TitleVisitor& visit,
                  const std::atomic<bool>* stop)
{
    // The lines of a title are runs of words the cutting has measured already: one measuring
    // of the speech serves both, and every string is measured once.
    std::u16string collapsed;
    const std::u16string_view text =
        isCollapsed(speech) ? speech : std::u16string_view(collapsed = text::collapseWhiteSpace(speech));
    if (text.empty()) return true;
    struct Sink final : TitleSink {
        std::u16string_view text;
        const MeasureContext* context = nullptr;
        const TitleVisitor* visit = nullptr;
        bool title(Measured& m, size_t a, size_t b) override
        {
            std::vector<std::u16string> lines;
            // wrapTitle of the title's text, which is words [a, b) of the speech.
            if (fits(m.width(a, b), context->maxWidth + tolerance)) {
                lines.push_back(m.words().text(a, b));
            } else if (auto wrapped = bestWrapOf(m, a, b, *context); wrapped.lines) {
                lines = std::move(*wrapped.lines);
            } else {
                lines = greedyWrapOf(m, m.words().text(a, b), *context);
            }
            return (*visit)(std::move(lines), false);
        }
        bool whole() override { return (*visit)(wholeSpeechLines(text, *context), true); }
    } sink;
    sink.text = text;
    sink.context = &context;
    sink.visit = &visit;
    return cutIntoTitles(text, context, sink, stop) && !(stop && stop->load(std::memory_order_relaxed));
}

std::vector<Title> makeTitles(const std::vector<SpeechBlock>& blocks, const MeasureContext& context)
{
    std::vector<Title> titles;
    for (const auto& block : blocks) {
        const size_t first = titles.size();
        forEachTitle(block.text, context, [&](std::vector<std::u16string>&& lines, bool replacesEarlier) {
            if (replacesEarlier) titles.resize(first);
            titles.push_back(Title{block.act, block.scene, block.who, std::move(lines)});
            return true;
        });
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
