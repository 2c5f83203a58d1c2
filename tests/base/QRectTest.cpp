/*
 * Checks QRect, whose right and bottom edges belong to the rectangle: width is right - left + 1,
 * and a right edge below the left one makes it empty. The tests cover size, combining, growing,
 * subtracting, moving and crossing by a segment. Most results are compared through Text, so a
 * failure prints all four edges.
 */
#include "base/QRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Text(const QRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", "
           + std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}
} // namespace

TEST(QRect, SizeAndCentreCountInclusiveEdges)
{
    EXPECT_EQ(QRect(0, 0, 9, 9).GetSize(), QPoint(10, 10));
    // Of the two middle positions of 0 to 9, the higher one is taken.
    EXPECT_EQ(QRect(0, 0, 9, 9).GetCenter(), QPoint(5, 5));
    // Empty in x alone, so the width is 0 while the height is still 9 - 5 + 1 = 5.
    const QRect empty(5, 5, 4, 9);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetSize(), QPoint(0, 5));
    // Extreme edges must not overflow into a negative width.
    EXPECT_GT(QRect(INT32_MIN, 0, INT32_MAX, 0).GetSize().x, 0);
}

struct CombineCase
{
    const char* name;
    QRect a;
    QRect b;
    // Larger of the left and top edges, smaller of the right and bottom ones, with no tidying:
    // rectangles that do not meet give inverted edges such as (20, 20, 9, 9), which count as
    // empty.
    QRect intersected;
    QRect united;
};

class QRectCombine : public ::testing::TestWithParam<CombineCase>
{
};

TEST_P(QRectCombine, IntersectsAndUnites)
{
    const CombineCase& c = GetParam();
    EXPECT_EQ(Text(QRect::Intersected(c.a, c.b)), Text(c.intersected));
    // The static and the member form must agree.
    EXPECT_EQ(Text(c.a.Intersected(c.b)), Text(c.intersected));
    EXPECT_EQ(Text(QRect::United(c.a, c.b)), Text(c.united));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QRectCombine,
    ::testing::Values(
        CombineCase{"Disjoint", {0, 0, 9, 9}, {20, 20, 30, 30}, {20, 20, 9, 9}, {0, 0, 30, 30}},
        CombineCase{"Overlap", {0, 0, 9, 9}, {5, -5, 20, 3}, {5, 0, 9, 3}, {0, -5, 20, 9}},
        CombineCase{"EmptyFirst", {5, 5, 4, 4}, {2, 2, 4, 4}, {5, 5, 4, 4}, {2, 2, 4, 4}},
        CombineCase{"EmptySecond", {0, 0, 9, 9}, {5, 5, 4, 4}, {5, 5, 4, 4}, {0, 0, 9, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QRect, SetFromPointsNormalisesAndIncludeGrows)
{
    QRect r;
    r.SetFromPoints(QPoint(7, 2), QPoint(3, 8));
    EXPECT_EQ(Text(r), Text(QRect(3, 2, 7, 8)));

    // An empty rectangle takes on the first point instead of growing from its old edges, which
    // would have given 0 to 10.
    QRect empty(0, 0, -1, -1);
    empty.Include(QPoint(10, 10));
    EXPECT_EQ(Text(empty), Text(QRect(10, 10, 10, 10)));
    empty.Include(QPoint(7, 12));
    EXPECT_EQ(Text(empty), Text(QRect(7, 10, 10, 12)));
}

// The pieces come in a fixed order: above, below, left, right. Those above and below keep the full
// width of a, and those at the sides fill just the rows between, so no pixel is covered twice. At
// most four pieces can arise, which is the size of the array.
TEST(QRect, SubtractGivesBandsThenPieces)
{
    struct Case
    {
        const char* name;
        QRect a;
        QRect b;
        std::vector<QRect> expected;
    };
    const std::vector<Case> cases = {
        {"Hole",
         {0, 0, 9, 9},
         {3, 3, 5, 5},
         {{0, 0, 9, 2}, {0, 6, 9, 9}, {0, 3, 2, 5}, {6, 3, 9, 5}}},
        {"Apart", {0, 0, 9, 9}, {20, 20, 30, 30}, {{0, 0, 9, 9}}},
        {"Inside", {3, 3, 5, 5}, {0, 0, 9, 9}, {}},
        {"RightHalf", {0, 0, 9, 9}, {5, -5, 20, 20}, {{0, 0, 4, 9}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::array<QRect, 4> out;
        // Starts at an impossible value, so a call that leaves no piece must still set it to 0.
        int count = -1;
        c.a.Subtract(c.b, out, count);
        // Must stop on a mismatch, because the loop below indexes expected by count.
        ASSERT_EQ(count, int(c.expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Text(out[i]), Text(c.expected[i])) << "piece " << i;
    }
}

TEST(QRect, OffsetIntoFavoursLeftAndTop)
{
    EXPECT_EQ(QRect(0, 0, 9, 9).OffsetInto(QRect(5, 5, 50, 50)), QPoint(5, 5));
    // 100 wide against a target of 11, so it cannot fit; the left edges are lined up and the right
    // side sticks out.
    EXPECT_EQ(QRect(0, 0, 99, 9).OffsetInto(QRect(10, 0, 20, 9)), QPoint(10, 0));
    QRect r(40, 40, 59, 49);
    r.MoveInto(QRect(0, 0, 49, 99));
    // The size is kept: 20 wide, moved left by 10 so that the right edge falls from 59 to 49. The
    // rows already fit and stay.
    EXPECT_EQ(Text(r), Text(QRect(30, 40, 49, 49)));
}

// Touching counts as crossing. The segment through the corner follows x + y = 0 and meets (0, 0);
// the one that misses follows x + y = -1, although its bounding box overlaps the rectangle, so
// comparing boxes is not enough.
TEST(QRect, SegmentIntersects)
{
    struct Case
    {
        const char* name;
        QPoint p1;
        QPoint p2;
        bool expected;
    };
    const QRect r(0, 0, 10, 10);
    const std::vector<Case> cases = {
        {"Across", {-5, 5}, {15, 5}, true},
        {"PassesLeft", {-5, -5}, {-1, 20}, false},
        {"BothRight", {11, 0}, {20, 9}, false},
        {"ThroughCorner", {-5, 5}, {5, -5}, true},
        {"MissesCorner", {-5, 4}, {4, -5}, false},
        {"Vertical", {3, -5}, {3, 20}, true},
        {"VerticalOutside", {11, -5}, {11, 20}, false},
        {"Inside", {2, 2}, {3, 4}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.SegmentIntersects(c.p1, c.p2), c.expected);
        // Swapping the end points must not change the answer.
        EXPECT_EQ(r.SegmentIntersects(c.p2, c.p1), c.expected);
    }
}
