/*
 * Checks the arithmetic behind editing an output's area, corners and masks, all held as fractions
 * of the picture. Drags arrive in canvas points, arrow keys and typed values in display pixels,
 * and each is converted to a fraction, then limited. Mouse drags of an area also snap, which
 * snapOffset decides. Corner edits return nothing when refused, while area and mask edits return a
 * corrected value. The last test passes unusable sizes through these paths.
 */
#include "app/output/GeometryEditing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra {
namespace {

// Dividing by a power of two adds no rounding error, which the tie between two snap offsets relies
// on.
constexpr Size2D canvas{1024, 512}; // binary fractions stay exact
constexpr Size2D fullHD{1920, 1080};

// Compares with a tolerance because fractions such as 0.2 + 0.3 are not exact in binary.
void expectRect(const GeometryRect& actual, const GeometryRect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

// The drag's translation, in canvas points, of a move by these fractions.
Size2D by(double dx, double dy) { return {dx * canvas.width, dy * canvas.height}; }

// The left edge, centre and right edge compete for one shift. With x at 0.49 and a width of 0.506,
// the left edge is 0.01 from 0.5 and the right edge 0.004 from 1, so x becomes 0.494. In the tie
// both edges are 1/128 from a target, and the left one decides.
TEST(AreaEditing, MovingKeepsTheSizeStaysInsideAndSnaps)
{
    const struct {
        const char* what;
        GeometryRect start;
        Size2D translation;
        GeometryRect expected;
    } cases[] = {
        {"left edge near 0 snaps to 0", {0.2, 0.2, 0.3, 0.1}, by(0.005 - 0.2, 0), {0, 0.2, 0.3, 0.1}},
        {"centre near 0.5 snaps to 0.5", {0.2, 0.2, 0.3, 0.1}, by(0.345 - 0.2, 0), {0.35, 0.2, 0.3, 0.1}},
        {"the smaller offset wins: the right edge", {0.2, 0.2, 0.506, 0.1}, by(0.29, 0), {0.494, 0.2, 0.506, 0.1}},
        {"a tie keeps the first: the left edge", {0.25, 0.2, 0.484375, 0.1}, by(0.0078125 - 0.25, 0), {0, 0.2, 0.484375, 0.1}},
        {"past the right border", {0.2, 0.3, 0.3, 0.1}, by(5, 0), {0.7, 0.3, 0.3, 0.1}},
        {"left of 0", {0.3, 0.3, 0.4, 0.1}, by(-2, 0), {0, 0.3, 0.4, 0.1}},
        {"vertically too", {0.3, 0.3, 0.4, 0.2}, by(0, 0.6), {0.3, 0.8, 0.4, 0.2}},
        {"a mirrored start is standardised", {0.5, 0.5, -0.3, -0.2}, by(0, 0), {0.2, 0.3, 0.3, 0.2}},
    };
    for (const auto& c : cases) expectRect(moveArea(c.start, c.translation, canvas), c.expected, c.what);
}

TEST(AreaEditing, ResizingMovesOnlyTheHandlesEdgesWithinTheLimits)
{
    // The edges lie at 0.3 and 0.7 both ways. Dragging the bottom by −0.195 puts it at 0.505,
    // which snaps to 0.5 and leaves a height of 0.2. The part of a drag that runs along an edge
    // handle is ignored.
    const GeometryRect start{0.3, 0.3, 0.4, 0.4};
    const struct {
        const char* what;
        AreaHandle handle;
        Size2D translation;
        GeometryRect expected;
    } cases[] = {
        {"left handle stops 0.1 before the right edge", AreaHandle::left, by(0.9, 0.3), {0.6, 0.3, 0.1, 0.4}},
        {"top handle stops 0.05 above the bottom edge", AreaHandle::top, by(0.2, 0.9), {0.3, 0.65, 0.4, 0.05}},
        {"bottom-right beyond the canvas stops at the corner", AreaHandle::bottomRight, by(3, 3), {0.3, 0.3, 0.7, 0.7}},
        {"a corner handle moves two edges", AreaHandle::topLeft, by(-0.1, -0.12), {0.2, 0.18, 0.5, 0.52}},
        {"an edge handle one", AreaHandle::right, by(0.1, 0.2), {0.3, 0.3, 0.5, 0.4}},
        {"a resized edge snaps to the centre", AreaHandle::bottom, by(0, -0.195), {0.3, 0.3, 0.4, 0.2}},
        {"the right edge snaps to 1", AreaHandle::topRight, by(0.291, 0), {0.3, 0.3, 0.7, 0.4}},
    };
    for (const auto& c : cases) expectRect(resizeArea(start, c.handle, c.translation, canvas), c.expected, c.what);
}

TEST(AreaEditing, ArrowKeysMoveByDisplayPixelsWithoutSnapping)
{
    // The centre sits exactly on 0.5, so with snapping a step of 1/1920 would be pulled straight
    // back and the key would seem dead.
    const GeometryRect area{0.25, 0, 0.5, 0.5};
    expectRect(nudgeArea(area, ArrowKey::right, false, fullHD), {0.25 + 1.0 / 1920, 0, 0.5, 0.5}, "right");
    expectRect(nudgeArea(area, ArrowKey::right, true, fullHD), {0.25 + 10.0 / 1920, 0, 0.5, 0.5}, "Shift right");
    expectRect(nudgeArea(area, ArrowKey::up, false, fullHD), area, "up at the top edge");
    expectRect(nudgeArea(area, ArrowKey::down, true, fullHD), {0.25, 10.0 / 1080, 0.5, 0.5}, "Shift down");
    // One pixel to the left still lies within the snap distance of 0 and must stay where it is.
    const GeometryRect nearZero{0.006, 0.3, 0.5, 0.5};
    expectRect(nudgeArea(nearZero, ArrowKey::left, false, fullHD), {0.006 - 1.0 / 1920, 0.3, 0.5, 0.5}, "no snap");
}

TEST(AreaEditing, SnapOffsetPicksTheNearestTargetStrictlyWithinReach)
{
    // The result is the signed shift to add, not the target itself. The targets are 0, 0.5 and 1,
    // and a position must be less than 0.012 away from one.
    EXPECT_FALSE(snapOffset({}));
    EXPECT_FALSE(snapOffset({0.012, 0.3})) << "exactly the snap distance does not count";
    EXPECT_NEAR(*snapOffset({0.011}), -0.011, 1e-12);
    // 0.49 is 0.01 from the middle and 0.996 is 0.004 from the end, so the second position wins.
    EXPECT_NEAR(*snapOffset({0.49, 0.996}), 0.004, 1e-12);
    EXPECT_EQ(*snapOffset({0.0078125, 0.4921875}), -0.0078125);
}

TEST(AreaEditing, TypedPixelsAreClampedIntoTheDisplay)
{
    const GeometryRect full{0, 0, 1, 1};
    // Half the display's width, starting at the left border.
    const GeometryRect half = areaWithField(full, AreaField::width, 960, fullHD);
    const struct {
        const char* what;
        GeometryRect area;
        AreaField field;
        // Signed, because a negative width is accepted: −500 at X 1000 turns into X 500 with a
        // width of 500.
        long long value;
        long long x, y, width, height; // as the fields show them
    } cases[] = {
        {"Width 100 becomes a tenth", full, AreaField::width, 100, 0, 0, 192, 1080},
        {"Height 10 becomes a twentieth", full, AreaField::height, 10, 0, 0, 1920, 54},
        {"X at full width is pushed back", full, AreaField::x, 100, 0, 0, 1920, 1080},
        {"X after Width 960", half, AreaField::x, 960, 960, 0, 960, 1080},
        {"Width 1920 at X 960 moves to 0", areaWithField(half, AreaField::x, 960, fullHD), AreaField::width, 1920, 0, 0,
         1920, 1080},
        {"a negative width counts leftwards", {1000.0 / 1920, 0, 0.5, 1}, AreaField::width, -500, 500, 0, 500, 1080},
    };
    for (const auto& c : cases) {
        // The least width is a tenth, 192 of 1920 px, and the least height a twentieth, 54 of 1080
        // px. When position and size do not fit together, the position gives way: X 960 with a
        // width of 1920 goes back to 0.
        const GeometryRect r = areaWithField(c.area, c.field, c.value, fullHD);
        EXPECT_EQ(pixelValue(r.x, 1920), c.x) << c.what;
        EXPECT_EQ(pixelValue(r.y, 1080), c.y) << c.what;
        EXPECT_EQ(pixelValue(r.width, 1920), c.width) << c.what;
        EXPECT_EQ(pixelValue(r.height, 1080), c.height) << c.what;
    }
    EXPECT_EQ(pixelValue(512.5 / 1024, 1024), 513) << "halves away from zero";
    EXPECT_EQ(pixelValue(-0.5, 1), -1);
    // The width is cut to 1 first of all in effect, which leaves 0 as the one possible x; the
    // height is raised to its least value.
    expectRect(clampArea({0.95, -0.2, 2, 0.01}), {0, 0, 1, 0.05}, "too large and too flat");
}

TEST(CornerEditing, CornersStayInsideAndConvex)
{
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left.
    const std::vector<GeometryPoint> square = OutputGeometry{}.corners;
    // Dragged past the border, the coordinate pins and the corner slides along the border.
    const auto pinned = setCorner(square, 1, draggedCorner(square[1], {300, -40}, canvas));
    ASSERT_TRUE(pinned);
    EXPECT_EQ((*pinned)[1], (GeometryPoint{1, 0}));
    const auto along = setCorner(square, 0, draggedCorner(square[0], {256, -40}, canvas));
    ASSERT_TRUE(along);
    // 256 of 1024 points is 0.25 along the top, while the upward part is held at 0.
    EXPECT_EQ((*along)[0], (GeometryPoint{0.25, 0}));

    // Across the diagonal of the other three the quadrilateral folds: refused.
    EXPECT_FALSE(setCorner(square, 0, {0.8, 0.8}));
    // Here the corner would fall on corner 2, leaving no real quadrilateral.
    EXPECT_FALSE(setCorner(square, 0, {1, 1}));
    // Valid indexes are 0 to 3.
    EXPECT_FALSE(setCorner(square, 4, {0.1, 0.1}));
    EXPECT_FALSE(setCorner({{0, 0}, {1, 0}, {1, 1}}, 0, {0.1, 0.1})) << "three corners are no quadrilateral";

    const auto right = nudgeCorner(square, 0, ArrowKey::right, true, fullHD);
    ASSERT_TRUE(right);
    EXPECT_EQ((*right)[0], (GeometryPoint{10.0 / 1920, 0}));
    const auto down = nudgeCorner(square, 3, ArrowKey::down, false, fullHD);
    ASSERT_TRUE(down);
    // An arrow key against the border still returns corners, unchanged, rather than a refusal.
    EXPECT_EQ((*down)[3], (GeometryPoint{0, 1})) << "clamped at the bottom";
    EXPECT_EQ((*nudgeCorner(square, 2, ArrowKey::up, false, fullHD))[2], (GeometryPoint{1, 1 - 1.0 / 1080}));

    EXPECT_EQ(editableCorners({{0.1, 0.1}}), square) << "another number of corners is edited from the square";
    EXPECT_TRUE(isUnitSquare(square));
    EXPECT_FALSE(isUnitSquare(*right));
}

TEST(MaskEditing, DragsDeepenTowardsTheMiddleAndOppositeMasksShareAtMostNineTenths)
{
    OutputGeometry g;
    g.maskBottom = 0.7;
    // draggedMask does the conversion and setMask applies the limit: the drag asks for 0.3, but a
    // bottom mask of 0.7 leaves 0.9 − 0.7 = 0.2 for the top.
    const double dragged = draggedMask(0, MaskEdge::top, {0, 0.3 * canvas.height}, canvas);
    EXPECT_NEAR(setMask(g, MaskEdge::top, dragged).maskTop, 0.2, 1e-12);
    EXPECT_EQ(setMask(g, MaskEdge::top, draggedMask(0.1, MaskEdge::top, {0, -400}, canvas)).maskTop, 0) << "outwards";
    // Leftwards is inwards for the right mask, so −102.4 / 1024 adds 0.1. For the bottom mask
    // below, a downward drag is outwards and takes 0.1 away.
    EXPECT_NEAR(draggedMask(0.1, MaskEdge::right, {-102.4, 0}, canvas), 0.2, 1e-12);
    EXPECT_NEAR(draggedMask(0.1, MaskEdge::bottom, {0, 51.2}, canvas), 0.0, 1e-12);
    EXPECT_EQ(setMask(g, MaskEdge::left, 0.3).maskLeft, 0.3);
    EXPECT_EQ(setMask(g, MaskEdge::left, 0.3).maskBottom, 0.7) << "one mask only";

    OutputGeometry deep;
    deep.maskLeft = 0.95; // from a hand-edited file
    // The room left is 0.9 − 0.95, below zero, so the result is held at 0.
    EXPECT_EQ(setMask(deep, MaskEdge::right, 0.2).maskRight, 0) << "no room, never a negative mask";
}

TEST(MaskEditing, TypedPixelsStayWithinNineTwentiethsRegardlessOfTheOpposite)
{
    OutputGeometry g;
    // Together with a top mask of 0.45 this makes 1.05, more than a drag would allow, yet typed
    // values do not look at the opposite mask.
    g.maskBottom = 0.6;
    // 600 / 1080 is about 0.56 and is cut to 0.45, which the field shows as 486 px.
    EXPECT_EQ(maskWithField(g, MaskEdge::top, 600, fullHD).maskTop, 0.45);
    EXPECT_EQ(pixelValue(0.45, 1080), 486);
    EXPECT_EQ(maskWithField(g, MaskEdge::top, 486, fullHD).maskTop, 0.45) << "the fields allow overlapping bands";
    EXPECT_EQ(maskWithField(g, MaskEdge::top, -5, fullHD).maskTop, 0);
    EXPECT_EQ(maskWithField(g, MaskEdge::right, 192, fullHD).maskRight, 0.1);
}

TEST(GeometryEditing, AZeroPixelSizeChangesNothingAndMakesNoNaN)
{
    const GeometryRect area{0.2, 0.2, 0.5, 0.5};
    // One bad side spoils the whole size: the left nudge needs just the width, yet 1920 × 0 must
    // leave the area alone, and the top mask must ignore its usable height of 1080 when the width
    // is not a number.
    for (const Size2D broken : {Size2D{0, 0}, Size2D{1920, 0}, Size2D{NAN, 1080}, Size2D{-1, 1}}) {
        expectRect(nudgeArea(area, ArrowKey::left, false, broken), area, "nudge");
        expectRect(areaWithField(area, AreaField::x, 100, broken), area, "area field");
        expectRect(moveArea(area, {10, 10}, broken), area, "move on an empty canvas");
        expectRect(resizeArea(area, AreaHandle::top, {10, 10}, broken), area, "resize on an empty canvas");
        // Corners report an unusable size by returning nothing, unlike the area and mask functions
        // around them.
        EXPECT_FALSE(nudgeCorner(OutputGeometry{}.corners, 0, ArrowKey::right, false, broken));
        EXPECT_EQ(maskWithField(OutputGeometry{}, MaskEdge::top, 100, broken), OutputGeometry{});
        EXPECT_EQ(draggedMask(0.1, MaskEdge::left, {5, 5}, broken), 0.1);
    }
    // Comparisons with NaN are false, so a plain clamp could let it through; a depth that is not a
    // number has to become 0.
    EXPECT_EQ(setMask(OutputGeometry{}, MaskEdge::top, NAN).maskTop, 0);
}

} // namespace
} // namespace lumetra
