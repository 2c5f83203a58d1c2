/*
 * Checks how plot axes turn a range and a length into ticks, scale ends and pixels, and how the
 * plot pane places its axes, maps points, draws grid lines and picks the labels to show. The pane
 * makes its axes through the two functions given to it; a test then sets length, tick spacing or
 * range on an axis before ComputeScale or Layout derives the rest. Where text sizes matter,
 * FixedMetrics is installed first, so the expected pixels do not depend on a real font. Lengths
 * count both end pixels: an axis of length 101 spans 100 pixels.
 */
#include "view/NPlotterPane.h"

#include "GridFakes.h"
#include "ui/QFont.h"
#include "view/NPlotterAxe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Six pixels a character, ten a line; installed while it lives.
class FixedMetrics : public QTextMetrics
{
public:
    // Remembers the metrics in use and puts them back on destruction, so instances have to end in
    // the reverse order of their creation. Declared first in a test, it outlives the panes that
    // measure text with it.
    FixedMetrics() : m_previous(QFont::GetTextMetrics()) { QFont::SetTextMetrics(this); }
    FixedMetrics(const FixedMetrics&) = delete;
    FixedMetrics& operator=(const FixedMetrics&) = delete;
    ~FixedMetrics() override { QFont::SetTextMetrics(m_previous); }

    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 6 * length; }
    int GetLineHeight(const QFontRecord&) override { return 10; }

private:
    QTextMetrics* m_previous;
};

