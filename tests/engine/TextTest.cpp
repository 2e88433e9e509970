/*
 * Exercises the Unicode helpers for trimming, counting, comparing, case mapping, UTF-8 conversion
 * and regular expressions. Many samples are texts in which bytes, UTF-16 units and visible
 * characters differ in number, so a helper working in the wrong unit gives a wrong result.
 */
#include "engine/Text.h"

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::text;

TEST(Text, TrimUsesUnicodeWhiteSpace)
{
    EXPECT_EQ(trim(u"\u00A0\t a b \u2028\u3000"), u"a b");
    EXPECT_EQ(rightTrim(u"  a \u0085"), u"  a");
    EXPECT_TRUE(isBlank(u" \u2029\r\n"));
    EXPECT_FALSE(isBlank(u" \u200B")); // zero-width space is not White_Space
}

TEST(Text, CollapseWhiteSpaceLeavesOneSpaceBetweenWords)
{
    EXPECT_EQ(collapseWhiteSpace(u"\u3000 To\t\tbe,\r\n or\u00A0\u2028not \u0085"), u"To be, or not");
    EXPECT_EQ(collapseWhiteSpace(u" \n\u2029 "), u"");
    EXPECT_EQ(collapseWhiteSpace(u"a\u200Bb \U0001F600  c"), u"a\u200Bb \U0001F600 c"); // not White_Space, kept
}

TEST(Text, GraphemesCountUserPerceivedCharacters)
{
    EXPECT_EQ(graphemeCount(u""), 0u);
    EXPECT_EQ(graphemeCount(u"e\u0301t\u00E9"), 3u);
    // Nine UTF-16 units make two characters: three emoji held together by zero-width joiners, then
    // "!".
    EXPECT_EQ(graphemeCount(u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"), 2u);
    const auto clusters = graphemes(u"a\U0001F600b");
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[1], u"\U0001F600");
}

TEST(Text, CanonicalEquivalenceComparesNfcForms)
{
    EXPECT_TRUE(canonicallyEqual(u"\u00C9LISE", u"E\u0301LISE"));
    EXPECT_FALSE(canonicallyEqual(u"\uFB01", u"fi")); // compatibility, not canonical
}

TEST(Text, CaseMappingIsFullAndLocaleFree)
{
    // The result can be longer than the input, here seven units from six, so offsets do not carry
    // over.
    EXPECT_EQ(upper(u"Strau\u00DF"), u"STRAUSS");
    EXPECT_EQ(upper(u"istanbul"), u"ISTANBUL");
    EXPECT_EQ(lower(u"\u0130"), u"i\u0307");
}

TEST(Text, Utf8RoundTripAndInvalidBytes)
{
    EXPECT_EQ(toUtf8(fromUtf8("d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80")), "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80");
    // An invalid byte becomes one replacement character and decoding goes on. The literal is split
    // so that "b" is not read as part of the hex escape.
    EXPECT_EQ(fromUtf8("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_TRUE(isValidUtf8("plain \xC3\xA9"));
    EXPECT_FALSE(isValidUtf8("bad \xC3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // an encoded surrogate
}

TEST(Text, RegexReportsUtf16GroupOffsets)
{
    static const Regex pattern(u"(\\p{Lu}+)(x)?");
    const std::u16string subject = u"\U0001F600 ABC";
    auto m = pattern.find(subject);
    ASSERT_TRUE(m);
    // The emoji takes two units and the space one, so the capitals start at 3.
    EXPECT_EQ(m->start(1), 3);
    EXPECT_EQ(m->group(subject, 1), u"ABC");
    // An optional group that took no part in the match is reported as unmatched.
    EXPECT_FALSE(m->matched(2));
    EXPECT_EQ(pattern.findAll(u"AB cd EF").size(), 2u);
    EXPECT_TRUE(pattern.fullMatch(u"ABx"));
    EXPECT_FALSE(pattern.fullMatch(u"ABx "));
}

TEST(Text, DefaultWordBoundaryIsIcus)
{
    // Later rules rely on ICU's default \b, not the UAX 29 word mode.
    static const Regex pattern(u"^(LX|SND|SOUND)\\b");
    EXPECT_TRUE(pattern.contains(u"LX 5"));
    // The end of the text counts as a boundary too.
    EXPECT_TRUE(pattern.contains(u"SND"));
    EXPECT_FALSE(pattern.contains(u"LXA"));
    EXPECT_TRUE(pattern.contains(u"SOUND."));
}
