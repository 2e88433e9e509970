/*
 * Builds benchmark text from fixed word lists and a seeded generator: a play in script markup, and
 * lines filled from a caller's own words. The play comes from nested loops over acts, scenes and
 * speeches that append to one string, with sentences drawn word by word. Adding, dropping or
 * reordering a draw changes the text after it.
 */
#include "bench/support/GeneratedPlay.h"

#include "bench/support/Random.h"

#include <array>
#include <cstdint>

namespace lumetra::bench {

namespace {

constexpr std::array<const char16_t*, 48> kWords = {
    u"the", u"night", u"is", u"long", u"and", u"we", u"have", u"waited", u"for", u"morning",
    u"to", u"come", u"but", u"nobody", u"knows", u"what", u"it", u"brings", u"my", u"lord",
    u"your", u"father", u"spoke", u"of", u"honour", u"before", u"he", u"died", u"in", u"that",
    u"cold", u"house", u"by", u"river", u"where", u"children", u"played", u"summer", u"letters",
    u"never", u"arrived", u"because", u"someone", u"burned", u"them", u"all", u"quietly", u"again"};
constexpr std::array<const char16_t*, 8> kNames = {u"HAMLET",   u"OPHELIA", u"HORATIO", u"GERTRUDE",
                                                   u"CLAUDIUS", u"LAERTES", u"POLONIUS", u"MARY-ANNE"};

void appendSentence(std::u16string& out, Random& random, int words)
{
    for (int w = 0; w < words; ++w) {
        std::u16string word = kWords[random.below(kWords.size())];
        // Holds only for a to z, so the entries of kWords have to start with a lower-case letter:
        // 't' gives 116 - 97 + 65 = 84, 'T'.
        if (w == 0) word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
        out += word;
        if (w + 1 < words) out += (random.below(9) == 0) ? u", " : u" ";
    }
    static constexpr std::array<char16_t, 4> ends = {u'.', u'.', u'?', u'!'};
    out.push_back(ends[random.below(ends.size())]);
}

} // namespace

std::u16string generatedPlay(int copies)
{
    std::u16string out;
    // Seeded once, outside the loop over copies, so a second copy has the same acts and scenes but
    // goes on with new draws.
    Random random{42};
    for (int copy = 0; copy < copies; ++copy) {
        for (int act = 1; act <= 5; ++act) {
            out += u"# Act " + std::u16string(1, static_cast<char16_t>(u'0' + act)) + u"\n\n";
            for (int scene = 1; scene <= 5; ++scene) {
                out += u".Scene " + std::u16string(1, static_cast<char16_t>(u'0' + scene)) + u"\n\n";
                out += u"!The stage is dark. A bell rings twice.\n\n";
                for (int speech = 0; speech < 60; ++speech) {
                    out += kNames[random.below(kNames.size())];
                    out += u"\n";
                    const int sentences = 1 + static_cast<int>(random.below(3));
                    for (int s = 0; s < sentences; ++s) {
                        if (s > 0) out += random.below(6) == 0 ? u" (sighs) " : u" ";
                        appendSentence(out, random, 3 + static_cast<int>(random.below(7)));
                    }
                    out += u"\n";
                    if (random.below(10) == 0) out += u"(beat)\nAnd then silence.\n";
                    out += u"\n";
                    if (random.below(12) == 0) out += u"They look at each other.\n\n";
                }
            }
        }
    }
    return out;
}

// The list needs at least one non-empty word. Words are added whole, so a line can pass `length`:
// with "ab", "cde" and a length of 5 it grows from 2 to 6 units and stops. `next` keeps counting
// up and only the index wraps, so the following call goes on from there.
std::u16string lineOfWords(const std::vector<std::u16string>& words, size_t& next, size_t length)
{
    std::u16string out;
    while (out.size() < length) {
        if (!out.empty()) out += u' ';
        out += words[next++ % words.size()];
    }
    return out;
}

} // namespace lumetra::bench
