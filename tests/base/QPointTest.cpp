/*
 * Checks how a point is moved into a rectangle and when it counts as near the rectangle's border.
 * The edges belong to the rectangle, so a point on them needs no move.
 */
#include "base/QPoint.h"
#include "base/QRect.h"

#include <gtest/gtest.h>

#include <vector>

TEST(QPoint, ClampToAndOffsetInto)
{
    struct Case
    {
        const char* name;
        QPoint p;
        QRect r;
        QPoint clamped;
        // The move that takes p to clamped: from (12, 20) to (9, 9) it is (-3, -11).
        QPoint offset;
    };
    const std::vector<Case> cases = {
        {"Inside", {3, 4}, {0, 0, 9, 9}, {3, 4}, {0, 0}},
        {"AboveLeft", {-3, -4}, {0, 0, 9, 9}, {0, 0}, {3, 4}},
        {"BelowRight", {12, 20}, {0, 0, 9, 9}, {9, 9}, {-3, -11}},
        // Empty rectangle: left (top) is tested first.
        {"EmptyBelowLeft", {7, 0}, {10, 0, 5, 0}, {10, 0}, {3, 0}},
        {"EmptyBetween", {12, 0}, {10, 0, 5, 0}, {5, 0}, {-7, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ClampTo changes the point itself, and OffsetInto below needs the original.
        QPoint p = c.p;
        p.ClampTo(c.r);
        EXPECT_EQ(p, c.clamped);
        EXPECT_EQ(c.p.OffsetInto(c.r), c.offset);
    }
}

TEST(QPoint, IsNearBorderOf)
{
    // The border band reaches the tolerance to both sides of an edge, inclusive: x = 103 is 3
    // outside and counts, while y = 104 and x = 96 are 4 away and do not.
    const QRect large(0, 0, 100, 100);
    EXPECT_TRUE(QPoint(50, 1).IsNearBorderOf(large, 3));
    EXPECT_FALSE(QPoint(50, 50).IsNearBorderOf(large, 3));
    EXPECT_FALSE(QPoint(50, 104).IsNearBorderOf(large, 3));
    EXPECT_TRUE(QPoint(103, 50).IsNearBorderOf(large, 3));
    EXPECT_FALSE(QPoint(96, 50).IsNearBorderOf(large, 3));

    // Thinner than twice the tolerance: the whole grown rectangle is border.
    const QRect small(0, 0, 4, 4);
    // Runs one step past the grown rectangle, -3 to 7, on all sides, so its outer limits are
    // tested too.
    for (int y = -4; y <= 8; ++y)
    {
        for (int x = -4; x <= 8; ++x)
        {
            const bool inGrown = x >= -3 && x <= 7 && y >= -3 && y <= 7;
            EXPECT_EQ(QPoint(x, y).IsNearBorderOf(small, 3), inGrown) << x << ", " << y;
        }
    }
}
