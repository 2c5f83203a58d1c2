/*
 * Checks that Set judges each of its three arguments alone, so that a refused value leaves its own
 * field as it was while the others are still taken.
 */
#include "prefs/GridLineSettings.h"

#include <gtest/gtest.h>

TEST(GridLineSettings, SetTakesOnlyTypesZeroOrOneAndCountsAboveZero)
{
    struct Case
    {
        int type;
        int horizontal;
        int vertical;
        GridLineSettings expected;
    };
    const auto settings = [](int type, int h, int v) {
        GridLineSettings s;
        s.gridType = type;
        s.horizontalSubdivisions = h;
        s.verticalSubdivisions = v;
        return s;
    };
    // Each case starts from type 1 with 4 and 6.
    const Case cases[] = {
        {0, 5, 7, settings(0, 5, 7)},   {1, 1, 1, settings(1, 1, 1)},
        {7, 5, 7, settings(1, 5, 7)},   {-1, 0, -3, settings(1, 4, 6)},
        {2, 0, 9, settings(1, 4, 9)},
    };
    for (const Case& c : cases)
    {
        // Begins afresh for each case, so a refused value shows as the old 1, 4 or 6: {2, 0, 9}
        // gives 1, 4, 9.
        GridLineSettings s = settings(1, 4, 6);
        s.Set(c.type, c.horizontal, c.vertical);
        EXPECT_EQ(s, c.expected) << c.type << " " << c.horizontal << " " << c.vertical;
    }
    GridLineSettings s = settings(1, 4, 6);
    s.SetDefaults();
    EXPECT_EQ(s, settings(0, 10, 10));
}
