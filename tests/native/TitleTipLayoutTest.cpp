/*
 * Checks with plain numbers where the tip for a cut-off text goes, when none is due, which points
 * its hover rectangle holds and when two presses make a double click. Placement runs from a table
 * that gives each case its inputs and the expected rectangle or none. Sizes, times and the screen
 * area are passed in, so no window, font or clock takes part.
 */
#include "native/TitleTipLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// A 1024 x 768 screen without panels, inclusive.
constexpr QRect kWorkArea(0, 0, 1023, 767);

// The tip starts at the item's corner plus the offsets and ends one past the text's size: top 50 +
// 1 = 51, bottom 51 + 16 + 1 = 68 in the first case.
struct PlaceCase
{
    const char* name;
    QRect item; // native, screen
    QPoint textSize;
    int xOffset;
    int yOffset;
    bool force;
    // No value means no tip is due, as when the text fits and force is false.
    std::optional<QRect> expected;
};

class TitleTipPlace : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(TitleTipPlace, PlacesOrDeclines)
{
    const PlaceCase& c = GetParam();
    const std::optional<QRect> tip =
        TitleTipLayout::Place(c.item, c.textSize, c.xOffset, c.yOffset, c.force, kWorkArea);
    // Stops the test when just one side has a value, since *c.expected below may be read only if
    // it holds one.
    ASSERT_EQ(tip.has_value(), c.expected.has_value());
    if (tip)
    {
        EXPECT_EQ(*tip, *c.expected);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleTipPlace,
    ::testing::Values(
        // The tip ends at 102 + 80 + 1 = 183, past the item's 160 - 2.
        PlaceCase{"CutTextAtItsOffsets", {100, 50, 160, 66}, {80, 16}, 2, 1, false,
                  QRect(102, 51, 183, 68)},
        PlaceCase{"FittingTextDeclined", {100, 50, 200, 66}, {80, 16}, 2, 1, false, std::nullopt},
        PlaceCase{"FittingTextForced", {100, 50, 200, 66}, {80, 16}, 2, 1, true,
                  QRect(102, 51, 183, 68)},
        // 185 - 2 reaches the tip's right exactly: fits; one pixel less does not.
        PlaceCase{"ExactFitDeclined", {100, 50, 185, 66}, {80, 16}, 2, 1, false, std::nullopt},
        PlaceCase{"OnePixelShortShown", {100, 50, 184, 66}, {80, 16}, 2, 1, false,
                  QRect(102, 51, 183, 68)},
        // A point item, as a root pane passes it, never holds the text.
        PlaceCase{"PointItemShown", {500, 400, 500, 400}, {60, 15}, 4, 20, false,
                  QRect(504, 420, 565, 436)},
        // 952 + 101 passes 1024: right becomes 950 - 2, left 948 - 101.
        PlaceCase{"RightEdgeMovesLeftOfItem", {950, 300, 980, 316}, {100, 16}, 2, 1, false,
                  QRect(847, 301, 948, 318)},
        PlaceCase{"EndingAtRightEdgeStays", {921, 300, 930, 316}, {100, 16}, 2, 1, false,
                  QRect(923, 301, 1024, 318)},
        // 753 + 17 passes 768: bottom becomes 750 - 3, top 747 - 17.
        PlaceCase{"BottomEdgeMovesAboveItem", {100, 750, 160, 766}, {80, 16}, 2, 3, false,
                  QRect(102, 730, 183, 747)},
        PlaceCase{"EndingAtBottomEdgeStays", {100, 750, 160, 766}, {80, 16}, 2, 1, false,
                  QRect(102, 751, 183, 768)},
        PlaceCase{"CornerMovesBoth", {950, 750, 980, 766}, {100, 16}, 2, 3, false,
                  QRect(847, 730, 948, 747)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TitleTipLayout, HoverRectIsTheGivenOneOrTheItemGrown)
{
    int xOffset = 5;
    int yOffset = 6;
    // A given rectangle keeps its offsets and grows by one at right and bottom alone, because
    // those edges are exclusive in a hover rectangle.
    const QRect given(10, 20, 110, 60);
    EXPECT_EQ(TitleTipLayout::MakeHoverRect(QRect(30, 40, 90, 56), &given, xOffset, yOffset),
              QRect(10, 20, 111, 61));
    EXPECT_EQ(xOffset, 5);
    EXPECT_EQ(yOffset, 6);

    // Without one the offsets are dropped: the tip goes right over the item.
    EXPECT_EQ(TitleTipLayout::MakeHoverRect(QRect(30, 40, 90, 56), nullptr, xOffset, yOffset),
              QRect(29, 39, 91, 57));
    EXPECT_EQ(xOffset, 0);
    EXPECT_EQ(yOffset, 0);
}

TEST(TitleTipLayout, HoverRectExcludesRightAndBottom)
{
    const QRect hover(29, 39, 91, 57);
    // Point (90, 56) is the last inside, as 91 and 57 are already out.
    const struct
    {
        QPoint point;
        bool inside;
    } cases[] = {{{29, 39}, true},  {{90, 56}, true},  {{91, 56}, false},
                 {{90, 57}, false}, {{28, 40}, false}, {{40, 38}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(TitleTipLayout::IsInside(hover, c.point), c.inside);
    }
}

TEST(TitleTipLayout, DoubleClickNeedsAPressWithinTheTime)
{
    // The limit of 500 is inclusive: 1500 - 1000 passes and 501 does not. A last press of -1
    // stands for none and must be refused, although 100 - (-1) = 101 is within the limit; a
    // negative difference is refused too.
    const struct
    {
        const char* name;
        std::int64_t last;
        std::int64_t now;
        bool expected;
    } cases[] = {{"NoPressYet", -1, 100, false},
                 {"SameTick", 1000, 1000, true},
                 {"AtTheLimit", 1000, 1500, true},
                 {"OneTooLate", 1000, 1501, false},
                 {"ClockBehind", 1000, 900, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TitleTipLayout::IsDoubleClick(c.last, c.now, 500), c.expected);
    }
}
} // namespace
