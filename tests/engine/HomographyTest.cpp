/*
 * Checks the projective map from the unit square onto four corners: exact results for the square
 * itself and a parallelogram, then a general quadrilateral in both orientations. Corners that
 * admit no usable map must give an empty optional. The two shared quadrilaterals list neighbouring
 * corners in turn, and the cases rely on that order when they reverse or swap them.
 */
#include "engine/Homography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumetra;

namespace {
const std::vector<Point2D> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Point2D> keystone{{0.1, 0.1}, {0.9, 0.2}, {0.8, 0.95}, {0.05, 0.9}};
} // namespace

TEST(Homography, UnitSquareGivesIdentity)
{
    EXPECT_EQ(Homography::unitSquareToQuad(unitSquare), Homography::identity);
    EXPECT_EQ(Homography::identity.apply({0.3, -7}), (Point2D{0.3, -7}));
}

TEST(Homography, ParallelogramIsAffine)
{
    // Opposite corners have equal sums, (1, 1) + (5, 5) = (4, 2) + (2, 4) = (6, 6), so the
    // perspective terms g and h are exactly zero and need no tolerance.
    const std::vector<Point2D> corners{{1, 1}, {4, 2}, {5, 5}, {2, 4}};
    const auto m = Homography::unitSquareToQuad(corners);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->g, 0);
    EXPECT_EQ(m->h, 0);
    EXPECT_EQ(m->apply({1, 1}), (Point2D{5, 5}));
}

TEST(Homography, MapsTheUnitSquareOntoItsCorners)
{
    for (const auto& corners : {keystone, std::vector<Point2D>{keystone[3], keystone[2], keystone[1], keystone[0]}}) {
        const auto m = Homography::unitSquareToQuad(corners);
        ASSERT_TRUE(m);
        for (size_t i = 0; i < 4; ++i) {
            const auto q = m->apply(unitSquare[i]);
            EXPECT_NEAR(q.x, corners[i].x, 1e-12);
            EXPECT_NEAR(q.y, corners[i].y, 1e-12);
            // The divisor must stay positive at the corners: if it changed sign inside the square,
            // points in between would go through infinity although the corners themselves still
            // map correctly.
            EXPECT_GT(m->g * unitSquare[i].x + m->h * unitSquare[i].y + 1, 1e-9);
        }
    }
}

TEST(Homography, RefusesUnusableCorners)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<Point2D>> cases{
        {keystone[0], keystone[2], keystone[1], keystone[3]}, // crossing
        {{0, 0}, {0.5, 0}, {1, 0}, {0, 1}},                    // three on a line
        {{0, 0}, {0, 0}, {1, 1}, {0, 1}},                      // two equal
        {{0, 0}, {1, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}},
        {{0, 0}, {1, 0}, {0.2, 0.2}, {0, 1}},                  // concave
        {{0, 0}, {inf, 0}, {1, 1}, {0, 1}},
        {{0, 0}, {1, 0}, {1, std::nan("")}, {0, 1}},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Homography::unitSquareToQuad(cases[i]), std::nullopt) << i;
}

TEST(IsConvexQuad, BothOrientationsAndTooFewPoints)
{
    EXPECT_TRUE(isConvexQuad(unitSquare));
    EXPECT_TRUE(isConvexQuad({unitSquare[3], unitSquare[2], unitSquare[1], unitSquare[0]}));
    EXPECT_TRUE(isConvexQuad({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {9, -9}})); // only the first four count
    EXPECT_FALSE(isConvexQuad({{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(isConvexQuad({}));
}
