/*
 * Checks how a list of paragraphs is searched for speaker names in two styles, a name on its own
 * line and a name before a colon. The analysis counts candidates, accepts some of them, proposes
 * corrections for rare misspellings and chooses the style that carries more speeches. The
 * correction map and the one-edit test are also called directly with small inputs. Literals are
 * written in UTF-8 and converted by the helpers, so failures print readable names.
 */
#include "engine/Speakers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace {

std::vector<std::u16string> texts(std::initializer_list<const char*> items)
{
    std::vector<std::u16string> result;
    for (const char* item : items) result.push_back(utf16(item));
    return result;
}

std::vector<std::u16string> repeated(const char* text, int times)
{
    return std::vector<std::u16string>(static_cast<size_t>(times), utf16(text));
}

// Keeps the order of the set, so the comparisons below check order as well as content.
std::vector<std::string> names(const NameSet& set)
{
    std::vector<std::string> result;
    for (const auto& name : set.names()) result.push_back(utf8(name));
    return result;
}

// An absent name gives a null pointer from find and counts as 0 here.
int count(const NameCounts& counts, const char* name)
{
    const int* found = counts.find(utf16(name));
    return found ? *found : 0;
}

TEST(SpeakerAnalysis, EmptyInputChoosesOwnLineWithNothingCounted)
{
    const SpeakerAnalysis a = analyzeSpeakers(std::vector<std::u16string>{});
    // Holds the defaults of the result type to the outcome for no input, so changing a default
    // breaks this line.
    EXPECT_EQ(a, SpeakerAnalysis{});
    EXPECT_EQ(a.convention, CueConvention::ownLine);
}

TEST(SpeakerAnalysis, AcceptsRepeatedAndGroupOwnLineNames)
{
    // HAMLET is accepted for appearing twice and ALL as a group name, despite its single line.
    // HORATIO is counted once but not accepted, so the total is 2 + 1 = 3.
    const SpeakerAnalysis a = analyzeSpeakers(texts({"HAMLET", "To be.", "HAMLET", "HORATIO", "ALL", ""}));
    EXPECT_EQ(names(a.ownLineNames), (std::vector<std::string>{"HAMLET", "ALL"}));
    EXPECT_EQ(count(a.ownLineCounts, "HORATIO"), 1);
    EXPECT_EQ(a.ownLineTotal, 3);
    EXPECT_EQ(a.convention, CueConvention::ownLine);
}

TEST(SpeakerAnalysis, OwnLineCandidatesSkipHeadingsAndTechnicalLines)
{
    // Near misses sit side by side: "ACT 3" is dropped and ACTOR kept, but SOUNDMAN goes the way
    // of "SOUND 4". The extension is not taken off at this stage, so "HAMLET (CONT'D)" and
    // "HAMLET" are two candidates.
    const SpeakerAnalysis a = analyzeSpeakers(texts({"HAMLET (CONT'D)", "HAMLET", "END OF ACT ONE", "FINE", "SCENE TWO",
                                                    "ACT 3", "LX 12", "SOUND 4", "SOUNDMAN", "CUE 5", "ACTOR",
                                                    "THIS NAME IS FAR TOO LONG TO BE A CUE"}));
    std::vector<std::string> candidates;
    for (const auto& [name, n] : a.ownLineCounts) candidates.push_back(utf8(name));
    EXPECT_EQ(candidates, (std::vector<std::string>{"HAMLET (CONT'D)", "HAMLET", "CUE 5", "ACTOR"}));
}

TEST(SpeakerAnalysis, ColonNamesAreCaseSensitiveAndAcceptedByRule)
{
    // Three results have to be kept apart: counted, accepted and bare. "Old Man" is counted but
    // not accepted; Horatio is counted without his "(aside)" yet is neither accepted nor bare;
    // Note is bare without being counted.
    const SpeakerAnalysis a = analyzeSpeakers(texts({"Hamlet: To be.", "HAMLET: Words.", "Guard 2: Halt!", "Old Man: Here.",
                                                    "Horatio (aside): Here.", "Tutti: Bravo!", "Note: the house is dark.",
                                                    "LX: 4", "Sound: go", "sound: go", "[HAMLET]: Speak.",
                                                    "[Laertes: Speak.", "Stra\xC3\x9F" "e:\xE2\x80\x9CQuoted\xE2\x80\x9D"}));
    std::vector<std::string> counted;
    for (const auto& [name, n] : a.colonCounts) counted.push_back(utf8(name));
    EXPECT_EQ(counted, (std::vector<std::string>{"Hamlet", "HAMLET", "Guard 2", "Old Man", "Horatio", "Tutti", "Laertes",
                                                 "Stra\xC3\x9F" "e"}));
    EXPECT_EQ(names(a.colonNames), (std::vector<std::string>{"Hamlet", "HAMLET", "Guard 2", "Tutti", "Laertes",
                                                             "Stra\xC3\x9F" "e"}));
    EXPECT_FALSE(a.bareColonNames.contains(u"Horatio"));
    EXPECT_TRUE(a.bareColonNames.contains(u"Note")); // bare even though not counted
    EXPECT_TRUE(a.colonCorrections.empty());          // equal when upper-cased: no edit
    // Sums the accepted names alone, six with one speech each. "[HAMLET]: Speak." adds nothing to
    // HAMLET, whereas the unclosed "[Laertes:" does count.
    EXPECT_EQ(a.colonTotal, 6);
    EXPECT_EQ(a.convention, CueConvention::colon);
}

