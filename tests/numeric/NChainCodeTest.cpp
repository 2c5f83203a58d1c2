/*
 * Tests a pixel path stored as a start point and a list of step codes, with its end point and
 * bounding box kept alongside. Codes run from 0 to 7 in steps of 45 degrees: 0 is right, 2 up, 4
 * left and 6 down, with y growing downwards. The helpers decode a path from its start and codes
 * alone, so the stored end and bounds are checked against an independent walk.
 */
#include "numeric/NChainCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Widened to int so that a failure prints numbers instead of characters.
std::vector<int> Codes(const NChainCode& chain)
{
    return std::vector<int>(chain.codes.begin(), chain.codes.end());
}

NChainCode FromCodes(QPoint start, const std::vector<int>& codes)
{
    NChainCode chain;
    chain.SetStart(start, 16);
    for (const int code : codes)
        chain.AddCode(std::uint8_t(code));
    return chain;
}

// The points of the path, decoded from start and codes alone.
std::vector<QPoint> Walk(const NChainCode& chain)
{
    std::vector<QPoint> points{chain.start};
    for (const std::uint8_t code : chain.codes)
        points.push_back(points.back() + NChainCode::GetStep(code));
    return points;
}

// The bounds need only contain the points here; exact boxes are checked in the tests that know
// them.
void ExpectConsistent(const NChainCode& chain)
{
    const std::vector<QPoint> points = Walk(chain);
    EXPECT_EQ(points.back(), chain.end);
    for (const QPoint& p : points)
        EXPECT_TRUE(chain.bounds.Contains(p)) << p.x << ", " << p.y;
}
} // namespace

TEST(NChainCode, NewPathIsThePixelAtOrigin)
{
    NChainCode chain(10);
    EXPECT_EQ(chain.bounds, QRect(0, 0, 0, 0));
    // Both corners of the box belong to it, so equal corners mean one pixel, not an empty box.
    EXPECT_FALSE(chain.bounds.IsEmpty());
    EXPECT_EQ(chain.codes.GetCapacity(), 10);
    chain.SetStart(QPoint(4, -2), 1024);
    EXPECT_EQ(chain.bounds, QRect(4, -2, 4, -2));
    EXPECT_EQ(chain.end, QPoint(4, -2));
}

