/*
 * Checks the count of places held per address: which address holds the most, and which of its
 * places was accepted first. One container is filled, thinned out and emptied in sequence, so each
 * expectation depends on the steps above it.
 */
#include "app/phones/PhonePlaces.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

PeerAddress address(unsigned char last)
{
    PeerAddress a;
    // The IPv4-mapped IPv6 form: 0xff in bytes 10 and 11, the IPv4 address in the last four.
    a.bytes[10] = a.bytes[11] = 0xff;
    a.bytes[15] = last;
    return a;
}

TEST(PlacesByAddress, KnowTheBusiestAddressAndEachOnesOldest)
{
    PlacesByAddress<int> places;
    const PeerAddress a = address(1);
    const PeerAddress b = address(2);
    EXPECT_FALSE(places.busiest().has_value());
    EXPECT_FALSE(places.oldest(a).has_value());

    places.add(a, 5, 50);
    places.add(b, 3, 30);
    places.add(a, 7, 70);
    places.add(b, 1, 10);
    places.add(b, 9, 90);
    EXPECT_EQ(places.size(), 5u);
    EXPECT_EQ(places.busiest(), std::pair(b, size_t{3}));
    EXPECT_EQ(places.oldest(b), 10); // by order of acceptance, not of adding
    EXPECT_EQ(places.oldest(a), 50);

    // Removal goes by acceptance number: b keeps only 3, so a leads with two.
    places.remove(b, 1);
    places.remove(b, 9);
    EXPECT_EQ(places.busiest(), std::pair(a, size_t{2}));
    EXPECT_EQ(places.oldest(b), 30);
    places.remove(a, 5);
    places.remove(a, 5); // gone already: nothing changes
    places.remove(b, 7); // not b's
    EXPECT_EQ(places.size(), 2u);
    EXPECT_EQ(places.count(a), 1u);
    EXPECT_EQ(places.count(b), 1u);
    // One place each is a tie, so only the count is checked, not which address is named.
    EXPECT_EQ(places.busiest()->second, 1u);

    places.remove(a, 7);
    places.remove(b, 3);
    EXPECT_EQ(places.size(), 0u);
    EXPECT_FALSE(places.busiest().has_value());
    EXPECT_EQ(places.count(a), 0u);
}

} // namespace
} // namespace lumetra
