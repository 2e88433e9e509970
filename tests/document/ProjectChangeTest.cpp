#include "app/document/ProjectChange.h"
#include "app/document/ShiftedPositions.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// Runs removed and inserted anywhere, many more than are kept as notes before they are folded:
// every id is found where the list has it, and ids that went are not found. Random ids, and ids
// that differ in one byte only (as hand-written files have them), which crowd together in the
// table.
TEST(ShiftedPositions, FollowManyRemovalsAndInsertionsAnywhere)
{
    for (const bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "counted ids" : "random ids");
        uint32_t made = 0;
        const auto next = [&] {
            if (!counted) return Uuid::generate();
            std::array<uint8_t, 16> bytes{};
            ++made;
            for (size_t k = 0; k < 4; ++k) bytes[15 - k] = uint8_t(made >> (8 * k));
            return Uuid(bytes);
        };
        std::vector<Uuid> list;
        ShiftedPositions positions;
        for (int64_t i = 0; i < 200; ++i) {
            list.push_back(next());
            positions.insert(list.back(), i);
        }
        std::mt19937 random(7);
        std::vector<Uuid> gone;
        for (int step = 0; step < 300; ++step) {
            const auto at = int64_t(random() % (list.size() + 1));
            if (step % 2 && at < int64_t(list.size())) {
                const auto count = std::min<int64_t>(1 + int64_t(random() % 3), int64_t(list.size()) - at);
                for (int64_t k = 0; k < count; ++k) {
                    gone.push_back(list[size_t(at + k)]);
                    positions.erase(list[size_t(at + k)]);
                }
                list.erase(list.begin() + at, list.begin() + at + count);
                positions.shift(at + count, -count);
            } else {
                const auto count = 1 + int64_t(random() % 3);
                positions.shift(at, count);
                for (int64_t k = 0; k < count; ++k) {
                    list.insert(list.begin() + at + k, next());
                    positions.insert(list[size_t(at + k)], at + k);
                }
            }
            if (step % 50 == 0 && !list.empty()) {
                // Set again where it is: nothing moves, nothing is added.
                const size_t i = random() % list.size();
                EXPECT_FALSE(positions.insert(list[i], int64_t(i)));
                positions.insertOrAssign(list[i], int64_t(i));
            }
            ASSERT_EQ(positions.size(), list.size()) << "step " << step;
            for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(positions.find(list[i]), int64_t(i)) << "step " << step;
        }
        for (const Uuid& id : gone) {
            EXPECT_FALSE(positions.contains(id));
            positions.erase(id); // gone already: nothing happens
        }
        EXPECT_EQ(positions.size(), list.size());
        positions.clear();
        EXPECT_EQ(positions.size(), 0u);
        EXPECT_FALSE(positions.find(list.front()));
    }
}

} // namespace
} // namespace lumetra
