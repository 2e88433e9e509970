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

std::vector<std::u16string> normalizedNames(const std::vector<std::u16string>& names)
{
    std::vector<std::u16string> out;
    out.reserve(names.size());
    for (const auto& name : names) out.push_back(normalizedSpeakerName(name));
    return out;
}

// The pairs (i, j) of a longest common subsequence, taken greedily from the start over a table
// filled from the end; on a tie the first list moves on.
template <class Count>
std::vector<std::pair<int64_t, int64_t>> commonSubsequence(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    const size_t u = a.size();
    const size_t v = b.size();
    const size_t stride = v + 1;
    // Only the last row and column need zeros; every other cell is written before it is read.
    std::unique_ptr<Count[]> table(new Count[(u + 1) * stride]);
    auto at = [&](size_t i, size_t j) -> Count& { return table[i * stride + j]; };
    for (size_t j = 0; j <= v; ++j) at(u, j) = 0;
    for (size_t i = u; i-- > 0;) {
        at(i, v) = 0;
        for (size_t j = v; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? static_cast<Count>(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
        }
    }

    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (size_t i = 0, j = 0; i < u && j < v;) {
        if (a[i] == b[j]) {
            pairs.emplace_back(i, j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

} // namespace

std::u16string normalizedSpeakerName(std::u16string_view name) { return collapsedNfc(text::upper(name)); }

std::vector<SpeechAlignment> alignSpeeches(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second)
{
    const size_t u = first.size();
    const size_t v = second.size();
    std::vector<SpeechAlignment> result(u);
    if (u == 0) return result;
    const auto a = normalizedNames(first);
    const auto b = normalizedNames(second);

    std::vector<std::pair<int64_t, int64_t>> pairs;
    {
        // Names as small integers, so the table's inner loop compares numbers, not strings.
        std::unordered_map<std::u16string, int32_t> ids;
        auto idsOf = [&ids](const std::vector<std::u16string>& names) {
            std::vector<int32_t> out;
            out.reserve(names.size());
            for (const auto& name : names) out.push_back(ids.try_emplace(name, static_cast<int32_t>(ids.size())).first->second);
            return out;
        };
        const auto ai = idsOf(a);
        const auto bi = idsOf(b);
        // A count never exceeds the shorter list: 16-bit cells halve the memory the table takes.
        if (std::min(u, v) < std::numeric_limits<uint16_t>::max())
            pairs = commonSubsequence<uint16_t>(ai, bi);
        else
            pairs = commonSubsequence<int32_t>(ai, bi);
    }
    const auto endMark = std::pair<int64_t, int64_t>(static_cast<int64_t>(u), static_cast<int64_t>(v));
    pairs.push_back(endMark);

    int64_t p = -1;
    int64_t q = -1;
    for (const auto& [i, j] : pairs) {
        const int64_t gap1 = i - p - 1; // first-list indices p+1 ... i-1
        const int64_t gap2 = j - q - 1; // second-list indices q+1 ... j-1
        if (gap1 == gap2) {
            for (int64_t k = 0; k < gap1; ++k) result[static_cast<size_t>(p + 1 + k)].spoken = {q + 1 + k};
        } else {
            int64_t cursor = q + 1;
            for (int64_t g = p + 1; g < i; ++g) {
                auto& entry = result[static_cast<size_t>(g)];
                const auto* previous = g > 0 ? &result[static_cast<size_t>(g - 1)] : nullptr;
                if (previous && a[static_cast<size_t>(g)] == a[static_cast<size_t>(g - 1)] && !previous->spoken.empty()) {
                    entry.spoken = previous->spoken;
                } else if (cursor < j) {
                    entry.spoken = {cursor++};
                }
            }
            if (cursor < j) {
                int64_t owner = gap1 > 0 ? i - 1 : (p >= 0 ? p : i);
                if (owner >= static_cast<int64_t>(u)) owner = static_cast<int64_t>(u) - 1;
                auto& unsubtitled = result[static_cast<size_t>(owner)].unsubtitled;
                for (; cursor < j; ++cursor) unsubtitled.push_back(cursor);
            }
        }
        if (std::pair(i, j) != endMark) result[static_cast<size_t>(i)].spoken = {j};
        p = i;
        q = j;
    }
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
