#include "display/ZoomScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
struct PointCase
{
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
        // 0.7f lies below 0.7: 5 x 0.7f is just under the half.
        PointCase{"FloatFactorNotDecimal", ZoomPoint, {5, 5}, {0.7f, 0.7f}, {3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ZoomRects, ConvertsWithItsRounding)
{
    const RectCase& c = GetParam();
    EXPECT_EQ(c.convert(c.in, c.scale), c.expected);
}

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
