#include "engine/Cues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumetra {
namespace {

using cues::Technical;

// Which variants take a line as technical: cueStart, review, page, imported.
struct TechnicalCase {
    const char16_t* line;
    bool cueStart, review, page, imported;
};

TEST(Cues, TechnicalLineVariants)
{
    const TechnicalCase cases[] = {
        {u"LX 5", true, true, true, true},
        {u"LX", true, true, true, true},
        {u"SOUND Q4", true, true, true, true},
        {u"SOUNDMAN", true, true, false, false}, // a prefix, not a word
        {u"LXQ", true, true, false, false},
        {u"SND 3", false, true, true, false},
        {u">Q5", true, true, false, true},       // ">" right before a word
        {u"> centred <", true, true, false, false},
        {u"CUE 5", false, false, false, true},
        {u"FX: bang", false, false, false, true},
        {u"MUSIC", false, false, false, true},
        {u"MUSICAL", false, false, false, false},
        {u"lx 5", false, false, false, false},   // case matters
        {u" LX 5", false, false, false, false},  // only at the start
        {u"!LX 5", false, false, false, false},  // the page strips the mark itself
        {u"HAMLET", false, false, false, false},
        {u"", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.line));
        EXPECT_EQ(cues::isTechnicalLine(c.line, Technical::cueStart), c.cueStart);
        EXPECT_EQ(cues::isTechnicalLine(c.line, Technical::review), c.review);
        EXPECT_EQ(cues::isTechnicalLine(c.line, Technical::page), c.page);
        EXPECT_EQ(cues::isTechnicalLine(c.line, Technical::imported), c.imported);
    }
}

TEST(Cues, TechnicalNamesInAnyCase)
{
    for (const char16_t* name : {u"LX", u"lx", u"Sound", u"NOTE", u"note"}) EXPECT_TRUE(cues::isTechnicalName(name));
    for (const char16_t* name : {u"LX 5", u"NOTES", u"SND", u"Hamlet", u""}) EXPECT_FALSE(cues::isTechnicalName(name));
}

TEST(Cues, ScriptCueNames)
{
    const std::pair<const char16_t*, std::optional<std::u16string>> cases[] = {
        {u"HAMLET", u"HAMLET"},
        {u"HAMLET (CONT'D)", u"HAMLET"},
        {u"HAMLET  (V.O.)", u"HAMLET"},
        {u"HAMLET (aside)", std::nullopt}, // only the three marks
        {u"GUARD 2  ", u"GUARD 2"},        // the name's trailing spaces are trimmed
        {u"MR. O'NEILL & SON", u"MR. O'NEILL & SON"},
        {u"\u00C9LISE", u"\u00C9LISE"},
        {u"Hamlet", std::nullopt},
        {u"2ND GUARD", std::nullopt},
        {u"SOUNDMAN", std::nullopt}, // technical at the start
        {u"LXANNA", std::nullopt},
        {u"SND", u"SND"},            // only the review takes SND as technical
        {u"HAMLET\t", std::nullopt}, // callers right-trim first
        {u"", std::nullopt},
        {u"\u00DEOR-\u00C5SA 2. & D'ARC\u2019S", u"\u00DEOR-\u00C5SA 2. & D'ARC\u2019S"},
        {u"HAMLET \u00D7 2", std::nullopt}, // the multiplication sign sits among the capitals
        {u"HAMLEt", std::nullopt},
        {u"ANNA\u00A0", std::nullopt},
        {u"\u00D8", u"\u00D8"},
        {u"-ANNA", std::nullopt},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(utf8(line));
        EXPECT_EQ(cues::scriptCueName(line), name);
    }
}

TEST(Cues, OwnLineAndColonCues)
{
    // Own line: the script's grammar with a name of at most 29 characters.
    EXPECT_TRUE(cues::ownLineCuePattern().contains(u"ABCDEFGHIJKLMNOPQRSTUVWXYZABC"));
    EXPECT_FALSE(cues::ownLineCuePattern().contains(u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"));
    EXPECT_TRUE(cues::ownLineCuePattern().contains(u"HAMLET (O.S.)"));

    const std::u16string line = u"[Horatio (aside):Here.";
    const auto m = cues::colonCuePattern().find(line);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(line, 1), u"Horatio");
    EXPECT_EQ(m->group(line, 2), u"(aside)");
    EXPECT_EQ(m->group(line, 3), u"Here.");
    for (const char16_t* text : {u"horatio: Here.", u"Horatio:", u"Horatio:3 o'clock", u"HORATIO"})
        EXPECT_FALSE(cues::colonCuePattern().contains(text)) << utf8(text);
}

} // namespace
} // namespace lumetra
