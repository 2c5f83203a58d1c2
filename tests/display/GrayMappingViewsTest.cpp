#include "display/GrayMappingViews.h"

#include "display/ContrastMappingRules.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/IntensityHistogram.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/DisplayPalettes.h"

#include "TestPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The histogram and the handle bar of the contrast window, drawn without a window.
namespace
{
/// A root for the views, visible.
class Screen : public NView
{
public:
    explicit Screen(const QPoint& size) : NView(nullptr, size)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible); }
};

/// The window as the views see it: a mapping, a histogram and the values a drag gave.
class Editor : public GrayMappingEditor
{
public:
    [[nodiscard]] const MappingImageToPixmap& GetEditedMapping() const override { return mapping; }
    [[nodiscard]] const IntensityHistogram& GetHistogram() const override { return histogram; }
    void OnHandlesDragged(std::int32_t minGray, std::int32_t maxGray) override
    {
        dragged.emplace_back(minGray, maxGray);
        mapping.minGray = minGray;
        mapping.maxGray = maxGray;
    }

    MappingImageToPixmap mapping{100, 1100};
    IntensityHistogram histogram;
    std::vector<std::pair<std::int32_t, std::int32_t>> dragged;
};

XPixelBuffer DrawView(NView& view)
{
    const QPoint size = view.GetSize();
    XPixelBuffer buffer(size.x, size.y, 0);
    XBufferDrawContext context(buffer, &view);
    view.Draw(context, QRect(0, 0, size.x - 1, size.y - 1));
    return buffer;
}

std::uint32_t Entry(int m)
{
    // TestPalette: entry m is (m, 255 - m, 7).
    return std::uint32_t(m) << 16 | std::uint32_t(255 - m) << 8 | 7u;
}
} // namespace

TEST(GrayMappingViews, AFlatHistogramGivesNoCurveAndDrawsWithoutDividing)
{
    Editor editor;
    editor.histogram.SetRange(7, 7);
    for (int i = 0; i < 50; ++i)
        editor.histogram.Add(7);
    Screen screen(QPoint(200, 100));
    HistogramView view(&screen, editor);
    view.SetRect(QRect(0, 0, 199, 99));
    view.OnResized();
    view.SetRange(7, 7);
    EXPECT_EQ(view.GetCurve().GetCount(), 0);
    EXPECT_EQ(view.GetBins().GetCount(), 196);
    (void)DrawView(view);
}

TEST(GrayMappingViews, HistogramBinsScaleToTheInnerBinsAndTheCurveSpansTheHandles)
{
    Editor editor;
    editor.histogram.SetRange(0, 999);
    for (int v = 0; v < 1000; ++v)
        editor.histogram.Add(v);
    for (int i = 0; i < 5000; ++i)
        editor.histogram.Add(999); // a large end bin does not flatten the others
    editor.mapping.minGray = 250;
    editor.mapping.maxGray = 750;
    Screen screen(QPoint(104, 54));
    HistogramView view(&screen, editor);
    view.SetRect(QRect(0, 0, 103, 53));
    view.OnResized();
    view.SetRange(0, 999);
    ASSERT_EQ(view.GetBins().GetCount(), 100);
    const auto& bins = view.GetBins();
    EXPECT_EQ(*std::max_element(&bins[1], &bins[99]), 50) << "the largest inner bin fills it";
    EXPECT_GT(bins[45], 40);
    EXPECT_GT(bins[99], 50) << "the end bin is not the scale";
    int xl = 0;
    int xr = 0;
    view.GetWindowColumns(xl, xr);
    EXPECT_EQ(xl, 25);
    EXPECT_EQ(xr, 75);
    ASSERT_EQ(view.GetCurve().GetCount(), 50);
    EXPECT_EQ(view.GetCurve()[0], view.GetInner().left + xl);
    EXPECT_LE(view.GetCurve()[49], view.GetInner().left + xr);
}

// Counts stand on a logarithmic axis: a background bin of a million pixels leaves a bin of
// ten or of one visible (50 ln(1 + n) / ln(1 + 10^6) rows), and an empty bin empty.
TEST(GrayMappingViews, HistogramCountsStandOnALogarithmicAxis)
{
    Editor editor;
    editor.histogram.SetRange(0, 999);
    for (int i = 0; i < 1000000; ++i)
        editor.histogram.Add(505); // column 50
    for (int i = 0; i < 10; ++i)
        editor.histogram.Add(305); // column 30
    editor.histogram.Add(705);     // column 70
    Screen screen(QPoint(104, 54));
    HistogramView view(&screen, editor);
    view.SetRect(QRect(0, 0, 103, 53));
    view.OnResized();
    view.SetRange(0, 999);
    ASSERT_EQ(view.GetBins().GetCount(), 100);
    const auto& bins = view.GetBins();
    EXPECT_EQ(bins[50], 50);
    EXPECT_EQ(bins[30], 9);
    EXPECT_EQ(bins[70], 3);
    EXPECT_EQ(bins[20], 0);
}

TEST(GrayMappingViews, HandlesOnePixelApartShowOneColourAndADragMovesTheMax)
{
    TestPalette palette;
    Editor editor;
    editor.histogram.SetRange(100, 1100);
    editor.histogram.Add(100);
    editor.histogram.Add(1100);
    ContrastMappingRangeControl range(nullptr, editor);
    range.SetRect(QRect(0, 0, 202, 19));
    range.OnResized();
    ASSERT_EQ(range.GetBar().left, 1);
    ASSERT_EQ(range.GetBar().right, 201);

    // One pixel apart: the column at the min handle is one colour, not a division by zero.
    range.SetFractions(0.5, 0.505);
    ASSERT_EQ(range.GetMaxPosition() - range.GetMinPosition(), 1);
    const XPixelBuffer narrow = DrawView(range);
    const int top = range.GetBar().top + 2;
    EXPECT_EQ(narrow.Get(range.GetMinPosition() - 20, top) & 0xFFFFFF, Entry(0));
    EXPECT_EQ(narrow.Get(range.GetMaxPosition() + 20, top) & 0xFFFFFF, Entry(255));

    // The max handle dragged 20 pixels left: the min keeps its value, the max follows.
    editor.mapping.minGray = 300;
    editor.mapping.maxGray = 900;
    range.SetFractions(0.2, 0.8);
    const int x = range.GetMaxPosition();
    ASSERT_TRUE(range.BeginDrag(QPoint(x - 2, top)));
    range.DragTo(QPoint(x - 20, top));
    ASSERT_EQ(editor.dragged.size(), 1u);
    EXPECT_EQ(editor.dragged[0].first, 300);
    EXPECT_EQ(editor.dragged[0].second,
              ContrastMappingRules::ValueOfFraction(range.GetMaxFraction(), 100, 1100));
    EXPECT_EQ(range.GetMaxPosition(), x - 20);
    // Past the min handle: the roles swap, the old min becomes the max.
    range.DragTo(QPoint(range.GetMinPosition() - 30, top));
    EXPECT_EQ(editor.dragged.back().second, 300) << "the old min is now the max";
    EXPECT_LT(editor.dragged.back().first, 300);
}
