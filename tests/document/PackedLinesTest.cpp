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
    EXPECT_EQ(copy[0].data(), assigned[0].data());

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
