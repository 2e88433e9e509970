/*
 * Checks two decisions as tables of plain values, without windows or controllers: titleOnAir picks
 * the title to show, if there is one, and displayHolder tells whose show is on the display. Each
 * row gives the inputs and the expected result, and a failing row prints its inputs.
 */
#include "app/output/OnAir.h"

#include <gtest/gtest.h>

#include <array>

namespace lumetra {
namespace {

TEST(OnAir, TheModeThePreferenceAndTheBlackoutDecideTheTitle)
{
    // Two different ids, so that returning the wrong one of the two fails.
    const Uuid live = Uuid::generate();
    const Uuid playhead = Uuid::generate();
    enum class Shows { nothing, live, playhead };
    struct Case {
        bool editing, inEdit, blackout;
        Shows shows;
    };
    // All eight combinations of the three flags. In Show the blackout alone decides and inEdit
    // changes nothing; in Edit inEdit alone decides and the blackout changes nothing.
    const std::array cases{
        Case{false, false, false, Shows::live},
        Case{false, true, false, Shows::live},
        Case{false, false, true, Shows::nothing},
        Case{false, true, true, Shows::nothing},
        Case{true, true, false, Shows::playhead},
        Case{true, true, true, Shows::playhead}, // a blackout left over from Show does not hide Edit
        Case{true, false, false, Shows::nothing},
        Case{true, false, true, Shows::nothing},
    };
    for (const Case& c : cases) {
        const std::optional<Uuid> expected = c.shows == Shows::live       ? std::optional(live)
                                             : c.shows == Shows::playhead ? std::optional(playhead)
                                                                          : std::nullopt;
        EXPECT_EQ(titleOnAir({c.editing, c.inEdit, c.blackout, live, playhead}), expected)
            << "editing " << c.editing << ", inEdit " << c.inEdit << ", blackout " << c.blackout;
    }
}

TEST(OnAir, NoTitleToShowIsNothingOnAir)
{
    // The other id is filled in on purpose: a fallback to it would return a value instead of
    // nullopt. Fields left out keep their defaults.
    EXPECT_EQ(titleOnAir({.editing = false, .liveID = std::nullopt, .playheadID = Uuid::generate()}), std::nullopt)
        << "Show without a live title never falls back to the playhead";
    EXPECT_EQ(titleOnAir({.editing = true, .inEdit = true, .liveID = Uuid::generate()}), std::nullopt)
        << "Edit without a playhead never falls back to the live title";
}

TEST(OnAir, TheDisplayShowsAWindowsShowOnlyWhileItOwnsItInShow)
{
    struct Case {
        bool owns, editing, ownerLive;
        DisplayHolder holder;
    };
    // When the window owns the display, ownerLive describes that same window, so those two rows
    // give it the opposite of editing. Without ownership, ownerLive alone decides, whichever mode
    // the window itself is in.
    const std::array cases{
        Case{true, false, true, DisplayHolder::thisShow},
        Case{true, true, false, DisplayHolder::noShow}, // Edit: the display never shows its live title
        Case{false, false, true, DisplayHolder::anotherShow},
        Case{false, true, true, DisplayHolder::anotherShow},
        Case{false, false, false, DisplayHolder::noShow}, // no owner, or one in Edit
        Case{false, true, false, DisplayHolder::noShow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayHolder(c.owns, c.editing, c.ownerLive), c.holder)
            << "owns " << c.owns << ", editing " << c.editing << ", owner live " << c.ownerLive;
}

} // namespace
} // namespace lumetra
