#include "engine/Resplit.h"

#include "engine/Fitting.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace lumetra {

namespace {

// Maximal runs of characters that are not white space.
std::vector<std::u16string_view> wordsOf(std::u16string_view text)
{
    std::vector<std::u16string_view> words;
    size_t start = 0;
    bool inWord = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text::codePointAt(text, i);
        const bool white = text::isWhiteSpace(c);
        if (white && inWord) words.push_back(text.substr(start, i - start));
        if (!white && !inWord) start = i;
        inWord = !white;
        i += c > 0xFFFF ? 2 : 1;
    }
    if (inWord) words.push_back(text.substr(start));
    return words;
}

std::u16string joined(const std::vector<std::u16string_view>& words, size_t first, size_t pastLast)
{
    std::u16string out;
    for (size_t i = first; i < pastLast; ++i) {
        if (i > first) out += u' ';
        out += words[i];
    }
    return out;
}

double penaltyAfter(std::u16string_view word)
{
    if (endsSentence(word)) return 0;
    for (std::u16string_view end : {u";", u":", u"\u2014", u"\u2013"})
        if (text::endsWith(word, end)) return 2;
    if (text::endsWith(word, u",")) return 4;
    if (isWeakWord(text::lower(word))) return 14;
    return 8;
}

// e(j): the length in characters of words 0 ... j joined with single spaces. Counted on the joined
// text itself, so a word that begins with a combining mark counts as it reads after the space.
std::vector<double> endPositions(const std::vector<std::u16string_view>& words)
{
    const std::u16string all = joined(words, 0, words.size());
    const std::vector<size_t> bounds = text::graphemeBoundaries(all);
    std::vector<double> ends(words.size());
    size_t offset = 0;
    for (size_t j = 0; j < words.size(); ++j) {
        offset += (j > 0 ? 1 : 0) + words[j].size();
        // Clusters that end at or before the word's end (the first boundary is 0).
        const auto past = std::upper_bound(bounds.begin(), bounds.end(), offset);
        ends[j] = static_cast<double>(past - bounds.begin() - 1);
    }
    return ends;
}

// The division's cost of cut k after word j, for every word and cut.
struct CutCosts {
    std::vector<double> ends;
    std::vector<double> penalty;
    std::vector<int64_t> weights;
    double L = 0, Q = 0, scale = 1;

    CutCosts(const std::vector<std::u16string_view>& words, const std::vector<int64_t>& pieceWeights)
        : ends(endPositions(words)), penalty(words.size()), weights(pieceWeights)
    {
        for (size_t j = 0; j < words.size(); ++j) penalty[j] = penaltyAfter(words[j]);
        L = ends.back();
        for (int64_t w : weights) Q += static_cast<double>(std::max<int64_t>(w, 1));
        scale = std::max(1.0, L / static_cast<double>(weights.size()));
    }
    double target(double prefix) const { return prefix / Q * L; }
    double distance(size_t j, double target) const { return 30 * std::abs(ends[j] - target) / scale; }
    double cost(size_t j, double target) const { return penalty[j] + distance(j, target); }
};

// Past this many (cut, word) pairs the full search's table of predecessors (four bytes each) and
// its time would grow without bound: a speech of a million words over thousands of titles asks
// for terabytes. Every division of a real play fits far below it.
constexpr size_t maxSearchedCuts = size_t{1} << 24;

