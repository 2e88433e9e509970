#include "engine/Alignment.h"

#include "engine/Text.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

namespace lumetra {

namespace {

// White space collapsed, in NFC; case kept.
std::u16string collapsedNfc(std::u16string_view s) { return text::nfc(text::collapseWhiteSpace(s)); }

constexpr int32_t unreachable = std::numeric_limits<int32_t>::min() / 4;

// The pairs (i, j) of a longest common subsequence of a and b, as the table of counts filled from
// the end and traced greedily from the start picks them: a match is always taken, and on a tie the
// first list moves on. That trace is the left-most (smallest j in every row) of all the longest
// paths through the grid where a matching cell leads only diagonally, so Hirschberg's
// divide-and-conquer over that grid finds the same pairs while holding only a few rows at a time.
class CommonSubsequence {
public:
    // Ids are not negative, and each list ends with one more value past its names that matches
    // nothing (-1 after a, -2 after b).
    CommonSubsequence(const std::vector<int32_t>& a, const std::vector<int32_t>& b) : u_(a.size() - 1), v_(b.size() - 1), a_(a), b_(b) {}

    // The pairs past the first `from` names of both lists, which pair one to one.
    std::vector<std::pair<int32_t, int32_t>> pairs(size_t from)
    {
        pairs_.clear();
        const size_t width = v_ - from + 1;
        for (auto* row : {&forward_[0], &forward_[1], &backward_[0], &backward_[1]}) row->resize(width);
        solve(from, from, u_, v_);
        return std::move(pairs_);
    }

private:
    bool matches(size_t i, size_t j) const { return a_[i] == b_[j]; }
    // A cell that matches leads only diagonally; the others down (i + 1) and right (j + 1), except
    // on the last row (only right) and the last column (only down).
    bool leadsDown(size_t i, size_t j) const { return i < u_ && !matches(i, j); }
    bool leadsRight(size_t i, size_t j) const { return j < v_ && !matches(i, j); }

    // The left-most longest path from (i0, j0) to (i1, j1), which one of them reaches.
    void solve(size_t i0, size_t j0, size_t i1, size_t j1)
    {
        if (i1 - i0 < 2 || (i1 - i0 + 1) * (j1 - j0 + 1) <= smallTable) {
            trace(i0, j0, i1, j1);
            return;
        }
        const size_t m = i0 + (i1 - i0) / 2;
        const int32_t* forward = forwardRow(i0, j0, m, j1);
        const int32_t* backward = backwardRow(m, j0, i1, j1);
        int32_t best = unreachable;
        size_t split = j0;
        for (size_t j = 0; j < j1 - j0 + 1; ++j) {
            if (forward[j] < 0 || backward[j] < 0) continue;
            // The first column wins a tie: the left-most path enters row m there.
            if (forward[j] + backward[j] > best) {
                best = forward[j] + backward[j];
                split = j0 + j;
            }
        }
        solve(i0, j0, m, split);
        solve(m, split, i1, j1);
    }

    // The most matches from (i0, j0) to each cell (m, j0 ... j1), or `unreachable`.
    const int32_t* forwardRow(size_t i0, size_t j0, size_t m, size_t j1)
    {
        const size_t width = j1 - j0 + 1;
        int32_t* above = forward_[0].data();
        int32_t* row = forward_[1].data();
        above[0] = 0;
        for (size_t j = 1; j < width; ++j) above[j] = leadsRight(i0, j0 + j - 1) ? above[j - 1] : unreachable;
        for (size_t i = i0 + 1; i <= m; ++i) {
            for (size_t j = 0; j < width; ++j) {
                const size_t c = j0 + j;
                int32_t best = leadsDown(i - 1, c) ? above[j] : unreachable;
                if (j > 0) {
                    if (matches(i - 1, c - 1)) best = std::max(best, above[j - 1] + 1);
                    if (leadsRight(i, c - 1)) best = std::max(best, row[j - 1]);
                }
                row[j] = best;
            }
            std::swap(above, row);
        }
        return above;
    }

