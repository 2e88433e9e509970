#include "app/document/Project.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/TitleEditing.h"

#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumetra {
namespace {

using testing::title;

Project fourTitles()
{
    Project p;
    p.scriptText = u"HAMLET\nTo be.\n";
    for (const char16_t* text : {u"One", u"Two", u"Three", u"Four"}) p.titles.push_back(title({text}, u"HAMLET", 0));
    return p;
}

// Every way a writer changes titles, applied to a copy: the original keeps exactly its titles, and
// the copy keeps sharing the titles the change did not touch.
TEST(ProjectVersions, AChangeToACopyNeverShowsInTheOriginal)
{
    const MeasureContext measure = MeasureContext::forCharacterCount(40, 2);
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::vector<size_t> untouched; // positions in the original whose title the copy still holds
    };
    const std::vector<Case> cases = {
        {"indexed write", [](Project& p) { p.titles[1].lines = {u"Changed"}; }, {0, 2, 3}},
        {"edit", [](Project& p) { p.titles.edit(2).who = u"OPHELIA"; }, {0, 1, 3}},
        {"text typed in place", [&](Project& p) { setText(p, u"Typed", 3, std::nullopt, measure); }, {0, 1, 2}},
        {"translation typed in place",
         [&](Project& p) { setText(p, u"Tapé", 0, u"fr", measure); },
         {1, 2, 3}},
        {"loop over every title", [](Project& p) { for (TitleItem& t : p.titles) t.who = u"GHOST"; }, {}},
        {"loop reading, one write",
         [](Project& p) {
             for (auto it = p.titles.begin(); it != p.titles.end(); ++it)
                 if (std::as_const(p.titles)[size_t(it - p.titles.begin())].lines == std::vector<std::u16string>{u"Two"})
                     it->lines = {u"Two", u"more"};
         },
         {0, 2, 3}},
        {"insert", [](Project& p) { p.titles.insert(p.titles.begin() + 1, title({u"New"})); }, {0, 1, 2, 3}},
        {"erase", [](Project& p) { p.titles.erase(p.titles.begin()); }, {1, 2, 3}},
        {"push_back", [](Project& p) { p.titles.push_back(title({u"Last"})); }, {0, 1, 2, 3}},
        {"clear", [](Project& p) { p.titles.clear(); }, {}},
        {"split", [&](Project& p) { splitTitle(p, 1, {u"T", u"wo"}, std::nullopt, measure); }, {0, 2, 3}},
        {"merge", [&](Project& p) { mergeWithNext(p, 2, measure); }, {0, 1}},
        {"script replaced", [](Project& p) { p.scriptText = u"OPHELIA\nMy lord.\n"; }, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Project original = fourTitles();
        const std::vector<TitleItem> titlesBefore = original.titles.toVector();
        const std::u16string scriptBefore = original.scriptText.str();
        Project copy = original;
        c.change(copy);
        EXPECT_NE(copy, original);
        EXPECT_EQ(original.titles, titlesBefore);
        EXPECT_EQ(original.scriptText, scriptBefore);
        const Titles& changed = std::as_const(copy).titles;
        for (size_t i : c.untouched) {
            const auto kept = std::find_if(changed.begin(), changed.end(), [&](const TitleItem& t) { return &t == &original.titles[i]; });
            EXPECT_NE(kept, changed.end()) << "title " << i << " was copied";
        }
    }
}

// The copy's own change goes on in place once the copy is the only holder: a second write to the
// same title does not copy it again, and the original stays as it was throughout.
TEST(ProjectVersions, AChangedTitleBelongsToItsVersion)
{
    const Project original = fourTitles();
    Project copy = original;
    TitleItem& first = copy.titles[1];
    first.lines = {u"Once"};
    TitleItem& again = copy.titles[1];
    EXPECT_EQ(&first, &again);
    again.lines = {u"Once", u"twice"};
    EXPECT_EQ(std::as_const(copy).titles[1].lines, (std::vector<std::u16string>{u"Once", u"twice"}));
    EXPECT_EQ(original.titles[1].lines, std::vector<std::u16string>{u"Two"});

    // A third version taken from the copy shares its changed title; writing through it leaves the
    // copy as it was.
    Project third = copy;
    third.titles[1].lines = {u"Third"};
    EXPECT_EQ(std::as_const(copy).titles[1].lines, (std::vector<std::u16string>{u"Once", u"twice"}));
    EXPECT_EQ(original.titles[1].lines, std::vector<std::u16string>{u"Two"});
}

// Text typed into one title of a long play leaves every other title, and all but one block of the
// list's pointers, shared with the version before: the edit costs the same as in a short play.
TEST(ProjectVersions, AnEditInALongPlaySharesAllButOneBlock)
{
    const MeasureContext measure = MeasureContext::forCharacterCount(40, 2);
    Project original;
    for (int i = 0; i < 50000; ++i) original.titles.push_back(title({u"Line " + std::u16string(1, char16_t(u'a' + i % 26))}));
    const size_t blocks = Titles(original.titles).sharedBlocks(original.titles);
    Project edited = original;
    setText(edited, u"Typed", 25000, std::nullopt, measure);
    const Titles& titles = std::as_const(edited).titles;
    EXPECT_EQ(titles.sharedBlocks(original.titles), blocks - 1);
    EXPECT_EQ(titles.sharedEnds(original.titles), std::make_pair(size_t(25000), size_t(24999)));
    EXPECT_EQ(titles[25000].lines, std::vector<std::u16string>{u"Typed"});
    EXPECT_EQ(original.titles[25000].lines, std::vector<std::u16string>{u"Line " + std::u16string(1, char16_t(u'a' + 25000 % 26))});
}

// Writes of every kind across the blocks of a long list, each on a new version: the list always
// reads as a vector given the same writes, and the versions before it keep their titles.
TEST(ProjectVersions, ALongListReadsAsAVectorThroughEveryWrite)
{
    std::mt19937 random(7);
    const auto below = [&](size_t n) { return n == 0 ? 0 : size_t(random() % n); };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        Titles list;
        std::vector<TitleItem> model;
        for (size_t i = 0, n = below(1100); i < n; ++i) {
            list.push_back(title({u"T"}));
            model.push_back(std::as_const(list).back());
        }
        std::vector<std::pair<Titles, std::vector<TitleItem>>> versions;
        for (int step = 0; step < 30; ++step) {
            versions.emplace_back(list, model);
            const size_t n = model.size();
            const auto at = [&](size_t i) { return std::ptrdiff_t(i); };
            switch (random() % 8) {
            case 0:
                if (n) {
                    const size_t i = below(n);
                    list[i].who = model[i].who = u"W" + std::u16string(1, char16_t(u'a' + step));
                }
                break;
            case 1: {
                const size_t i = below(n + 1);
                const TitleItem added = title({u"New"});
                list.insert(list.begin() + at(i), added);
                model.insert(model.begin() + at(i), added);
                break;
            }
            case 2: {
                const size_t i = below(n + 1);
                const size_t j = i + below(std::min<size_t>(n - i, 600) + 1);
                list.erase(std::as_const(list).begin() + at(i), std::as_const(list).begin() + at(j));
                model.erase(model.begin() + at(i), model.begin() + at(j));
                break;
            }
            case 3: {
                const std::vector<TitleItem> added(below(400), title({u"Run"}));
                const size_t i = below(n + 1);
                list.insert(std::as_const(list).begin() + at(i), added.begin(), added.end());
                model.insert(model.begin() + at(i), added.begin(), added.end());
                break;
            }
            case 4:
                list.push_back(title({u"Last"}));
                model.push_back(std::as_const(list).back());
                break;
            case 5:
                if (n) {
                    list.pop_back();
                    model.pop_back();
                }
                break;
            case 6: {
                const size_t size = below(1400);
                list.resize(size);
                model.resize(size);
                break;
            }
            case 7:
                list.emplace_back(title({u"Placed"})).speech = 3;
                model.push_back(std::as_const(list).back());
                break;
            }
            ASSERT_EQ(list, model);
            const Titles& read = std::as_const(list);
            ASSERT_EQ(size_t(read.end() - read.begin()), model.size());
            ASSERT_TRUE(std::equal(read.begin(), read.end(), model.begin(), model.end()));
            const Titles& before = versions.back().first;
            const auto [head, tail] = read.sharedEnds(before);
            ASSERT_LE(head + tail, std::min(read.size(), before.size()));
            for (size_t i = 0; i < head; ++i) ASSERT_EQ(&read[i], &before[i]);
            for (size_t i = 0; i < tail; ++i) ASSERT_EQ(&read[read.size() - 1 - i], &before[before.size() - 1 - i]);
        }
        for (const auto& [version, kept] : versions) ASSERT_EQ(version, kept);
    }
}

// Equal titles are equal whether or not the versions share them.
TEST(ProjectVersions, EqualityLooksAtTheValues)
{
    const Project a = fourTitles();
    Project b = a;
    b.titles[0].lines = {u"One"}; // written, but to the same value
    EXPECT_EQ(a, b);
    Project rebuilt;
    rebuilt.scriptText = a.scriptText.str();
    rebuilt.titles = a.titles.toVector();
    EXPECT_EQ(a, rebuilt);
    rebuilt.titles[3].speech = 1;
    EXPECT_NE(a, rebuilt);
    EXPECT_NE(a.titles, Titles{});
}

} // namespace
} // namespace lumetra