TEST(NChainCode, AddLineFollowsBresenham)
{
    struct Case
    {
        const char* name;
        QPoint d;
        std::vector<int> codes;
    };
    // The number of codes is the larger of |dx| and |dy|, with diagonal steps mixed in for the
    // shorter side: (3, 1) is right, right-down, right.
    const std::vector<Case> cases = {
        {"None", {0, 0}, {}},
        {"Diagonal", {3, 3}, {7, 7, 7}},
        {"LeftDown", {-2, 1}, {4, 5}},
        {"Shallow", {3, 1}, {0, 7, 0}},
        {"Longer", {5, 2}, {0, 7, 0, 7, 0}},
        {"TwoOne", {2, 1}, {0, 7}},
        {"Steep", {1, 2}, {6, 7}},
        {"UpLeft", {-1, -3}, {2, 3, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NChainCode chain;
        chain.SetStart(QPoint(10, 20), 0);
        chain.AddLine(c.d);
        EXPECT_EQ(Codes(chain), c.codes);
        EXPECT_EQ(chain.end, QPoint(10, 20) + c.d);
        ExpectConsistent(chain);
    }
}

TEST(NChainCode, AddPointAppendsStepOrLine)
{
    NChainCode chain;
    chain.SetStart(QPoint(0, 0), 8);
    chain.AddPoint(QPoint(0, 0));
    EXPECT_TRUE(Codes(chain).empty());
    chain.AddPoint(QPoint(-1, 1));
    EXPECT_EQ(Codes(chain), (std::vector<int>{5}));
    // From (-1, 1) this is a move of (3, 1), too far for one code, so a line of three is added.
    chain.AddPoint(QPoint(2, 2));
    EXPECT_EQ(Codes(chain), (std::vector<int>{5, 0, 7, 0}));
    EXPECT_EQ(chain.end, QPoint(2, 2));
    EXPECT_EQ(chain.bounds, QRect(-1, 0, 2, 2));
}

// Points passed one by one come back, in order, when the codes are walked.
TEST(NChainCode, PointsRoundTrip)
{
    std::mt19937 random(31337);
    for (int trial = 0; trial < 50; ++trial)
    {
        SCOPED_TRACE(trial);
        std::vector<QPoint> points{QPoint(int(random() % 50), int(random() % 50))};
        NChainCode chain;
        chain.SetStart(points[0], 1024);
        for (int i = 0; i < 200; ++i)
        {
            const QPoint step(int(random() % 3) - 1, int(random() % 3) - 1);
            // AddPoint adds no code for a repeated point, so keeping it in the list would break
            // the comparison.
            if (step == QPoint(0, 0))
                continue;
            points.push_back(points.back() + step);
            chain.AddPoint(points.back());
        }
        EXPECT_EQ(Walk(chain), points);
        ExpectConsistent(chain);

        // A closed outline rotated to its top-left point visits the same points in turn.
        chain.LineTo(chain.start);
        // The path was closed first, because a rotation starts at another point and runs on
        // through the old start.
        NChainCode rotated;
        chain.RotateToTopLeft(rotated);
        ExpectConsistent(rotated);
        EXPECT_EQ(rotated.end, rotated.start);
        // Only top-row points left of the start's column may replace it.
        QPoint best = chain.start;
        // If no such point exists the start stays, even when it is not in the top row.
        for (const QPoint& p : Walk(chain))
            if (p.y == chain.bounds.top && p.x < best.x)
                best = p;
        EXPECT_EQ(rotated.start, best);
        // Any rotation of a list is a run inside the list written twice: 6 4 4 2 0 0 doubled
        // contains 0 0 6 4 4 2.
        std::vector<int> twice = Codes(chain);
        const std::vector<int> once = twice;
        twice.insert(twice.end(), once.begin(), once.end());
        const std::vector<int> turned = Codes(rotated);
        EXPECT_NE(std::search(twice.begin(), twice.end(), turned.begin(), turned.end()),
                  twice.end());
    }
}

TEST(NChainCode, RectangleOutline)
{
    NChainCode pixel{QRect(5, 5, 5, 5)};
    EXPECT_TRUE(Codes(pixel).empty());
    EXPECT_EQ(pixel.start, QPoint(5, 5));
    EXPECT_EQ(pixel.end, QPoint(5, 5));

    // With both corners included this is 3 x 2 pixels: one step down, two right, one up, two left.
    NChainCode box{QRect(0, 0, 2, 1)};
    EXPECT_EQ(Codes(box), (std::vector<int>{6, 0, 0, 2, 4, 4}));
    EXPECT_EQ(box.end, box.start);
    EXPECT_EQ(box.bounds, QRect(0, 0, 2, 1));
}

TEST(NChainCode, RotateToTopLeft)
{
    // Started at the right end of its top row: (2, 0) of a 3 x 2 rectangle, clockwise.
    const NChainCode fromRight = FromCodes(QPoint(2, 0), {6, 4, 4, 2, 0, 0});
    NChainCode out;
    // The top-left pixel is reached after 6, 4, 4, 2, so the result begins with the remaining 0, 0
    // and then takes those four.
    fromRight.RotateToTopLeft(out);
    EXPECT_EQ(out.start, QPoint(0, 0));
    EXPECT_EQ(Codes(out), (std::vector<int>{0, 0, 6, 4, 4, 2}));
    EXPECT_EQ(out.end, QPoint(0, 0));

    const NChainCode fromLeft = FromCodes(QPoint(0, 0), {6, 0, 0, 2, 4, 4});
    fromLeft.RotateToTopLeft(out);
    EXPECT_EQ(out.start, QPoint(0, 0));
    EXPECT_EQ(Codes(out), Codes(fromLeft));

    // Into itself.
    NChainCode self = fromRight;
    // Source and result are the same object, so the old codes must be read before they are
    // overwritten.
    self.RotateToTopLeft(self);
    EXPECT_EQ(Codes(self), (std::vector<int>{0, 0, 6, 4, 4, 2}));
}

TEST(NChainCode, MergeCorners)
{
    struct Case
    {
        const char* name;
        std::vector<int> codes;
        std::vector<int> merged;
    };
    // A pair turning right by 90 degrees becomes the diagonal between its steps; left turns stay.
    // The merged code is tried again with the next one: 0, 6 gives 7, then 7, 4 gives 6, and 6, 2
    // are opposite and stay. The last and first codes are not merged with each other.
    const std::vector<Case> cases = {
        {"UpThenRight", {2, 0}, {1}},
        {"ClockwiseSquare", {0, 0, 6, 6, 4, 4, 2, 2}, {0, 7, 5, 3, 2}},
        {"CounterClockwiseSquare", {6, 6, 0, 0, 2, 2, 4, 4}, {6, 6, 0, 0, 2, 2, 4, 4}},
        {"MergesAgain", {0, 6, 4, 2}, {6, 2}},
        {"Empty", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NChainCode chain = FromCodes(QPoint(3, 3), c.codes);
        // A merged code moves as far as the two it replaces, so the end point must not change.
        const QPoint end = chain.end;
        chain.MergeCorners();
        EXPECT_EQ(Codes(chain), c.merged);
        EXPECT_EQ(chain.start, QPoint(3, 3));
        EXPECT_EQ(chain.end, end);
        EXPECT_EQ(Walk(chain).back(), chain.end);
    }
}