// The best cuts by the full search: cut k may fall after word j for k <= j <= W - N + k.
std::vector<size_t> searchedCuts(const CutCosts& costs)
{
    const size_t W = costs.ends.size(), N = costs.weights.size();
    // A window of `span` words for every k, addressed by offset = j - k. The predecessors of
    // (k, j) are offsets 0 ... offset of row k - 1, so one running minimum over the row gives
    // every best total in O(N x W).
    const size_t span = W - N + 1;
    std::vector<double> row(span), previous(span);
    // from[(k - 1) * span + offset]: the offset in row k - 1 of the best predecessor of (k, j).
    // The table is reused between calls: fresh pages for it cost more than the programme itself.
    thread_local std::vector<uint32_t> from;
    from.resize((N - 2) * span);
    double prefix = 0;
    for (size_t k = 0; k + 1 < N; ++k) {
        prefix += static_cast<double>(std::max<int64_t>(costs.weights[k], 1));
        const double target = costs.target(prefix);
        double runningMin = std::numeric_limits<double>::infinity();
        size_t runningArg = 0;
        for (size_t offset = 0; offset < span; ++offset) {
            const double cost = costs.cost(k + offset, target);
            if (k == 0) {
                row[offset] = cost;
                continue;
            }
            // Only a strictly smaller total moves the minimum: the earliest cut wins ties.
            if (previous[offset] < runningMin) {
                runningMin = previous[offset];
                runningArg = offset;
            }
            row[offset] = cost + runningMin;
            from[(k - 1) * span + offset] = static_cast<uint32_t>(runningArg);
        }
        std::swap(row, previous);
    }

    std::vector<size_t> cuts(N - 1);
    size_t last = 0;
    for (size_t offset = 1; offset < span; ++offset)
        if (previous[offset] < previous[last]) last = offset;
    cuts[N - 2] = last + (N - 2);
    for (size_t k = N - 2; k > 0; --k) cuts[k - 1] = from[(k - 1) * span + (cuts[k] - k)] + (k - 1);
    constexpr size_t keptEntries = size_t{4} << 20;
    if (from.capacity() > keptEntries) std::vector<uint32_t>().swap(from);
    return cuts;
}

// Each cut on its own, in order: the cheapest break near its target that leaves every piece a
// word. Linear in the words, as only the words within a break's worth of the target can win.
std::vector<size_t> nearestCuts(const CutCosts& costs)
{
    const size_t W = costs.ends.size(), N = costs.weights.size();
    std::vector<size_t> cuts(N - 1);
    double prefix = 0;
    size_t lower = 0;
    for (size_t k = 0; k + 1 < N; ++k) {
        prefix += static_cast<double>(std::max<int64_t>(costs.weights[k], 1));
        const double target = costs.target(prefix);
        const size_t upper = W - N + k;
        // The first word ending at or past the target, and the one before it.
        const auto first = costs.ends.begin() + static_cast<std::ptrdiff_t>(lower);
        const auto past = costs.ends.begin() + static_cast<std::ptrdiff_t>(upper) + 1;
        const size_t at = std::min(static_cast<size_t>(std::lower_bound(first, past, target) - costs.ends.begin()), upper);
        size_t best = at;
        double bestCost = costs.cost(at, target);
        // Further from the target, the distance alone soon exceeds the best cost found.
        for (size_t j = at; j-- > lower && costs.distance(j, target) <= bestCost;) {
            if (const double cost = costs.cost(j, target); cost <= bestCost) {
                best = j;
                bestCost = cost;
            }
        }
        for (size_t j = at + 1; j <= upper && costs.distance(j, target) < bestCost; ++j) {
            if (const double cost = costs.cost(j, target); cost < bestCost) {
                best = j;
                bestCost = cost;
            }
        }
        cuts[k] = best;
        lower = best + 1;
    }
    return cuts;
}

// The cuts of W > N >= 2 words into N pieces: cut k falls after word cuts[k].
std::vector<size_t> bestCuts(const std::vector<std::u16string_view>& words, const std::vector<int64_t>& weights)
{
    const CutCosts costs(words, weights);
    const size_t N = weights.size(), span = words.size() - N + 1;
    return (N - 2) <= maxSearchedCuts / span ? searchedCuts(costs) : nearestCuts(costs);
}

} // namespace

