#include "app/document/PackedLines.h"
#include "app/document/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;

TEST(PackedLines, ReadsBackTheLinesItWasMadeOf)
{
    const std::vector<Lines> cases = {
        {},
        {u""},
        {u"To be, or not to be"},
        {u"", u"middle", u""},
        {u"One", u"two", u"three", u"four", u"five"},
        {u"\U0001F3AD masks", u"lone \xD800 half", std::u16string(3000, u'x')},
    };
    for (const Lines& lines : cases) {
        const PackedLines packed(lines);
        SCOPED_TRACE(testing::PrintToString(lines.size()));
        EXPECT_EQ(packed.size(), lines.size());
        EXPECT_EQ(packed.empty(), lines.empty());
        EXPECT_EQ(packed.toVector(), lines);
        EXPECT_TRUE(packed == lines);
        size_t units = 0;
        std::u16string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(packed[i], lines[i]);
            EXPECT_EQ(packed.at(i), lines[i]);
            units += lines[i].size();
            joined += (i ? u"|" : u"") + lines[i];
        }
        EXPECT_EQ(packed.textSize(), units);
        EXPECT_EQ(packed.joined(u"|"), joined);
        EXPECT_EQ(Lines(packed.begin(), packed.end()), lines);
        EXPECT_THROW((void)packed.at(lines.size()), std::out_of_range);
        if (!lines.empty()) {
            EXPECT_EQ(packed.front(), lines.front());
            EXPECT_EQ(packed.back(), lines.back());
        }
    }
}

// A block whose every code unit fits in a byte holds bytes; any other holds UTF-16. Either way each
// line reads back as the UTF-16 it was made of, through every reader.
TEST(PackedLines, LinesOfEveryScriptReadBackAsTheirUTF16)
{
    struct Case {
        Lines lines;
        bool latin1;
    };
    const std::vector<Case> cases = {
        {{u"Plain ASCII", u"two"}, true},
        {{u"Caf\u00e9 na\u00efve \u00ff", u"\x01\x7f\u0080\u00a0"}, true},
        {{u"", u"\u00e9", u""}, true},
        {{u"\u00ff\u0100"}, false},                                            // the first unit past a byte
        {{u"Latin line", u"\u041f\u0440\u0438\u0432\u0435\u0442"}, false},   // one Cyrillic line makes the block UTF-16
        {{u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", u"\u0645\u0631\u062D\u0628\u0627"}, false}, // right to left
        {{u"\U0001F3AD masks \U00020BB7", u"lone \xD800 half", u""}, false}, // surrogate pairs, a lone half
        {{u"\u4F60\u597D"}, false},
        {{std::u16string(70000, u'x'), std::u16string(3, u'\u00e9')}, true},
    };
    std::u16string scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines.front().size()) + " units first, latin1 " + testing::PrintToString(c.latin1));
        const PackedLines packed(c.lines);
        EXPECT_EQ(packed.isLatin1(), c.latin1);
        EXPECT_EQ(packed.toVector(), c.lines);
        EXPECT_TRUE(packed == c.lines);
        EXPECT_EQ(packed, PackedLines(std::vector<std::u16string_view>(c.lines.begin(), c.lines.end())));
        std::u16string joined;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const std::u16string& line = c.lines[i];
            const PackedLine read = packed[i];
            EXPECT_EQ(read.isLatin1(), c.latin1);
            EXPECT_EQ(read.size(), line.size());
            EXPECT_EQ(read.empty(), line.empty());
            EXPECT_EQ(read.str(), line);
            EXPECT_EQ(std::u16string(read), line);
            EXPECT_EQ(read.view(scratch), line);
            EXPECT_TRUE(read == line);
            EXPECT_TRUE(line == read);
            EXPECT_FALSE(read == line + u"x");
            if (!line.empty()) {
                const std::u16string rotated = line.substr(1) + line[0];
                if (rotated != line) {
                    EXPECT_FALSE(read == rotated);
                }
                EXPECT_EQ(read[line.size() - 1], line.back());
            }
            // A line of the same text in a block of the other form is the same line.
            const PackedLines other({line, c.latin1 ? u"\u0100" : u"x"});
            EXPECT_TRUE(other[0] == read);
            std::u16string appended = u">";
            read.appendTo(appended);
            EXPECT_EQ(appended, u">" + line);
            joined += (i ? u"\n" : u"") + line;
        }
        EXPECT_EQ(packed.joined(u"\n"), joined);
    }
    // The same text cut the same way is the same block, whatever built it.
    EXPECT_EQ(PackedLines({u"\u00e9", u"b"}), PackedLines(Lines{u"\u00e9", u"b"}));
    EXPECT_NE(PackedLines({u"\u00e9"}), PackedLines({u"\u00c3\u00a9"}));
    EXPECT_NE(PackedLines({u"\u0100"}), PackedLines({u"\u0001"}));
    EXPECT_NE(PackedLines({u"ab"}), PackedLines({u"a\u0100"}));
}

