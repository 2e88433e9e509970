#include "app/document/Project.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/TitleEditing.h"

#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <functional>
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
        const std::u16string scriptBefore = original.scriptText;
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

// Equal titles are equal whether or not the versions share them.
TEST(ProjectVersions, EqualityLooksAtTheValues)
{
    const Project a = fourTitles();
    Project b = a;
    b.titles[0].lines = {u"One"}; // written, but to the same value
    EXPECT_EQ(a, b);
    Project rebuilt;
    rebuilt.scriptText = std::u16string(a.scriptText);
    rebuilt.titles = a.titles.toVector();
    EXPECT_EQ(a, rebuilt);
    rebuilt.titles[3].speech = 1;
    EXPECT_NE(a, rebuilt);
    EXPECT_NE(a.titles, Titles{});
}

} // namespace
} // namespace lumetra
