#include "app/platform/KeyRepeats.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

constexpr std::uint32_t space = 65;
constexpr std::uint32_t b = 56;

// The server's auto-repeat as core clients get it: the first press, then a release and a press at
// one time per repeat, then the last release.
TEST(KeyRepeats, ARepeatIsAReleaseAndAPressAtOneServerTime)
{
    KeyRepeats keys;
    EXPECT_FALSE(keys.press(space, 1000));
    for (std::uint32_t t = 1500; t < 2000; t += 40) {
        keys.release(space, t);
        EXPECT_TRUE(keys.press(space, t)) << t;
        EXPECT_TRUE(keys.isRepeat(space, t));
    }
    keys.release(space, 2013);
    EXPECT_FALSE(keys.press(space, 2150)) << "pressed again after the last release";
    EXPECT_FALSE(keys.isRepeat(space, 2150));
    EXPECT_FALSE(keys.isRepeat(space, 1000)) << "the first press stays a press";
    // Another key's press at a repeat's time is its own press.
    EXPECT_FALSE(keys.isRepeat(b, 1540));
}

// With detectable auto-repeat a repeat is a press alone.
TEST(KeyRepeats, APressOfAKeyStillDownIsARepeat)
{
    KeyRepeats keys;
    EXPECT_FALSE(keys.press(b, 10));
    EXPECT_TRUE(keys.press(b, 510));
    EXPECT_TRUE(keys.press(b, 550));
    EXPECT_FALSE(keys.press(space, 560)) << "each key is held on its own";
    keys.release(b, 600);
    EXPECT_FALSE(keys.press(b, 900));
}

// A release may go to another application's window: after the focus left, no key counts as down,
// so the next press is never lost; the core repeats still tell themselves by their time.
TEST(KeyRepeats, AfterTheFocusLeftNoKeyCountsAsDown)
{
    KeyRepeats keys;
    EXPECT_FALSE(keys.press(space, 10));
    keys.focusLost();
    EXPECT_FALSE(keys.press(space, 3000)) << "released elsewhere, pressed here again";
    keys.focusLost();
    keys.release(space, 3540);
    EXPECT_TRUE(keys.press(space, 3540)) << "held across the move: its repeats are still repeats";
}

TEST(KeyRepeats, TheLatestRepeatsAreKeptForTheirEventsStillOnTheirWay)
{
    KeyRepeats keys;
    keys.press(space, 0);
    for (std::uint32_t t = 1; t <= 100; ++t) {
        keys.release(space, t);
        keys.press(space, t);
    }
    EXPECT_TRUE(keys.isRepeat(space, 100));
    EXPECT_TRUE(keys.isRepeat(space, 60));
    EXPECT_FALSE(keys.isRepeat(space, 2)) << "long delivered";
    EXPECT_FALSE(keys.press(300, 1)) << "no such key code";
}

} // namespace
} // namespace lumetra