    // The most matches from each cell (m, j0 ... j1) to (i1, j1), or `unreachable`.
    const int32_t* backwardRow(size_t m, size_t j0, size_t i1, size_t j1)
    {
        const size_t width = j1 - j0 + 1;
        int32_t* below = backward_[0].data();
        int32_t* row = backward_[1].data();
        below[width - 1] = 0;
        for (size_t j = width - 1; j-- > 0;) below[j] = leadsRight(i1, j0 + j) ? below[j + 1] : unreachable;
        for (size_t i = i1; i-- > m;) {
            // Inside the block every row is above the last one, so each cell leads down or diagonally.
            row[width - 1] = matches(i, j1) ? unreachable : below[width - 1];
            for (size_t j = width - 1; j-- > 0;) {
                const size_t c = j0 + j;
                row[j] = matches(i, c) ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
            }
            std::swap(below, row);
        }
        return below;
    }

    // A small block: the whole table of counts to (i1, j1), then the greedy trace from (i0, j0).
    void trace(size_t i0, size_t j0, size_t i1, size_t j1)
    {
        const size_t width = j1 - j0 + 1;
        const size_t height = i1 - i0 + 1;
        table_.assign(width * height, unreachable);
        auto at = [&](size_t i, size_t j) -> int32_t& { return table_[(i - i0) * width + (j - j0)]; };
        at(i1, j1) = 0;
        for (size_t i = i1 + 1; i-- > i0;) {
            for (size_t j = j1 + 1; j-- > j0;) {
                if (i == i1 && j == j1) continue;
                int32_t best = unreachable;
                if (matches(i, j)) {
                    if (i < i1 && j < j1) best = at(i + 1, j + 1) + 1;
                } else {
                    if (i < i1 && leadsDown(i, j)) best = at(i + 1, j);
                    if (j < j1 && leadsRight(i, j)) best = std::max(best, at(i, j + 1));
                }
                at(i, j) = best;
            }
        }
        for (size_t i = i0, j = j0; i != i1 || j != j1;) {
            if (matches(i, j)) {
                pairs_.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(j));
                ++i;
                ++j;
            } else if (i < i1 && leadsDown(i, j) && at(i + 1, j) == at(i, j)) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    static constexpr size_t smallTable = 1 << 14;

    size_t u_, v_;
    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    std::vector<std::pair<int32_t, int32_t>> pairs_;
    std::vector<int32_t> forward_[2], backward_[2], table_;
};

} // namespace

std::u16string normalizedSpeakerName(std::u16string_view name) { return collapsedNfc(text::upper(name)); }

AlignmentTooLarge::AlignmentTooLarge()
    : std::length_error("The scripts have too many speeches to pair: after the speeches they share at the start, "
                        "at most 20,000 speeches of each script can be compared.")
{
}

bool alignmentTooLarge(size_t firstRest, size_t secondRest)
{
    return firstRest > 0 && secondRest > 0 && firstRest * secondRest > maxAlignedSpeeches * maxAlignedSpeeches;
}

int32_t SpeakerIds::idOf(std::u16string_view name)
{
    return ids_.try_emplace(normalizedSpeakerName(name), static_cast<int32_t>(ids_.size())).first->second;
}

CompactAlignment alignSpeakerIds(std::vector<int32_t> a, std::vector<int32_t> b)
{
    const size_t u = a.size();
    const size_t v = b.size();
    CompactAlignment result;
    if (u == 0) return result;
    constexpr size_t indexLimit = std::numeric_limits<int32_t>::max() - 1;
    if (u > indexLimit || v > indexLimit) throw AlignmentTooLarge();

    std::vector<std::pair<int32_t, int32_t>> pairs;
    // The trace takes every match at once, so a common opening pairs one to one and only the rest
    // is compared (a script aligned with itself costs nothing more).
    size_t from = 0;
    while (from < u && from < v && a[from] == b[from]) ++from;
    if (alignmentTooLarge(u - from, v - from)) throw AlignmentTooLarge();
    a.push_back(-1);
    b.push_back(-2);
    pairs = CommonSubsequence(a, b).pairs(from);
    a.pop_back();
    std::vector<int32_t>().swap(b);
    const auto endMark = std::pair<int32_t, int32_t>(static_cast<int32_t>(u), static_cast<int32_t>(v));
    pairs.push_back(endMark);

    // Every speech of the first list gets its spoken list in order, each exactly once.
    auto& starts = result.spokenStarts;
    auto& spoken = result.spoken;
    starts.reserve(u + 1);
    spoken.reserve(u);
    starts.push_back(0);
    const auto closeSpeech = [&] { starts.push_back(static_cast<int32_t>(spoken.size())); };
    for (size_t k = 0; k < from; ++k) {
        spoken.push_back(static_cast<int32_t>(k));
        closeSpeech();
    }
    int64_t p = static_cast<int64_t>(from) - 1;
    int64_t q = p;
    for (const auto& [i, j] : pairs) {
        const int64_t gap1 = i - p - 1; // first-list indices p+1 ... i-1
        const int64_t gap2 = j - q - 1; // second-list indices q+1 ... j-1
        if (gap1 == gap2) {
            for (int64_t k = 0; k < gap1; ++k) {
                spoken.push_back(static_cast<int32_t>(q + 1 + k));
                closeSpeech();
            }
        } else {
            int64_t cursor = q + 1;
            for (int64_t g = p + 1; g < i; ++g) {
                const auto s = static_cast<size_t>(g);
                // The same speaker again takes the previous speech's list when it has one.
                if (g > 0 && a[s] == a[s - 1] && starts[s] > starts[s - 1]) {
                    for (int32_t x = starts[s - 1], end = starts[s]; x < end; ++x) {
                        const int32_t other = spoken[static_cast<size_t>(x)];
                        spoken.push_back(other);
                    }
                } else if (cursor < j) {
                    spoken.push_back(static_cast<int32_t>(cursor++));
                }
                closeSpeech();
            }
            if (cursor < j) {
                int64_t owner = gap1 > 0 ? i - 1 : (p >= 0 ? p : i);
                if (owner >= static_cast<int64_t>(u)) owner = static_cast<int64_t>(u) - 1;
                for (; cursor < j; ++cursor) result.unsubtitled.emplace_back(static_cast<int32_t>(owner), static_cast<int32_t>(cursor));
            }
        }
        if (std::pair(i, j) != endMark) {
            spoken.push_back(j);
            closeSpeech();
        }
        p = i;
        q = j;
    }
    result.speeches = u;
    // One text per speech in order: the starts are 0, 1, 2 ... and need not be kept.
    bool counting = spoken.size() == u;
    for (size_t k = 0; counting && k < starts.size(); ++k) counting = starts[k] == static_cast<int32_t>(k);
    if (counting) std::vector<int32_t>().swap(starts);
    return result;
}

std::vector<SpeechAlignment> alignSpeeches(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second)
{
    SpeakerIds ids;
    const auto idsOf = [&ids](const std::vector<std::u16string>& names) {
        std::vector<int32_t> out;
        out.reserve(names.size());
        for (const auto& name : names) out.push_back(ids.idOf(name));
        return out;
    };
    auto a = idsOf(first);
    auto b = idsOf(second);
    const CompactAlignment compact = alignSpeakerIds(std::move(a), std::move(b));
    std::vector<SpeechAlignment> result(first.size());
    for (size_t s = 0; s < compact.size(); ++s) {
        const auto spoken = compact.spokenWith(s);
        result[s].spoken.assign(spoken.begin(), spoken.end());
    }
    for (const auto& [owner, other] : compact.unsubtitled) result[static_cast<size_t>(owner)].unsubtitled.push_back(other);
    return result;
}

std::vector<std::optional<int64_t>> matchTitlesToSpeechBlocks(const std::vector<SpeakerText>& titles,
                                                              const std::vector<SpeakerText>& blocks)
{
    constexpr size_t window = 40;
    std::vector<std::u16string> names;
    std::vector<std::u16string> texts;
    names.reserve(blocks.size());
    texts.reserve(blocks.size());
    for (const auto& [who, body] : blocks) {
        names.push_back(normalizedSpeakerName(who));
        texts.push_back(collapsedNfc(body));
    }

    std::vector<std::optional<int64_t>> result;
    result.reserve(titles.size());
    size_t cursor = 0;
    for (const auto& [who, body] : titles) {
        const std::u16string w = normalizedSpeakerName(who);
        if (w.empty() || cursor >= blocks.size()) {
            result.emplace_back();
            continue;
        }
        const std::u16string t = collapsedNfc(body);
        const size_t end = std::min(blocks.size(), cursor + window);
        std::optional<size_t> found;
        for (size_t k = cursor; k < end && !found; ++k) {
            if (names[k] == w && texts[k].find(t) != std::u16string::npos) found = k;
        }
        if (!found && names[cursor] == w) found = cursor;
        for (size_t k = cursor; k < end && !found; ++k) {
            if (names[k] == w) found = k;
        }
        if (found) {
            cursor = *found;
            result.emplace_back(static_cast<int64_t>(*found));
        } else {
            result.emplace_back();
        }
    }
    return result;
}

} // namespace lumetra
