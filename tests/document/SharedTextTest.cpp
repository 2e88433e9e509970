/*
 * Checks that equal texts end up as one stored text, and that the store is let go with its last
 * holder. It starts with single copies, moves and assignments, goes on to a pool that hands out
 * one text per name, and ends with whole lists of titles made from a script or read back from an
 * encoded project. Sharing is asked for separately from equality, since two texts can be equal
 * without being one.
 */
#include "app/document/Project.h"
#include "app/document/ProjectFile.h"
#include "app/document/SharedText.h"
#include "app/document/TitleMaking.h"
#include "tests/document/TitleFixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra::testing {
namespace {

TEST(SharedText, CopiesShareOneTextAndTheLastOneLetsItGo)
{
    SharedText a(std::u16string(u"GERTRUDE, QUEEN OF DENMARK"));
    SharedText b = a;
    EXPECT_TRUE(b.sharesWith(a));
    SharedText moved = std::move(b);
    EXPECT_TRUE(moved.sharesWith(a));
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    // Moving a text onto itself must not empty it, as the move from b above did.
    moved = moved;
    EXPECT_EQ(moved, u"GERTRUDE, QUEEN OF DENMARK");
    // Giving a another text drops its share, so moved becomes the sole holder that heldOnlyHere
    // reports below.
    a = SharedText(u"CLAUDIUS");
    EXPECT_EQ(moved, u"GERTRUDE, QUEEN OF DENMARK");
    EXPECT_FALSE(moved.sharesWith(a));
    EXPECT_TRUE(moved.heldOnlyHere());
    EXPECT_EQ(SharedText(u""), SharedText());
    // An empty text counts as held by nobody, so the answer is false although no copy exists.
    EXPECT_FALSE(SharedText().heldOnlyHere());

    // Copies made and dropped on several threads at once leave the count right (the sanitizer
    // build sees a text freed twice or never).
    const SharedText shared(u"HORATIO");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) {
                SharedText copy = shared;
                SharedText other = copy;
                other = SharedText();
            }
        });
    // The count may be judged only after the join, when the threads' copies are gone and shared is
    // the one holder left.
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(shared.heldOnlyHere());
}

TEST(SharedText, APoolHandsOutOneTextPerNameAndLetsGoOfTheUnused)
{
    SharedTextPool pool;
    const SharedText anna = pool.shared(u"ANNA");
    EXPECT_TRUE(pool.shared(u"ANNA").sharesWith(anna));
    EXPECT_FALSE(pool.shared(u"BEN").sharesWith(anna));
    EXPECT_TRUE(pool.shared(u"").empty());
    // Asking for ANNA twice adds one entry and the empty name adds none, which leaves ANNA and
    // BEN.
    EXPECT_EQ(pool.size(), 2u);
    pool.dropUnused(); // BEN is held by the pool alone
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_TRUE(pool.shared(u"ANNA").sharesWith(anna));
}

// A long play's titles repeat a handful of names: each name is one text, whichever way the
// titles were made.
TEST_F(TitleOperations, TitlesShareTheirNamesAndLanguageCodes)
{
    const auto titles = makeTitles(u"# Act One\n\n.Scene One\n\nANNA\nYes.\n\nBENEDICT\nNo.\n\n"
                                   u"ANNA\nMaybe.\n\n.Scene Two\n\nBENEDICT\nWell.",
                                   measure());
    ASSERT_EQ(titles.size(), 4u);
    const auto sameNames = [](const auto& list) {
        EXPECT_TRUE(list[0].who.sharesWith(list[2].who));
        EXPECT_TRUE(list[1].who.sharesWith(list[3].who));
        EXPECT_FALSE(list[3].who.sharesWith(list[2].who));
        EXPECT_TRUE(list[0].act.sharesWith(list[3].act));
        EXPECT_TRUE(list[0].scene.sharesWith(list[2].scene));
        EXPECT_EQ(list[3].scene, u"Scene Two");
    };
    sameNames(titles);

    Project project;
    project.titles = titles;
    // Each call is handed the code anew, so the sharing checked below has to arise inside
    // setLines.
    for (size_t i = 0; i < 4; ++i) project.titles[i].setLines({u"oui"}, u"fr");
    const auto codeOf = [](const TitleItem& title) { return title.translations->begin()->first; };
    EXPECT_TRUE(codeOf(project.titles[0]).sharesWith(codeOf(project.titles[3])));

    // Decoding builds the titles from encoded data, so names and codes must be brought together
    // again there.
    const Project read = decodeProject(encodeProject(project));
    sameNames(read.titles);
    EXPECT_TRUE(codeOf(read.titles[0]).sharesWith(codeOf(read.titles[3])));
    EXPECT_EQ(read.titles, project.titles);
}

} // namespace
} // namespace lumetra::testing
