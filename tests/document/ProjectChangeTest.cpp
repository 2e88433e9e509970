#include "app/document/ProjectChange.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra {
namespace {

using Edit = std::function<void(Titles&)>;
using testing::title;

std::shared_ptr<const Project> edited(const Project& p, const Edit& edit)
{
    Project next = p;
    edit(next.titles);
    return std::make_shared<const Project>(std::move(next));
}

// Two changes in a row, taken as one (the window renders once after both): the run they name
// holds every title that differs, and the parts either changed are marked.
TEST(ProjectChange, TwoChangesInARowNameEveryTitleEitherTouched)
{
    Project start;
    for (int i = 0; i < 6; ++i) start.titles.push_back(title({u"line " + std::u16string(1, char16_t(u'a' + i))}));
    const Edit removeFirst = [](Titles& t) { t.erase(t.begin()); };
    const Edit removeLast = [](Titles& t) { t.pop_back(); };
    const Edit insertThird = [](Titles& t) { t.insert(t.begin() + 2, title({u"new"})); };
    const Edit editFourth = [](Titles& t) { t[3].lines = {u"changed"}; };
    const Edit appendTwo = [](Titles& t) {
        t.push_back(title({u"x"}));
        t.push_back(title({u"y"}));
    };
    const Edit nothing = [](Titles&) {};
    struct Case {
        const char* name;
        Edit first, second;
    };
    const Case cases[] = {
        {"remove first, remove last", removeFirst, removeLast}, {"insert, edit", insertThird, editFourth},
        {"edit, insert", editFourth, insertThird},               {"append, remove first", appendTwo, removeFirst},
        {"remove last, append", removeLast, appendTwo},          {"nothing, edit", nothing, editFourth},
        {"insert, remove first", insertThird, removeFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p0 = std::make_shared<const Project>(start);
        const auto p1 = edited(*p0, c.first);
        const auto p2 = edited(*p1, c.second);
        const ProjectChange both = ProjectChange::between(p0, p1).then(ProjectChange::between(p1, p2));
        EXPECT_EQ(both.before, p0);
        EXPECT_EQ(both.after, p2);
        const auto exact = changedTitles(p0->titles, p2->titles);
        ASSERT_TRUE(both.titles);
        ASSERT_TRUE(exact);
        // The run covers the exact one and matches the lengths of both lists.
        EXPECT_LE(both.titles->first, exact->first);
        EXPECT_GE(both.titles->first + both.titles->removed, exact->first + exact->removed);
        EXPECT_EQ(p0->titles.size() - both.titles->removed, p2->titles.size() - both.titles->inserted);
        EXPECT_FALSE(both.settings || both.languages || both.scriptText);
    }

    // A part marked by either change stays marked; undone, the run turns round.
    const auto p0 = std::make_shared<const Project>(start);
    Project withSettings = *p0;
    withSettings.settings.style.fontSizePx += 2;
    const auto p1 = std::make_shared<const Project>(withSettings);
    const auto p2 = edited(*p1, removeFirst);
    const ProjectChange both = ProjectChange::between(p0, p1).then(ProjectChange::between(p1, p2));
    EXPECT_TRUE(both.settings);
    EXPECT_EQ(both.titles, (TitlesChange{0, 1, 0}));
    EXPECT_EQ(both.reversed().titles, (TitlesChange{0, 0, 1}));
    EXPECT_EQ(both.reversed().before, p2);
}

} // namespace
} // namespace lumetra
