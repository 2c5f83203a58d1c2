/*
 * Checks how points and rectangles move between image pixels and zoomed pixels, above all how each
 * conversion rounds. Two parameterised suites feed tables of cases through one test body each,
 * with the conversion function itself stored in the case. A separate test compares ZoomTransform,
 * built once per scale, with ZoomRectOuter and ZoomPixelCenter over many generated rectangles. It
 * demands equal integers, so the two ways may not differ by even one pixel.
 */
#include "display/ZoomScale.h"

#include <gtest/gtest.h>

#include <climits>

#include <functional>
#include <string>

namespace
{
struct PointCase
{
    // Becomes the suffix of the generated test, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<QPoint(const QPoint&, const ZoomScale&)> convert;
    QPoint in;
    ZoomScale scale;
    QPoint expected;
};

struct RectCase
{
    const char* name;
    std::function<QRect(const QRect&, const ZoomScale&)> convert;
    QRect in;
    ZoomScale scale;
    QRect expected;
};

class ZoomPoints : public ::testing::TestWithParam<PointCase>
{
};

class ZoomRects : public ::testing::TestWithParam<RectCase>
{
};
} // namespace

TEST_P(ZoomPoints, ConvertsWithItsRounding)
{
    const PointCase& c = GetParam();
    EXPECT_EQ(c.convert(c.in, c.scale), c.expected);
}