std::vector<ResplitPiece> resplitPieces(const std::vector<std::optional<int64_t>>& speechIndices)
{
    std::vector<ResplitPiece> pieces;
    for (size_t i = 0; i < speechIndices.size();) {
        if (!speechIndices[i]) {
            pieces.push_back(ResplitPiece::keep(i++));
            continue;
        }
        size_t end = i + 1;
        while (end < speechIndices.size() && speechIndices[end] == speechIndices[i]) ++end;
        pieces.push_back(ResplitPiece::speech(i, end));
        i = end;
    }
    return pieces;
}

std::vector<std::u16string> resplitText(std::u16string_view text, const std::vector<int64_t>& weights)
{
    const auto words = wordsOf(text);
    const size_t N = weights.size(), W = words.size();
    if (N == 0) return {};
    if (N == 1) return {joined(words, 0, W)};
    std::vector<std::u16string> pieces(N);
    if (W <= N) {
        for (size_t i = 0; i < W; ++i) pieces[i] = std::u16string(words[i]);
        return pieces;
    }
    const auto cuts = bestCuts(words, weights);
    size_t first = 0;
    for (size_t k = 0; k + 1 < N; ++k) {
        pieces[k] = joined(words, first, cuts[k] + 1);
        first = cuts[k] + 1;
    }
    pieces[N - 1] = joined(words, first, W);
    return pieces;
}

std::vector<std::u16string> titleTextsFromAlignedScript(const std::vector<std::optional<int64_t>>& titleSpeeches,
                                                        const std::vector<int64_t>& titleWeights,
                                                        const std::vector<std::u16string>& speakers,
                                                        const std::vector<SpeakerText>& otherSpeeches)
{
    std::vector<std::u16string> others;
    others.reserve(otherSpeeches.size());
    for (const auto& speech : otherSpeeches) others.push_back(speech.first);
    const std::vector<SpeechAlignment> alignment = alignSpeeches(speakers, others);

    // The titles of each speech, speeches in order, titles in order.
    std::vector<std::pair<int64_t, size_t>> placed;
    for (size_t i = 0; i < titleSpeeches.size(); ++i)
        if (titleSpeeches[i] && *titleSpeeches[i] >= 0 && static_cast<uint64_t>(*titleSpeeches[i]) < alignment.size())
            placed.emplace_back(*titleSpeeches[i], i);
    std::sort(placed.begin(), placed.end());

    std::vector<std::u16string> texts(titleSpeeches.size());
    for (size_t first = 0; first < placed.size();) {
        const int64_t speech = placed[first].first;
        size_t end = first;
        while (end < placed.size() && placed[end].first == speech) ++end;
        const auto& spoken = alignment[static_cast<size_t>(speech)].spoken;
        if (!spoken.empty()) {
            std::u16string text;
            for (int64_t other : spoken) {
                if (!text.empty()) text += u' ';
                text += otherSpeeches[static_cast<size_t>(other)].second;
            }
            std::vector<int64_t> weights;
            for (size_t k = first; k < end; ++k) {
                const size_t title = placed[k].second;
                weights.push_back(title < titleWeights.size() ? titleWeights[title] : 1);
            }
            auto pieces = resplitText(text, weights);
            for (size_t k = first; k < end; ++k) texts[placed[k].second] = std::move(pieces[k - first]);
        }
        first = end;
    }
    return texts;
}

