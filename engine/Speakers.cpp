/*
 * Counts candidate speaker names paragraph by paragraph, then decides which to accept and which
 * cue convention the document uses. SpeakerCounting::add tallies a paragraph under both
 * conventions; result() accepts names, maps misspellings, totals each side and picks the
 * convention with more cues. The accepted sets must be filled first, because the corrections and
 * totals read only names found in them. Both analyzeSpeakers overloads are loops over this same
 * pair of steps.
 */
#include "engine/Speakers.h"

#include "engine/Cues.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>

#include <utility>

namespace lumetra {

namespace {

// The word boundary makes "ACT II" a heading while "ACTOR" can still count as a name.
const text::Regex& headingWordPattern()
{
    static const text::Regex pattern(u"^(ACT|ATTO|SCENE|SCENA|END|FINE)\\b", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

const text::Regex& groupNamePattern()
{
    static const text::Regex pattern(
        u"^(EVERYONE|ALL|CROWD|TUTTI|TUTTE|CORO|VOICES?|VOCI|ANNOUNCER|SPEAKER|BOTH|TOGETHER|ENTRAMBI|INSIEME)$",
        UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// One word of at least two letters with an optional number, such as "ROMEO" or "GUARD 2", but not
// "LADY ANNE".
const text::Regex& singleNamePattern()
{
    static const text::Regex pattern(u"^\\p{L}{2,}( [0-9]+)?$");
    return pattern;
}

bool isNumeric(std::u16string_view character)
{
    return u_getIntPropertyValue(static_cast<UChar32>(text::firstCodePoint(character)), UCHAR_NUMERIC_TYPE) !=
           U_NT_NONE;
}

// The counts of the accepted names only, in their original order.
NameCounts restricted(const NameCounts& counts, const NameSet& accepted)
{
    NameCounts result;
    for (const auto& [name, count] : counts)
        if (accepted.contains(name)) result.insert(name, count);
    return result;
}

int total(const NameCounts& counts, const NameSet& accepted)
{
    int sum = 0;
    for (const auto& [name, count] : counts)
        if (accepted.contains(name)) sum += count;
    return sum;
}

} // namespace

SpeakerAnalysis analyzeSpeakers(const std::vector<std::u16string>& texts)
{
    SpeakerCounting counting;
    for (const auto& t : texts) counting.add(t);
    return std::move(counting).result();
}

SpeakerAnalysis analyzeSpeakers(const std::vector<std::u16string_view>& texts)
{
    SpeakerCounting counting;
    for (const std::u16string_view t : texts) counting.add(t);
    return std::move(counting).result();
}

namespace {

// A play's cast is a few hundred names. A text of many different capital lines is no play: past
// this many names a new one is not counted, so that its lines are not held again as a table of
// names (some 100 bytes for each, against a few for the line).
constexpr size_t maxCountedNames = 10000;

template <typename Names>
bool countable(const Names& names, std::u16string_view name)
{
    // A full table still counts the names it already holds, so only newcomers are turned away.
    return names.size() < maxCountedNames || names.contains(name);
}

} // namespace

void SpeakerCounting::add(std::u16string_view t)
{
    if (t.empty()) return;
    if (cues::ownLineCuePattern().contains(t) && !cues::isTechnicalLine(t, cues::Technical::cueStart) &&
        !headingWordPattern().contains(t) && countable(a_.ownLineCounts, t))
        ++a_.ownLineCounts[t];
    if (const auto m = cues::colonCuePattern().find(t)) {
        const std::u16string name = text::trim(m->group(t, 1));
        if (!cues::isTechnicalName(name) && countable(a_.colonCounts, name)) ++a_.colonCounts[name];
        // Technical names land here too, but result() looks up only names from colonCounts, so
        // they accept nothing.
        if (m->group(t, 2).empty() && countable(a_.bareColonNames, name)) a_.bareColonNames.insert(name);
    }
}

SpeakerAnalysis SpeakerCounting::result() &&
{
    SpeakerAnalysis a = std::move(a_);
    for (const auto& [name, count] : a.ownLineCounts)
        if (count >= 2 || groupNamePattern().contains(name)) a.ownLineNames.insert(name);
    // A colon name seen once needs more evidence: it must be a group word, or a single name also
    // written without a parenthetical.
    for (const auto& [name, count] : a.colonCounts) {
        if (count >= 2 || groupNamePattern().contains(name) ||
            (a.bareColonNames.contains(name) && singleNamePattern().contains(name)))
            a.colonNames.insert(name);
    }

    a.ownLineCorrections = speakerTypoMap(restricted(a.ownLineCounts, a.ownLineNames));
    a.colonCorrections = speakerTypoMap(restricted(a.colonCounts, a.colonNames));
    a.ownLineTotal = total(a.ownLineCounts, a.ownLineNames);
    a.colonTotal = total(a.colonCounts, a.colonNames);
    // A tie, including no cues at all, goes to ownLine.
    a.convention = a.colonTotal > a.ownLineTotal ? CueConvention::colon : CueConvention::ownLine;

    const NameSet& chosen = a.convention == CueConvention::colon ? a.colonNames : a.ownLineNames;
    for (const auto& name : chosen.names()) {
        // The length test is on the whole name, so "MR SMITH" still gives "MR".
        if (text::graphemeCount(name) < 3) continue;
        for (auto piece : text::split(name, u' ')) {
            if (piece.empty()) continue;
            a.firstWords.insert(text::upper(piece));
            break;
        }
    }
    return a;
}

// For each name the most frequent candidate wins, and the first seen wins a tie. With "GIULIETA"
// counted 2 times, "GIULIETTA" must reach 20 to become its correction; 19 is too few. Names of up
// to three characters are left out on both sides.
NameCorrections speakerTypoMap(const NameCounts& counts)
{
    NameCorrections result;
    for (const auto& [nameA, countA] : counts) {
        if (text::graphemeCount(nameA) <= 3) continue;
        const std::u16string upperA = text::upper(nameA);
        const NameCounts::Entry* best = nullptr;
        for (const auto& candidate : counts) {
            const auto& [nameB, countB] = candidate;
            // Widened: ten times a large count must not overflow.
            if (static_cast<long long>(countB) < 10LL * countA) continue;
            if (best && countB <= best->second) continue;
            if (text::graphemeCount(nameB) <= 3) continue;
            if (isOneEditApart(upperA, text::upper(nameB))) best = &candidate;
        }
        if (best) result.insert(nameA, best->first);
    }
    return result;
}

bool isOneEditApart(std::u16string_view a, std::u16string_view b)
{
    const auto ca = text::graphemes(a);
    const auto cb = text::graphemes(b);
    if (ca.size() == cb.size()) {
        size_t differing = 0;
        size_t at = 0;
        for (size_t i = 0; i < ca.size(); ++i) {
            if (ca[i] != cb[i]) {
                ++differing;
                at = i;
            }
        }
        // `at` is the only difference when the count is 1. Refusing numeric characters keeps
        // "GUARD 1" and "GUARD 2" apart, and testing the count first keeps two empty inputs from
        // being indexed.
        return differing == 1 && !isNumeric(ca[at]) && !isNumeric(cb[at]);
    }
    const bool aLonger = ca.size() > cb.size();
    const auto& longer = aLonger ? ca : cb;
    const auto& shorter = aLonger ? cb : ca;
    if (longer.size() != shorter.size() + 1) return false;
    // j stops at the extra character, at the latest on the last of `longer`, so longer[j] exists.
    // For "GIULIETTA" and "GIULIETA" it stops at 7, the second T, and the remaining "A" matches.
    size_t j = 0;
    while (j < shorter.size() && longer[j] == shorter[j]) ++j;
    if (isNumeric(longer[j])) return false;
    for (size_t i = j; i < shorter.size(); ++i)
        if (longer[i + 1] != shorter[i]) return false;
    return true;
}

} // namespace lumetra