TEST(SpeakerAnalysis, ConventionWeighsSpeechesAndTiesGoToOwnLine)
{
    // Builds a play with the given number of speeches in each style. At 12 to 12 the own-line
    // style wins, and one more colon speech tips the choice.
    auto play = [](int ownLine, int colon) {
        std::vector<std::u16string> t = repeated("HAMLET", ownLine);
        const auto c = repeated("Hamlet: To be.", colon);
        t.insert(t.end(), c.begin(), c.end());
        return analyzeSpeakers(t).convention;
    };
    EXPECT_EQ(play(12, 12), CueConvention::ownLine);
    EXPECT_EQ(play(12, 13), CueConvention::colon);
}

TEST(SpeakerAnalysis, NamesCompareUnderCanonicalEquivalence)
{
    // The angstrom sign is canonically equivalent to A with ring above: one name, first spelling kept.
    const SpeakerAnalysis a = analyzeSpeakers(texts({"B\xC3\x85RD: Hei.", "B\xE2\x84\xABRD: Ja."}));
    ASSERT_EQ(a.colonCounts.size(), 1u);
    EXPECT_EQ(a.colonCounts.begin()->first, u"B\u00C5RD");
    EXPECT_EQ(a.colonTotal, 2);
    // The lookup uses the angstrom spelling although the stored name has the other one, so
    // searching follows the same equivalence as counting.
    EXPECT_TRUE(a.colonNames.contains(u"B\u212BRD"));
}

TEST(SpeakerAnalysis, CorrectsRareMisspellingsOfFrequentNames)
{
    std::vector<std::u16string> t = repeated("HAMLET", 25);
    for (const auto& s : repeated("HAMLT", 2)) t.push_back(s);
    SpeakerAnalysis a = analyzeSpeakers(t);
    // Guards the dereference on the next line: find returns null for a name without a correction.
    ASSERT_NE(a.ownLineCorrections.find(u"HAMLT"), nullptr);
    EXPECT_EQ(*a.ownLineCorrections.find(u"HAMLT"), u"HAMLET");

    // The misspellings were appended last, so erasing from the front removes HAMLET lines only.
    t.erase(t.begin(), t.begin() + 6); // HAMLET 19 times: 19 < 2 x 10
    a = analyzeSpeakers(t);
    EXPECT_TRUE(a.ownLineCorrections.empty());
}

TEST(SpeakerTypoMap, MapsToTheMostFrequentNameOneEditAway)
{
    // A correction needs a name at least ten times as frequent. OPHILIA with 3 meets OPHELIA's 30
    // exactly, so the limit itself counts. TOM is one edit from TIM and far rarer, yet gets no
    // entry.
    NameCounts counts;
    counts.insert(u"OPHELA", 2);
    counts.insert(u"OPHELIA", 30);
    counts.insert(u"OPHILIA", 3);
    counts.insert(u"TOM", 1);
    counts.insert(u"TIM", 40);
    const NameCorrections map = speakerTypoMap(counts);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.find(u"OPHELA"), u"OPHELIA");
    EXPECT_EQ(*map.find(u"OPHILIA"), u"OPHELIA");
    EXPECT_EQ(map.find(u"TOM"), nullptr);
}

TEST(SpeakerTypoMap, EqualCountsKeepTheFirstCandidateAndCaseIsIgnored)
{
    // Ignoring case, Marta is one edit from both MARIA and MARTHA, and both have just the ten
    // speeches required. The one inserted first wins.
    NameCounts counts;
    counts.insert(u"Marta", 1);
    counts.insert(u"MARIA", 10);
    counts.insert(u"MARTHA", 10);
    const NameCorrections map = speakerTypoMap(counts);
    EXPECT_EQ(*map.find(u"Marta"), u"MARIA"); // corrected to the name as written
}

TEST(IsOneEditApart, Cases)
{
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    // A digit or other numeric character that is added or changed makes a different role, not a
    // typo. Two swapped letters count as more than one edit, and equal names are not one edit
    // apart.
    const Case cases[] = {
        {"HAMLT", "HAMLET", true},       {"OPHELA", "OPHELIA", true},       {"POLONIUS", "POLONIOS", true},
        {"HAMLETX", "HAMLET", true},     {"XHAMLET", "HAMLET", true},       {"SOLDIER 1", "SOLDIER 2", false},
        {"GUARD", "GUARD2", false},      {"GUARD2", "GUARD", false},        {"HAMLTE", "HAMLET", false},
        {"HAMLET", "HAMLET", false},     {"HAM", "HAMLET", false},          {"", "A", true},
        {"GUARD\xE2\x85\xA0", "GUARD", false}, // Roman numeral one is numeric
        {"JOSE\xCC\x81", "JOSA\xCC\x81", true}, // a whole character with its accent differs
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isOneEditApart(utf16(c.a), utf16(c.b)), c.expected) << c.a << " / " << c.b;
        // The order of the arguments must not matter, so each row runs both ways.
        EXPECT_EQ(isOneEditApart(utf16(c.b), utf16(c.a)), c.expected) << c.b << " / " << c.a;
    }
}

TEST(SpeakerAnalysis, FirstWordsOfTheChosenConvention)
{
    // Each own-line name appears twice and is accepted, but AL gives no first word. Banquo is
    // missing because his line uses the style that was not chosen.
    SpeakerAnalysis a = analyzeSpeakers(texts({"LADY MACBETH", "LADY MACBETH", "MACBETH", "MACBETH", "AL", "AL",
                                              "Banquo: Hail."}));
    EXPECT_EQ(names(a.firstWords), (std::vector<std::string>{"LADY", "MACBETH"}));

    // The first word is upper-cased and keeps its full stop.
    a = analyzeSpeakers(texts({"Mrs. Hale: Here.", "Mrs. Hale: There."}));
    EXPECT_EQ(names(a.firstWords), (std::vector<std::string>{"MRS."}));
}

} // namespace
} // namespace lumetra