void placeAlignedTexts(std::vector<int32_t> titleSpeeches, const std::function<int64_t(size_t title)>& titleWeight,
                       const CompactAlignment& alignment, const SpeechTexts& texts,
                       const std::function<void(size_t title, std::u16string&& text)>& visit)
{
    const size_t u = alignment.size();
    // The titles of each speech in one flat list, in order: speech s's are
    // titles[titleStarts[s] ..< titleStarts[s + 1]].
    std::vector<int32_t> titleStarts(u + 1, 0);
    std::vector<int32_t> titles;
    {
        const auto speechOf = [u](int32_t speech) { return speech >= 0 && static_cast<size_t>(speech) < u; };
        for (int32_t speech : titleSpeeches)
            if (speechOf(speech)) ++titleStarts[static_cast<size_t>(speech) + 1];
        for (size_t s = 0; s < u; ++s) titleStarts[s + 1] += titleStarts[s];
        titles.resize(static_cast<size_t>(titleStarts[u]));
        for (size_t t = 0; t < titleSpeeches.size(); ++t)
            if (const int32_t speech = titleSpeeches[t]; speechOf(speech))
                titles[static_cast<size_t>(titleStarts[static_cast<size_t>(speech)]++)] = static_cast<int32_t>(t);
        for (size_t s = u; s > 0; --s) titleStarts[s] = titleStarts[s - 1];
        titleStarts[0] = 0;
        std::vector<int32_t>().swap(titleSpeeches);
    }
    const auto placed = [&](size_t s) { return titleStarts[s + 1] > titleStarts[s] && !alignment.spokenWith(s).empty(); };

    // How many speeches still to be placed use each of the other script's texts.
    size_t otherCount = 0;
    for (size_t s = 0; s < u; ++s)
        if (placed(s))
            for (int32_t other : alignment.spokenWith(s)) otherCount = std::max(otherCount, static_cast<size_t>(other) + 1);
    if (otherCount == 0) return;
    std::vector<int32_t> uses(otherCount, 0);
    for (size_t s = 0; s < u; ++s)
        if (placed(s))
            for (int32_t other : alignment.spokenWith(s)) ++uses[static_cast<size_t>(other)];

    // Speeches are placed in order, each once all its texts have come: one that waits holds up the
    // ones after it, whose texts are kept meanwhile (with the usual alignment, which never goes
    // back, only the current speech's texts are held).
    std::unordered_map<int32_t, std::u16string> held;
    size_t arrived = 0;
    size_t next = 0;
    std::vector<int64_t> weights;
    texts([&](std::u16string&& arriving) {
        const size_t index = arrived++;
        if (index < otherCount && uses[index] > 0) held.emplace(static_cast<int32_t>(index), std::move(arriving));
        for (; next < u; ++next) {
            if (!placed(next)) continue;
            const auto spoken = alignment.spokenWith(next);
            if (static_cast<size_t>(*std::max_element(spoken.begin(), spoken.end())) >= arrived) break;
            std::u16string text;
            for (int32_t other : spoken) {
                const auto found = held.find(other);
                if (!text.empty()) text += u' ';
                text += found->second;
                if (--uses[static_cast<size_t>(other)] == 0) held.erase(found);
            }
            const auto first = static_cast<size_t>(titleStarts[next]);
            const auto end = static_cast<size_t>(titleStarts[next + 1]);
            weights.clear();
            for (size_t k = first; k < end; ++k) weights.push_back(titleWeight(static_cast<size_t>(titles[k])));
            auto pieces = resplitText(text, weights);
            std::u16string().swap(text);
            for (size_t k = first; k < end; ++k) visit(static_cast<size_t>(titles[k]), std::move(pieces[k - first]));
        }
        return next < u;
    });
}

void forEachAlignedTitleText(std::vector<int32_t> titleSpeeches, const std::function<int64_t(size_t title)>& titleWeight,
                             std::vector<int32_t> speakers, SpeakerIds& names, std::u16string_view otherScriptText,
                             const std::function<void(size_t title, std::u16string&& text)>& visit)
{
    std::vector<int32_t> otherSpeakers;
    forEachSpeechBlock(otherScriptText, [&](SpeechBlock&& block) {
        otherSpeakers.push_back(names.idOf(block.who));
        return true;
    });
    const CompactAlignment alignment = alignSpeakerIds(std::move(speakers), std::move(otherSpeakers));
    placeAlignedTexts(std::move(titleSpeeches), titleWeight, alignment, [otherScriptText](const auto& text) {
        forEachSpeechBlock(otherScriptText, [&text](SpeechBlock&& block) { return text(std::move(block.text)); });
    }, visit);
}

} // namespace lumetra
