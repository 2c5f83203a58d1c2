/*
 * Checks the conversion from QRect, whose right and bottom edges belong to the rectangle, to
 * wxRect's corner and size, and the clamp that turns negative sizes into empty ones.
 */
#include "native/XRects.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct RectCase
{
    const char* name;
    QRect rect;
    wxRect expected;
};

class XRectsToWx : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(XRectsToWx, GivesTheInclusiveSizeAndNeverANegativeOne)
{
    EXPECT_EQ(XRects::ToWx(GetParam().rect), GetParam().expected);
}

// A side is last - first + 1: from -2 to 7 gives 10. Anything below zero becomes 0, each side on
// its own. The unbounded case spans more than an int holds and must stop at INT_MAX rather than
// wrap.
INSTANTIATE_TEST_SUITE_P(
    Rects, XRectsToWx,
    ::testing::Values(RectCase{"OnePixel", QRect(3, 4, 3, 4), wxRect(3, 4, 1, 1)},
                      RectCase{"Wide", QRect(-2, 0, 7, 1), wxRect(-2, 0, 10, 2)},
                      RectCase{"EmptyByOne", QRect(5, 5, 4, 4), wxRect(5, 5, 0, 0)},
                      RectCase{"Inverted", QRect(10, 20, 0, 5), wxRect(10, 20, 0, 0)},
                      RectCase{"EmptyWidthOnly", QRect(0, 0, -1, 9), wxRect(0, 0, 0, 10)},
                      RectCase{"Unbounded", QRect(INT_MIN, 0, INT_MAX, 0),
                               wxRect(INT_MIN, 0, INT_MAX, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XRects, ClampedKeepsTheCornerAndMakesANegativeSideEmpty)
{
    EXPECT_EQ(XRects::Clamped(wxRect(4, 5, 6, 7)), wxRect(4, 5, 6, 7));
    EXPECT_EQ(XRects::Clamped(wxRect(4, 5, -4, 7)), wxRect(4, 5, 0, 7));
    EXPECT_EQ(XRects::Clamped(wxRect(-4, -5, 3, -1)), wxRect(-4, -5, 3, 0));
}
} // namespace