// Centres add half a pixel before scaling: pixel 1 at 1.5 gives 1.5 x 1.5 = 2.25, hence 2.
// Unzooming cuts toward zero, so -5 / 2 = -2.5 gives -2, while zooming rounds halves away from
// zero, so -3 x 0.5 = -1.5 gives -2. With factor 1 the coordinate must come back unchanged up to
// INT_MAX, which a float cannot hold exactly.
INSTANTIATE_TEST_SUITE_P(
    Zoom, ZoomPoints,
    ::testing::Values(
        PointCase{"CenterOfFirstPixelAt1_5", ZoomPixelCenter, {0, 0}, {1.5f, 1.5f}, {1, 1}},
        PointCase{"CenterOfSecondPixelAt1_5", ZoomPixelCenter, {1, 1}, {1.5f, 1.5f}, {2, 2}},
        PointCase{"UnzoomAt1_5Truncates", UnzoomPoint, {2, 2}, {1.5f, 1.5f}, {1, 1}},
        PointCase{"UnzoomLeftOfImageTowardZero", UnzoomPoint, {-1, -1}, {2.0f, 2.0f}, {0, 0}},
        PointCase{"UnzoomFarLeftTowardZero", UnzoomPoint, {-3, -5}, {2.0f, 2.0f}, {-1, -2}},
        PointCase{"HalvesAwayFromZero", ZoomPoint, {3, -3}, {0.5f, 0.5f}, {2, -2}},
        PointCase{"NegativeCenter", ZoomPixelCenter, {-2, -1}, {1.0f, 3.0f}, {-2, -2}},
        PointCase{"AxesApart", ZoomPoint, {10, 10}, {0.25f, 4.0f}, {3, 40}},
        PointCase{"UnitCenterOfNegativePixel", ZoomPixelCenter, {-3, -7}, {1.0f, 1.0f}, {-3, -7}},
        PointCase{"UnitCenterOfExtremes", ZoomPixelCenter, {INT_MIN, INT_MAX}, {1.0f, 1.0f},
                  {INT_MIN, INT_MAX}},
        PointCase{"UnitUnzoomOfExtremes", UnzoomPoint, {INT_MIN, INT_MAX}, {1.0f, 1.0f},
                  {INT_MIN, INT_MAX}},
        PointCase{"UnitOnOneAxisOnly", UnzoomPoint, {-3, -3}, {1.0f, 2.0f}, {-3, -1}},
        // 0.7f lies below 0.7: 5 x 0.7f is just under the half.
        PointCase{"FloatFactorNotDecimal", ZoomPoint, {5, 5}, {0.7f, 0.7f}, {3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ZoomRects, ConvertsWithItsRounding)
{
    const RectCase& c = GetParam();
    EXPECT_EQ(c.convert(c.in, c.scale), c.expected);
}

// Right and bottom are inclusive. The zoomed values round corner and size apart: columns 1 to 3 at
// 1.5 start at 1.5, hence 2, and are 4.5 wide, hence 5, so they end at 6. Unzooming covers the
// pixels touched: 2 to 4 at 1.5 spans 1.33 to 3.33, hence 1 to 3. An empty rectangle keeps its
// corner and ends one before it.
INSTANTIATE_TEST_SUITE_P(
    Zoom, ZoomRects,
    ::testing::Values(
        RectCase{"OuterUnzoomAt2", UnzoomRectOuter, {0, 0, 3, 3}, {2.0f, 2.0f}, {0, 0, 1, 1}},
        RectCase{"OuterZoomAt2", ZoomRectOuter, {0, 0, 1, 1}, {2.0f, 2.0f}, {0, 0, 3, 3}},
        RectCase{"OuterZoomAt1_5", ZoomRectOuter, {1, 2, 3, 2}, {1.5f, 1.5f}, {2, 3, 6, 4}},
        RectCase{"OuterZoomOfEmptyIsEmptyAtCorner", ZoomRectOuter, {4, 6, 2, 1}, {2.0f, 2.0f},
                 {8, 12, 7, 11}},
        RectCase{"OuterUnzoomAt1_5", UnzoomRectOuter, {2, 2, 4, 4}, {1.5f, 1.5f}, {1, 1, 3, 3}},
        RectCase{"CentersNormalised", ZoomRectCenters, {3, 3, 0, 0}, {2.0f, 2.0f},
                 {1, 1, 7, 7}},
        RectCase{"UnzoomNormalised", UnzoomRect, {7, 7, 2, 2}, {2.0f, 2.0f}, {1, 1, 3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

#include <random>
#include <vector>

// The transform of a draw must give the pixels of the pane's own mapping for every rectangle:
// random rectangles at the zooms panes use, products landing exactly on halves, negative
// corners, empty and inverted rectangles, and rectangles past the exact range.
TEST(ZoomTransformTest, MapsAsZoomRectOuterAndZoomPixelCenter)
{
    std::vector<ZoomScale> scales = {{1.0f, 1.0f},         {0.096f, 0.27f},   {0.5f, 1.5f},
                                     {2.5f, 0.25f},        {3.7f, 11.3f},     {1.0f / 3, 2.0f / 3},
                                     {0.0001f, 700.123f}, {-1.25f, 0.75f},    {1e-12f, 5e5f}};
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> factor(0.01f, 40.0f);
    for (int i = 0; i < 40; ++i)
        scales.push_back({factor(random), factor(random)});

    std::uniform_int_distribution<int> coordinate(-30000, 200000);
    // An extent of -1 gives an empty rectangle and -2 an inverted one, as both edges are
    // inclusive.
    std::uniform_int_distribution<int> extent(-2, 60);
    std::uniform_int_distribution<int> huge(-(1 << 30), 1 << 30);
    long long compared = 0;
    for (const ZoomScale& scale : scales)
    {
        const ZoomTransform transform(scale);
        std::vector<QRect> rects;
        for (int i = 0; i < 4000; ++i)
        {
            const int x = coordinate(random);
            const int y = coordinate(random);
            rects.emplace_back(x, y, x + extent(random), y + extent(random));
        }
        for (int v = -8; v <= 8; ++v)
            rects.emplace_back(v, v, v + 1, v + 3);
        rects.emplace_back(0, 0, -1, -1);
        // Beyond 2^24 a float no longer holds every integer, so this rectangle and the next lie on
        // the two sides of that bound.
        rects.emplace_back(-(1 << 24) + 1, -5, (1 << 24) - 1, 5);
        rects.emplace_back(1 << 24, 1 << 24, (1 << 24) + 7, (1 << 24) + 7);
        for (int i = 0; i < 200; ++i)
        {
            const int x = huge(random);
            const int y = huge(random);
            rects.emplace_back(x, y, x + 100, y + 100);
        }
        for (const QRect& rect : rects)
        {
            ASSERT_EQ(transform.Area(rect), ZoomRectOuter(rect, scale))
                << "scale " << scale.x << " x " << scale.y << ", rect " << rect.left << ","
                << rect.top << " " << rect.right << "," << rect.bottom;
            const QPoint corner(rect.left, rect.top);
            ASSERT_EQ(transform.Point(corner), ZoomPixelCenter(corner, scale));
            ++compared;
        }
    }
    // There are 49 scales with 4220 rectangles each, 206780 in all; the bound fails the test if
    // the loops stop producing them.
    EXPECT_GT(compared, 100000);
}
