#include "display/ContrastMappingRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace ContrastMappingRules;

TEST(ContrastMappingRules, TrackBarAndBendingConvertBothWays)
{
    struct Case
    {
        int b;
        double bending;
    };
    for (const Case& c :
         {Case{10, 5.0}, Case{-10, 0.2}, Case{0, 1.0}, Case{5, 3.0}, Case{-5, 1.0 / 3.0}})
    {
        SCOPED_TRACE(c.b);
        EXPECT_NEAR(BendingOfTrackBar(c.b), c.bending, 1e-9);
        EXPECT_EQ(TrackBarOfBending(c.bending), c.b);
    }
    // 0.5 lies between two positions: (1 / 0.5 - 1) x 2.5 = 2.5 rounds away from zero.
    EXPECT_EQ(TrackBarOfBending(0.5), -3);
    // Outside input: a bending of 0 or below is taken as the least one, at the bar's end.
    EXPECT_EQ(TrackBarOfBending(0.0), kTrackMin);
    EXPECT_EQ(TrackBarOfBending(-4.0), kTrackMin);
    EXPECT_EQ(TrackBarOfBending(1000.0), kTrackMax);
}

TEST(ContrastMappingRules, FractionsAreClampedOrderedAndZeroOnAFlatHistogram)
{
    double f1 = -1.0;
    double f2 = -1.0;
    HandleFractions(350, 600, 100, 1100, f1, f2);
    EXPECT_DOUBLE_EQ(f1, 0.25);
    EXPECT_DOUBLE_EQ(f2, 0.5);
    HandleFractions(0, 5000, 100, 1100, f1, f2);
    EXPECT_DOUBLE_EQ(f1, 0.0);
    EXPECT_DOUBLE_EQ(f2, 1.0);
    // A min above the max is shown at the max.
    HandleFractions(900, 600, 100, 1100, f1, f2);
    EXPECT_DOUBLE_EQ(f1, 0.5);
    EXPECT_DOUBLE_EQ(f2, 0.5);
    // A flat image or no MS-Run: first == last gives fraction 0, not a division by zero.
    HandleFractions(7, 7, 7, 7, f1, f2);
    EXPECT_DOUBLE_EQ(f1, 0.0);
    EXPECT_DOUBLE_EQ(f2, 0.0);
    HandleFractions(0, 65535, 0, 0, f1, f2);
    EXPECT_DOUBLE_EQ(f2, 0.0);
    EXPECT_DOUBLE_EQ(PositionFraction(5, 5, 5), 0.0);
}

TEST(ContrastMappingRules, PercentFieldsReadAndWriteWithinTheHistogram)
{
    EXPECT_EQ(std::string(PercentText(350, 100, 1100, false).GetText()), "25");
    EXPECT_EQ(ValueOfPercent(50.0, 100, 1100), 600);
    EXPECT_EQ(ValueOfPercent(0.0, 100, 1100), 100);
    EXPECT_EQ(ValueOfPercent(100.0, 100, 1100), 1100);
    // Without extent the fields show the ends.
    EXPECT_EQ(std::string(PercentText(5, 5, 5, false).GetText()), "0");
    EXPECT_EQ(std::string(PercentText(5, 5, 5, true).GetText()), "100");
}

TEST(ContrastMappingRules, RampRunsBetweenTheHandlesAndIsOneColourWithoutRoom)
{
    struct Case
    {
        int x;
        int xmin;
        int xmax;
        bool invert;
        int entry;
    };
    const Case cases[] = {
        {2, 10, 20, false, 0},
        {30, 10, 20, false, 255},
        {10, 10, 20, false, 0},
        {19, 10, 20, false, 255},
        {20, 10, 20, false, 255},
        {14, 10, 20, false, 113},
        {2, 10, 20, true, 255},
        {30, 10, 20, true, 0},
        {14, 10, 20, true, 142},
        // One pixel apart: a single colour, not a division by zero.
        {10, 10, 11, false, 0},
        {11, 10, 11, false, 0},
        {12, 10, 11, false, 255},
        {10, 10, 10, false, 0},
        {10, 10, 10, true, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " in " + std::to_string(c.xmin) + ".." +
                     std::to_string(c.xmax) + (c.invert ? " inverted" : ""));
        EXPECT_EQ(RampEntry(c.x, c.xmin, c.xmax, c.invert), c.entry);
    }
}

TEST(ContrastMappingRules, HandlesNarrowWhenClose)
{
    EXPECT_EQ(HandleWidth(0, 100), 6);
    EXPECT_EQ(HandleWidth(0, 12), 6);
    EXPECT_EQ(HandleWidth(0, 11), 5);
    EXPECT_EQ(HandleWidth(4, 8), 2);
    EXPECT_EQ(HandleWidth(4, 4), 0);
}

TEST(ContrastMappingRules, ColourStripColumnsEndWhereTheRuleSays)
{
    EXPECT_EQ(StripColumnEnd(1, 0, 256), 2);
    EXPECT_EQ(StripColumnEnd(1, 255, 256), 257);
    EXPECT_EQ(StripColumnEnd(1, 255, 298), 299);
    EXPECT_EQ(StripColumnEnd(0, 0, 100), 0); // a colour without a column of its own
}

TEST(ContrastMappingRules, DragsFollowTheGrabbedHandleAndSwapPastTheOther)
{
    // The bar from 1 to 201, handles at 50 and 150.
    {
        HandleDrag drag(1, 201, 50, 150);
        EXPECT_EQ(drag.Press(146), HandleDrag::Grab::Max);
        EXPECT_TRUE(drag.Move(120));
        EXPECT_EQ(drag.GetMin(), 50);
        EXPECT_EQ(drag.GetMax(), 120);
        EXPECT_EQ(drag.GetMinOrigin(), HandleDrag::kWasMin);
        EXPECT_EQ(drag.GetMaxOrigin(), HandleDrag::kMoved);
        EXPECT_TRUE(drag.Move(500)); // clamped to the bar
        EXPECT_EQ(drag.GetMax(), 201);
    }
    {
        // The min handle dragged past the max becomes the max; the old max is the min now.
        HandleDrag drag(1, 201, 50, 150);
        EXPECT_EQ(drag.Press(53), HandleDrag::Grab::Min);
        EXPECT_TRUE(drag.Move(180));
        EXPECT_EQ(drag.GetMin(), 150);
        EXPECT_EQ(drag.GetMax(), 180);
        EXPECT_EQ(drag.GetMinOrigin(), HandleDrag::kWasMax);
        EXPECT_EQ(drag.GetMaxOrigin(), HandleDrag::kMoved);
    }
    {
        // Between the handles both move, keeping their distance, stopped at the bar's end.
        HandleDrag drag(1, 201, 50, 150);
        EXPECT_EQ(drag.Press(100), HandleDrag::Grab::Both);
        EXPECT_TRUE(drag.Move(80));
        EXPECT_EQ(drag.GetMin(), 30);
        EXPECT_EQ(drag.GetMax(), 130);
        EXPECT_TRUE(drag.Move(0));
        EXPECT_EQ(drag.GetMin(), 1);
        EXPECT_EQ(drag.GetMax(), 101);
    }
    {
        // Equal distance: the max handle; outside both: nothing.
        HandleDrag drag(1, 201, 50, 56);
        EXPECT_EQ(drag.Press(53), HandleDrag::Grab::Max);
        HandleDrag outside(1, 201, 50, 150);
        EXPECT_EQ(outside.Press(20), HandleDrag::Grab::None);
        EXPECT_FALSE(outside.Move(40));
    }
}