// Given to a pane in place of an axis function when that axis is to be missing.
NPlotterAxe* NoAxis(NPlotterPane*)
{
    return nullptr;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct NiceCase
{
    const char* name;
    bool horizontal;
    double raw;
    double expected;
};

class NPlotterAxeNiceStep : public ::testing::TestWithParam<NiceCase>
{
};

TEST_P(NPlotterAxeNiceStep, IsOneTwoOrFiveTimesAPowerOfTen)
{
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    // The pane is built with its first axis horizontal, so the second is the vertical one.
    const NPlotterAxe& axis = GetParam().horizontal ? *pane.GetFirstAxis() : *pane.GetSecondAxis();
    EXPECT_DOUBLE_EQ(axis.NiceStep(GetParam().raw), GetParam().expected);
}

// A raw step may go down as well as up: 1.2 gives 1, 1.4 gives 2, and 4.9 passes over 5 to 10.
// Both 0.0004 and 0 end at a size of 0.001, where the axis decides the sign: positive for the
// horizontal one, negative for the vertical one although the raw step is not negative.
INSTANTIATE_TEST_SUITE_P(
    Steps, NPlotterAxeNiceStep,
    ::testing::Values(NiceCase{"PointThree", true, 0.3, 0.5}, NiceCase{"PointSeven", true, 0.7, 1},
                      NiceCase{"OnePointTwo", true, 1.2, 1}, NiceCase{"OnePointFour", true, 1.4, 2},
                      NiceCase{"DoubledRoundsToTen", true, 4.9, 10},
                      NiceCase{"NegativeKeepsItsSign", false, -0.3, -0.5},
                      NiceCase{"TinyHorizontal", true, 0.0004, 0.001},
                      NiceCase{"TinyVertical", false, 0.0004, -0.001},
                      NiceCase{"ZeroVertical", false, 0, -0.001}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase
{
    const char* name;
    bool horizontal;
    double start;
    double end;
    double step;
    // Compared with GetScaleMin, which is the start of the scale and not its smaller end: the
    // top-down case expects 100 here and 0 as scaleEnd.
    double scaleStart;
    double scaleEnd;
    // Both ends count, so 10 steps give 11 ticks.
    int ticks;
    // Negative where values fall as pixels grow.
    double pixelsPerUnit;
};

class NPlotterAxeScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(NPlotterAxeScale, FromRangeAndLength)
{
    const ScaleCase& c = GetParam();
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    NPlotterAxe& axis = c.horizontal ? *pane.GetFirstAxis() : *pane.GetSecondAxis();
    axis.SetLength(101);
    axis.SetTickSpacing(1, 10);
    axis.SetRange(c.start, c.end, 0);
    axis.ComputeScale();
    // Steps such as 0.1 have no exact binary form, hence the small tolerances here and below.
    EXPECT_NEAR(axis.GetTickStep(), c.step, 1e-12);
    EXPECT_NEAR(axis.GetScaleMin(), c.scaleStart, 1e-9);
    EXPECT_NEAR(axis.GetScaleMax(), c.scaleEnd, 1e-9);
    EXPECT_EQ(axis.GetTickCount(), c.ticks);
    EXPECT_NEAR(axis.GetPixelsPerUnit(), c.pixelsPerUnit, 1e-9);
    // The start of the scale lies on pixel 0 in all the cases, top-down and degenerate ones
    // included.
    EXPECT_EQ(axis.ValueToPixel(axis.GetScaleMin()), 0);
}

// An end that passes a tick by a tiny part of a step counts as lying on it: 1.00005 is 0.0005 of a
// step beyond 1 and keeps 11 ticks, while 1.0002 is 0.002 of a step beyond and adds a twelfth tick
// at 1.1, so that 100 pixels cover 1.1 units. A range of no width gives a single tick and a step
// of 0.001. A NaN or infinite end makes the range 0 to 1, with a positive step even on the
// vertical axis.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NPlotterAxeScale,
    ::testing::Values(
        ScaleCase{"ZeroToOne", true, 0, 1, 0.1, 0, 1, 11, 100},
        ScaleCase{"EndJustPastATick", true, 0, 1.00005, 0.1, 0, 1, 11, 100},
        ScaleCase{"EndPastTheTolerance", true, 0, 1.0002, 0.1, 0, 1.1, 12, 100 / 1.1},
        ScaleCase{"TopDownVertical", false, 100, 0, -10, 100, 0, 11, -1},
        ScaleCase{"Degenerate", true, 5, 5, 0.001, 5, 5, 1, 100},
        ScaleCase{"NaNStart", true, kNaN, 1, 0.1, 0, 1, 11, 100},
        ScaleCase{"InfiniteEnd", true, 0, kInfinity, 0.1, 0, 1, 11, 100},
        ScaleCase{"BothInfinite", false, -kInfinity, kInfinity, 0.1, 0, 1, 11, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NPlotterAxe, TopDownVerticalAxisMapsItsEndsToBothEndsOfItsLength)
{
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    NPlotterAxe& axis = *pane.GetSecondAxis();
    axis.SetLength(101);
    axis.SetRange(100, 0, 0);
    axis.ComputeScale();
    EXPECT_EQ(axis.ValueToPixel(100), 0);
    EXPECT_EQ(axis.ValueToPixel(0), 100);
    // One pixel down is one unit less: 100 - 25 = 75.
    EXPECT_DOUBLE_EQ(axis.PixelToValue(25), 75);
}

TEST(NPlotterAxe, CentredAndLinkedAxesMapThroughTheirScale)
{
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    NPlotterAxe& axis = *pane.GetFirstAxis();
    axis.centred = true;
    axis.SetOffset(20);
    axis.SetLength(101);
    axis.SetRange(0, 9, 0);
    axis.ComputeScale();
    // Centring leaves half a unit free at each end, so the range 0 to 9 takes 10 units in 100
    // pixels.
    EXPECT_DOUBLE_EQ(axis.GetPixelsPerUnit(), 10);
    EXPECT_EQ(axis.ValueToPixel(0), 25); // offset 20, half a unit 5
    EXPECT_EQ(axis.ValueToPixel(9), 115);
    // The way back: (35 - 25) / 10 = 1.
    EXPECT_DOUBLE_EQ(axis.PixelToValue(35), 1);

    NPlotterAxe linked(&pane, true, false);
    // ComputeScale is not called for the linked axis; it uses the scale of the other one. Its
    // range 0 to 90 lies over 0 to 9 there, so 45 sits where 4.5 does, and the place of 2 reads as
    // 20.
    linked.SetLinkedAxis(&axis);
    linked.SetRange(0, 90, 0);
    EXPECT_EQ(linked.ValueToPixel(45), axis.ValueToPixel(4.5));
    EXPECT_DOUBLE_EQ(linked.PixelToValue(axis.ValueToPixel(2)), 20);
    EXPECT_EQ(linked.GetTickCount(), axis.GetTickCount());
    // Tick 3 stands at 3 on the other axis and so reads 30 here. The minor step is half the step
    // of 10.
    EXPECT_DOUBLE_EQ(linked.TickValue(3), 30);
    EXPECT_DOUBLE_EQ(linked.MinorStep(), 5);
}

TEST(NPlotterPane, MissingAxesGiveUnsetCoordinatesAndZeroValues)
{
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NoAxis, true);
    pane.GetFirstAxis()->SetLength(101);
    pane.GetFirstAxis()->ComputeScale();
    // The value 0.5 falls in the middle of the 100 pixels; -32000 marks the coordinate whose axis
    // is missing.
    EXPECT_EQ(pane.ValueToPoint(0.5, 3), QPoint(50, -32000));
    // Both start at -1, so the test can tell that they are written, the 0 for the missing axis
    // included.
    double x = -1;
    double y = -1;
    pane.PointToValue(50, 7, x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_EQ(y, 0);
}

TEST(NPlotterPane, AxesArePlacedAroundThePane)
{
    FixedMetrics metrics;
    FakeRootPanePeerFactory peers;
    TestPane root;
    // Created without a parent and attached to root afterwards; it is deleted before root goes out
    // of scope.
    auto* pane = new NPlotterPane(nullptr, NPlotterPane::NewHorizontalAxis,
                                  NPlotterPane::NewVerticalAxis, true);
    pane->SetParent(&root);
    pane->SetLeftRoom(30);
    pane->SetSize(QPoint(200, 100));
    // Labels such as "0.1": 3 characters, 20 x 10 pixels.
    EXPECT_EQ(pane->GetFirstAxis()->GetMaxLabelSize(), QPoint(20, 10));
    // The left room comes off the horizontal axis: 200 - 30 = 170 pixels, from x 30 to 199. The
    // axis begins at y 100, just below the pane's last row 99.
    EXPECT_EQ(pane->GetFirstAxis()->GetLength(), 170);
    EXPECT_EQ(pane->GetFirstAxis()->GetRectIn(pane), QRect(30, 100, 199, 113));
    EXPECT_EQ(pane->GetFirstAxis()->GetLabelOffset(), QPoint(-30, 0));
    // The vertical axis ends at x 29, right beside the plot area, and reaches above and below the
    // pane's rows 0 to 99.
    EXPECT_EQ(pane->GetSecondAxis()->GetRectIn(pane), QRect(-24, -5, 29, 103));
    EXPECT_EQ(pane->GetSecondAxis()->GetLabelOffset(), QPoint(23, 5));
    EXPECT_EQ(pane->GetPlotArea(), QRect(30, 0, 199, 99));
    delete pane;
}

TEST(NPlotterPane, ExchangeAxesSwapsTheirDirections)
{
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NoAxis, true);
    pane.ExchangeAxes();
    EXPECT_FALSE(pane.IsFirstAxisHorizontal());
    // The gap moves along with the exchange: the missing second axis is now the missing first one.
    EXPECT_EQ(pane.GetFirstAxis(), nullptr);
    ASSERT_NE(pane.GetSecondAxis(), nullptr);
    EXPECT_TRUE(pane.GetSecondAxis()->IsHorizontal());
    pane.SetTopRoom(12);
    pane.SetSize(QPoint(100, 50));
    // After the exchange the top room of 12 comes off the width instead: the plot is 100 - 12 = 88
    // wide, x 0 to 87, and keeps its full height.
    EXPECT_EQ(pane.GetPlotArea(), QRect(0, 0, 87, 49));
}

TEST(NPlotterPane, VerticalSpectraPreferenceExchangesTheFirstAxis)
{
    FakeViewServices services;
    // Set before the pane is built, because the axes are expected to be exchanged as soon as the
    // constructor is done.
    services.verticalSpectra = true;
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    EXPECT_FALSE(pane.IsFirstAxisHorizontal());
    // This axis is vertical although the function given for it is NewHorizontalAxis.
    EXPECT_FALSE(pane.GetFirstAxis()->IsHorizontal());
    EXPECT_TRUE(pane.GetSecondAxis()->IsHorizontal());
}

/// A cell whose middle preferred extents are 150 x 120.
class LargeCell : public NGridCell
{
public:
    LargeCell() : NGridCell(0, false) {}
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override
    {
        widths.SetAll(150);
        heights.SetAll(120);
    }
};

TEST(NPlotterPane, FitToParentShrinksByWhatThePreferredExtentsExceed)
{
    LargeCell cell;
    cell.SetSize(QPoint(100, 130));
    auto* pane = new NPlotterPane(&cell, NPlotterPane::NewHorizontalAxis,
                                  NPlotterPane::NewVerticalAxis, true);
    EXPECT_EQ(cell.GetContent(), pane);
    pane->FitToParent();
    // The preferred width of 150 exceeds the cell's 100 by 50, which leaves 100 - 50 = 50 for the
    // pane. The preferred height of 120 fits into 130, so nothing comes off.
    EXPECT_EQ(pane->GetSize(), QPoint(50, 130));
}

TEST(NPlotterPane, DottedGridLinesAtTheTicks)
{
    Log log;
    NPlotterPane pane(nullptr, NPlotterPane::NewHorizontalAxis, NPlotterPane::NewVerticalAxis,
                      true);
    pane.SetSize(QPoint(51, 31));
    for (NPlotterAxe* axis : {pane.GetFirstAxis(), pane.GetSecondAxis()})
    {
        // At this spacing the 50 pixels across get ticks at 0, 0.5 and 1, the 30 pixels down only
        // at 0 and 1.
        axis->SetTickSpacing(1, 20);
        axis->SetRange(0, 1, 0);
        axis->ComputeScale();
    }
    pane.SetGridShown(true);
    RecordingDrawContext context(pane, log);
    log.clear();
    pane.Draw(context, QRect(0, 0, 50, 30));
    // The background has to come first, or it would cover the lines. The lines follow from the
    // last tick to the first, the vertical ones before the horizontal ones, each across the whole
    // pane.
    EXPECT_EQ(log, (Log{"fill (0,0,50,30) " + std::to_string(pane.GetBackgroundColor().red) + "," +
                            std::to_string(pane.GetBackgroundColor().green) + "," +
                            std::to_string(pane.GetBackgroundColor().blue),
                        "line (50,0)-(50,30)", "line (25,0)-(25,30)", "line (0,0)-(0,30)",
                        "line (0,30)-(50,30)", "line (0,0)-(50,0)"}));
}
} // namespace

// Labels six pixels a character: a horizontal axis too short for all of them keeps every n-th
// from the first, standing apart by the gap; labels that would meet a rectangle the plot keeps
// for itself are left out.
struct LabelCase
{
    const char* name;
    int width;
    // End of the range, which starts at 0.
    double high;
    bool keepOutAtRight;
};

class NPlotterAxeLabels : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(NPlotterAxeLabels, StandApartAndKeepOffReservedRectangles)
{
    FixedMetrics metrics;
    FakeRootPanePeerFactory peers;
    TestPane root;
    auto* pane = new NPlotterPane(nullptr, NPlotterPane::NewHorizontalAxis,
                                  NPlotterPane::NewVerticalAxis, true);
    pane->SetParent(&root);
    pane->SetSize(QPoint(GetParam().width, 100));
    NPlotterAxe& axis = *pane->GetFirstAxis();
    axis.SetRange(0, GetParam().high, 0);
    axis.Layout();
    // Enough ticks for a pattern of kept and skipped labels to show.
    ASSERT_GT(axis.GetTickCount(), 3);
    // The boxes every label would take, in the pane: each label's width at its tick.
    std::vector<QRect> all;
    for (int i = 0; i < axis.GetTickCount(); ++i)
    {
        int width = 0;
        int height = 0;
        NPlotterAxe::GetLabelFont().GetTextSize(width, height, axis.GetLabel(i));
        // Centred on its tick, kept inside the axis; 4 pixels under the pane's bottom.
        const int left =
            std::clamp(axis.TickPixel(i) - (width - 3) / 2, 0, GetParam().width - 1 - (width - 3));
        all.push_back(QRect(left, 104, left + width - 1, 104 + height - 1));
    }
    // Stays empty when nothing is reserved, so the overlap check below then holds for each box.
    QRect reserved = kEmptyRect;
    if (GetParam().keepOutAtRight)
    {
        // Covers the last 30 pixels of the axis and some beyond, over the rows where the labels
        // stand: x 170 to 210 for a width of 200.
        reserved = QRect(GetParam().width - 30, 100, GetParam().width + 10, 120);
        axis.SetLabelKeepOut({reserved});
    }
    const std::vector<QRect> shown = axis.GetLabelRects();
    ASSERT_GE(shown.size(), 2u);
    std::vector<int> kept;
    for (const QRect& box : shown)
    {
        // The match has to be exact: a label may be left out, but not moved or shortened.
        const auto at = std::find(all.begin(), all.end(), box);
        ASSERT_NE(at, all.end()) << box.left << "," << box.top << " is no label's place";
        kept.push_back(int(at - all.begin()));
        EXPECT_TRUE(QRect::Intersected(box, reserved).IsEmpty()) << box.left;
    }
    // Right edges are inclusive, so a difference of 5 means 4 free pixels between two labels.
    for (std::size_t k = 1; k < shown.size(); ++k)
        EXPECT_GE(shown[k].left - shown[k - 1].right, 5)
            << "labels " << kept[k - 1] << ", " << kept[k];
    // Evenly spaced from the first label on.
    EXPECT_EQ(kept.front(), 0);
    // The first two kept labels set the stride, and the others only have to be multiples of it.
    // With a stride of 2, labels 0, 2 and 4 pass even if 6 was dropped at the reserved end.
    const int stride = kept.size() > 1 ? kept[1] - kept[0] : 1;
    for (const int i : kept)
        EXPECT_EQ(i % stride, 0) << i;
    if (GetParam().keepOutAtRight)
    {
        // Guards the case itself: a rectangle that met no label's place would let the checks above
        // pass without testing anything.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                [&reserved](const QRect& box)
                                { return !QRect::Intersected(box, reserved).IsEmpty(); }))
            << "the reserved rectangle covers a label's place";
    }
    delete pane;
}

INSTANTIATE_TEST_SUITE_P(Axes, NPlotterAxeLabels,
                         ::testing::Values(LabelCase{"WideShortLabels", 900, 10, false},
                                           LabelCase{"NarrowLongLabels", 200, 100000, false},
                                           LabelCase{"NarrowWithAReservedEnd", 200, 100000, true},
                                           LabelCase{"WideWithAReservedEnd", 900, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });
