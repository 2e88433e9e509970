/*
 * Generates a play in two plain-text layouts that part ways inside each speech: name and speech on
 * one line, or the name above its sentences. Both public functions run the same loops from the
 * same fixed seed, but the layouts make different draws within a speech, so the two plays do not
 * match word for word.
 */
#include "bench/support/ImportPlays.h"

#include "bench/support/Random.h"

#include <array>
#include <cstdint>

namespace lumetra::bench {

namespace {

constexpr std::array<const char16_t*, 40> kWords = {
    u"the", u"river", u"runs", u"high", u"and", u"we", u"have", u"waited", u"for", u"news",
    u"to", u"arrive", u"but", u"nobody", u"writes", u"what", u"it", u"means", u"my", u"dear",
    u"your", u"mother", u"said", u"of", u"courage", u"before", u"she", u"left", u"in", u"that",
    u"old", u"house", u"by", u"water", u"where", u"we", u"played", u"every", u"summer", u"quietly"};
// Index for index the same speakers as kOwnLineNames (2 is "Old Man" and "OLD MAN"). One draw,
// bounded by this table's size, indexes either, so both need the same length and order.
constexpr std::array<const char16_t*, 8> kColonNames = {u"Anna",  u"Tomasz", u"Old Man", u"Marta",
                                                        u"Jules", u"Mary-Anne", u"Doctor", u"Guard 2"};
constexpr std::array<const char16_t*, 8> kOwnLineNames = {u"ANNA",  u"TOMASZ",    u"OLD MAN", u"MARTA",
                                                          u"JULES", u"MARY-ANNE", u"DOCTOR",  u"GUARD 2"};

// Appends four to eleven words and an end mark; the space or line break after it is left to the
// caller. Without `capital` the first word stays in lower case.
void appendSentence(std::u16string& out, Random& random, bool capital = true)
{
    const int words = 4 + static_cast<int>(random.below(8));
    for (int w = 0; w < words; ++w) {
        std::u16string word = kWords[random.below(kWords.size())];
        if (w == 0 && capital) word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
        out += word;
        if (w + 1 < words) out += random.below(9) == 0 ? u", " : u" ";
    }
    // The full stop is listed twice, so about half the sentences end with it.
    static constexpr std::array<char16_t, 4> ends = {u'.', u'.', u'?', u'!'};
    out.push_back(ends[random.below(ends.size())]);
}

// One digit only, 0 to 9: 10 would give ':', the character after '9'.
std::u16string number(int n) { return std::u16string(1, static_cast<char16_t>(u'0' + n)); }

enum class Style { colon, ownLine };

std::u16string generated(Style style, int copies)
{
    // Set outside the loop, so the title appears once however many copies follow, and is the whole
    // text for zero copies.
    std::u16string out = u"THE HOUSE BY THE RIVER\nA play in five acts\n\n";
    Random random{7};
    for (int copy = 0; copy < copies; ++copy) {
        for (int act = 1; act <= 5; ++act) {
            out += u"ACT " + number(act) + u"\n";
            for (int scene = 1; scene <= 5; ++scene) {
                out += u"SCENE " + number(scene) + u"\n";
                out += u"A room by the river. Evening.\n";
                for (int speech = 0; speech < 60; ++speech) {
                    const uint32_t who = random.below(kColonNames.size());
                    const int sentences = 1 + static_cast<int>(random.below(3));
                    if (style == Style::colon) {
                        out += kColonNames[who];
                        out += random.below(15) == 0 ? u" (aside): " : u": ";
                        for (int s = 0; s < sentences; ++s) {
                            if (s > 0) out += random.below(6) == 0 ? u" (sighs) " : u" ";
                            appendSentence(out, random);
                        }
                        out += u"\n";
                        // About one speech in ten runs on to a second line that has no name and
                        // starts in lower case.
                        if (random.below(10) == 0) {
                            appendSentence(out, random, false);
                            out += u"\n";
                        }
                    } else {
                        out += kOwnLineNames[who];
                        out += u"\n";
                        for (int s = 0; s < sentences; ++s) {
                            appendSentence(out, random);
                            out += u"\n";
                            // Drawn after each sentence, so a (beat) can stand between two
                            // sentences of a speech or after its last.
                            if (random.below(12) == 0) out += u"(beat)\n";
                        }
                    }
                    if (random.below(12) == 0) out += u"[They look at each other.]\n";
                    // The cue number is drawn only when there is a cue, and stays within the one
                    // digit number() can write.
                    if (random.below(20) == 0) out += u"LX " + number(static_cast<int>(random.below(10))) + u" GO\n";
                }
            }
        }
    }
    return out;
}

} // namespace

std::u16string generatedColonPlay(int copies) { return generated(Style::colon, copies); }
std::u16string generatedOwnLinePlay(int copies) { return generated(Style::ownLine, copies); }

} // namespace lumetra::bench
