/*
 * Checks three calculations of a zoom view: the next factor for a plus or minus button, the text
 * that shows a factor, and the image rectangle visible around a centre. Every test runs a table of
 * literal cases through one ZoomRules function and compares the answer. No state passes from one
 * case to the next.
 */
#include "display/ZoomWindow.h"

#include <gtest/gtest.h>

#include <string>

TEST(ZoomRules, ButtonsWalkTheFactorsAndStopAt32)
{
    struct Case
    {
        double f;
        bool plus;
        double next;
    };
    // Below 1 the step works on the divisor: 0.95 is 1 / 1.0526, one less is 0.0526, and its
    // inverse is 19. For 0.97 the same sum gives 32.3, so the limit of 32 applies. Factors already
    // outside the limits, 100 and 0.001, stay as they are.
    const Case cases[] = {
        {1.0, false, 0.5},
        {1.0 / 32, false, 1.0 / 32},
        {1.0 / 31, false, 1.0 / 32},
        {31.0, true, 32.0},
        {32.0, true, 32.0},
        {0.5, true, 1.0},
        {2.5, false, 1.5},
        {1.5, false, 0.5},
        {2.0, false, 1.0},
        // A scripted factor just below 1: + must not pass 32.
        {0.99, true, 32.0},
        {0.999, true, 32.0},
        {0.97, true, 32.0},
        {0.95, true, 19.0},
        {100.0, true, 100.0},
        {0.001, false, 0.001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.f) + (c.plus ? " +" : " -"));
        EXPECT_NEAR(ZoomRules::StepFactor(c.f, c.plus), c.next, 1e-6);
    }
}

TEST(ZoomRules, FactorTextRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double f;
        const char* text;
    };
    // Below 1 the divisor is rounded, not the factor: 1 / 0.4 = 2.5 gives "/ 3".
    for (const Case& c : {Case{2.5, "x 3"}, Case{1.0, "x 1"}, Case{0.5, "/ 2"},
                          Case{1.0 / 32, "/ 32"}, Case{32.0, "x 32"}, Case{0.4, "/ 3"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(ZoomRules::FactorText(c.f).GetText()), c.text);
    }
}

TEST(ZoomRules, VisibleAreaIsCentredMovedIntoTheImageAndCutToIt)
{
    struct Case
    {
        QPoint c;
        QPoint area;
        double f;
        QPoint image;
        QRect visible;
    };
    const Case cases[] = {
        // 400 / 4 = 100 pixels across: half extent 49.
        {{200, 150}, {400, 400}, 4.0, {1000, 1000}, {151, 101, 249, 199}},
        // Near the edge: moved inside, not cut.
        {{3, 995}, {400, 400}, 4.0, {1000, 1000}, {0, 901, 98, 999}},
        // An image smaller than the area: cut to the image.
        {{10, 10}, {400, 400}, 2.0, {50, 30}, {0, 0, 49, 29}},
        // No image yet: nothing.
        {{10, 10}, {400, 400}, 2.0, {0, 0}, {0, 0, -1, -1}},
    };
    for (const Case& c : cases)
    {
        const QRect v = ZoomRules::VisibleArea(c.c, c.area, c.f, c.image);
        // For an empty result only emptiness counts; its coordinates are left open.
        if (c.visible.IsEmpty())
        {
            EXPECT_TRUE(v.IsEmpty());
            continue;
        }
        EXPECT_EQ(v.left, c.visible.left);
        EXPECT_EQ(v.top, c.visible.top);
        EXPECT_EQ(v.right, c.visible.right);
        EXPECT_EQ(v.bottom, c.visible.bottom);
    }
}