// Every reader that measures or hashes a title sees the UTF-16 text, whichever form holds it.
TEST(PackedLines, MeasuredAndHashedAsTheTextItHolds)
{
    // A width that tells code units apart: a misread unit changes it.
    const MeasureContext measure(20, 100, 2, MeasureContext::noTitleCap, [](std::u16string_view text) {
        double width = 0;
        for (const char16_t unit : text) width += double(unit % 97) / 10.0;
        return width;
    });
    for (const Lines& lines : {Lines{u"Caf\u00e9 au lait", u"\u00ff"}, Lines{u"\u05E9\u05DC\u05D5\u05DD", u"\U0001F3AD x"}, Lines{u""}}) {
        EXPECT_EQ(Fit(PackedLines(lines), measure), Fit(lines, measure));
        TitleItem a, b;
        a.lines = PackedLines(lines);
        b.lines = PackedLines(std::vector<std::u16string_view>(lines.begin(), lines.end()));
        a.setLines(PackedLines(lines), u"fr");
        b.setLines(PackedLines(lines), u"fr");
        EXPECT_EQ(std::hash<TitleItem>()(a), std::hash<TitleItem>()(b));
    }
}

TEST(PackedLines, EqualOnlyWithTheSameLinesCutTheSameWay)
{
    EXPECT_EQ(PackedLines({u"ab", u"c"}), PackedLines({u"ab", u"c"}));
    EXPECT_NE(PackedLines({u"ab", u"c"}), PackedLines({u"a", u"bc"}));
    EXPECT_NE(PackedLines({u"ab"}), PackedLines({u"ab", u""}));
    EXPECT_NE(PackedLines(), PackedLines({u""}));
    EXPECT_EQ(PackedLines(), PackedLines(Lines{}));
    EXPECT_FALSE(PackedLines({u"ab", u"c"}) == (Lines{u"a", u"bc"}));
    EXPECT_TRUE((Lines{u"ab", u"c"}) == PackedLines({u"ab", u"c"}));
}

// The project's versions are read on other threads (the recovery copy, the imports) while the
// window copies and drops them: the shared block goes only with its last holder.
TEST(PackedLines, CopiesMadeAndDroppedOnManyThreadsKeepTheLines)
{
    auto lines = std::make_unique<PackedLines>(PackedLines{u"Shared", u"by all"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&lines] {
            for (int i = 0; i < 20000; ++i) {
                PackedLines copy = *lines;
                PackedLines again;
                again = copy;
                ASSERT_EQ(again[1], u"by all");
            }
        });
    for (auto& thread : threads) thread.join();
    const PackedLines last = *lines;
    lines.reset();
    EXPECT_EQ(last, (Lines{u"Shared", u"by all"}));
}

TEST(PackedLines, CopiesAreIndependent)
{
    PackedLines original{u"First", u"second"};
    PackedLines copy = original;
    PackedLines assigned;
    assigned = original;
    original = {u"Changed"};
    EXPECT_EQ(copy, (Lines{u"First", u"second"}));
    EXPECT_EQ(assigned, (Lines{u"First", u"second"}));

    const PackedLines& self = copy;
    copy = self;
    EXPECT_EQ(copy, (Lines{u"First", u"second"}));

    // A copy holds the same block, which no write changes.
    EXPECT_EQ(copy[0].latin1().data(), assigned[0].latin1().data());

    PackedLines moved = std::move(copy);
    EXPECT_EQ(moved, (Lines{u"First", u"second"}));
    moved = PackedLines();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(original, (Lines{u"Changed"}));
}

TEST(Translations, KeepCodesInOrderWhateverOrderTheyCameIn)
{
    TitleItem t;
    for (const char16_t* code : {u"pt-BR", u"it", u"de", u"pt", u"en-GB", u"en"})
        t.setLines({std::u16string(u"in ") + code}, std::u16string(code));
    ASSERT_TRUE(t.translations);
    std::vector<std::u16string> codes;
    for (const auto& [code, lines] : *t.translations) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::u16string>{u"de", u"en", u"en-GB", u"it", u"pt", u"pt-BR"}));
    EXPECT_EQ(t.linesIn(u"pt"), Lines{u"in pt"});
    EXPECT_EQ(t.linesIn(u"p"), Lines{});

    // Replacing a code keeps one entry; the first in code order stands in for a missing language.
    t.setLines({u"auf Deutsch"}, u"de");
    EXPECT_EQ(t.translations->size(), 6u);
    EXPECT_EQ(t.fallbackLines(u"fr"), (FallbackLines{u"de", {u"auf Deutsch"}}));
    EXPECT_EQ(t.fallbackLines(u"de"), (FallbackLines{u"en", {u"in en"}}));

    for (const char16_t* code : {u"de", u"en", u"en-GB", u"it", u"pt"}) t.setLines({}, std::u16string(code));
    EXPECT_EQ(t.translations, (Translations{{u"pt-BR", {u"in pt-BR"}}}));
    t.setLines({}, u"pt-BR");
    EXPECT_EQ(t.translations, std::nullopt);
    EXPECT_FALSE(t.hasText());
}

} // namespace
} // namespace lumetra
