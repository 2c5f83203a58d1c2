/*
 * Checks which gel rectangles CollectGel3DRegions hands to the 3D view. A fake sheet answers each
 * question of the region source from plain TestPane values, so a test sets up panes, runs the
 * collection once through Collect and compares the rectangles by hand-worked numbers. In the Peaks
 * mode the bounds go from a pane to the reference, are joined and widened there, and come back to
 * each shown pane. The rectangles include their right and bottom edges, so 50 to 54 is five pixels
 * wide.
 */
#include "view3d/Gel3DRegions.h"

#include <gtest/gtest.h>

#include <vector>

// Which regions the 3D view shows: selection boxes in the Region mode, the common area around
// the selected peaks carried through the alignment in the Peaks mode.
namespace
{
/// Panes of 200 x 100 images shown one to one; pane i's MS-Run lies shift[i] pixels to the
/// right of the reference's (a linear test alignment).
struct TestPane
{
    int shift = 0;
    bool hidden = false;
    bool pending = false;
    // Right and bottom lie before left and top, so a pane without a box of its own counts as
    // having an empty one and yields no region in the Region mode.
    QRect box{0, 0, -1, -1};
    std::vector<QRect> peaks;
};

class TestSheet : public Gel3DRegionSource
{
public:
    int GetPaneCount() override { return int(panes.size()); }
    int GetReferenceIndex() override { return reference; }
    bool IsHidden(int pane) override { return panes[pane].hidden; }
    bool IsFramePending(int pane) override { return panes[pane].pending; }
    void ListenToRegion(int pane) override { listened.push_back(pane); }
    bool GetSelectionBox(int pane, QRect& out) override
    {
        out = panes[pane].box;
        // A box whose corners coincide is not empty, since edges are inclusive, and so needs its
        // own test. A box that is a line, with only one pair of edges equal, still counts.
        return !out.IsEmpty() && (out.left != out.right || out.top != out.bottom);
    }
    void GetSelectedPeakBounds(int pane, std::vector<QRect>& out) override
    {
        out = panes[pane].peaks;
    }
    QPoint MapToReference(int pane, const QPoint& point) override
    {
        const int x = point.x - panes[pane].shift;
        // A point left of the reference's image has no counterpart there; the far negative x
        // stands for that. With a shift of 60, x = 40 would be -20 and becomes -32000, while x =
        // 80 becomes 20.
        return QPoint(x < 0 ? -32000 : x, point.y);
    }
    QPoint MapFromReference(int pane, const QPoint& point) override
    {
        return QPoint(point.x + panes[pane].shift, point.y);
    }
    QRect GetReferenceImageRect() override { return QRect(0, 0, 199, 99); }
    QRect GelToPaneRect(int, const QRect& rect) override { return rect; }

    std::vector<TestPane> panes;
    int reference = 0;
    std::vector<int> listened;
};

std::vector<Gel3DRegion> Collect(TestSheet& sheet, bool regionMode)
{
    std::vector<Gel3DRegion> out;
    EXPECT_TRUE(CollectGel3DRegions(sheet, regionMode, out));
    return out;
}
} // namespace

TEST(Gel3DRegions, OnePeakIsWidenedByItsSizeAndTen)
{
    TestSheet sheet;
    sheet.panes.resize(1);
    sheet.panes[0].peaks = {QRect(50, 40, 54, 42)}; // 5 x 3
    const auto regions = Collect(sheet, false);
    ASSERT_EQ(regions.size(), 1u);
    // The margin is the peak's own size plus ten on each side: 5 + 10 = 15 gives 35 to 69, and 3 +
    // 10 = 13 gives 27 to 55.
    EXPECT_EQ(regions[0].rect, QRect(35, 27, 69, 55));
}

TEST(Gel3DRegions, AlignedRunsShowTheSameAreaOfTheReference)
{
    TestSheet sheet;
    sheet.panes.resize(2);
    sheet.panes[1].shift = 20;
    sheet.panes[0].peaks = {QRect(50, 40, 54, 42)};
    sheet.panes[1].peaks = {QRect(90, 40, 92, 44)}; // 70..72 in the reference, 3 x 5
    const auto regions = Collect(sheet, false);
    ASSERT_EQ(regions.size(), 2u);
    // The common area 50..72 x 40..44, widened by 5 + 10 and heightened by 5 + 10.
    EXPECT_EQ(regions[0].pane, 0);
    EXPECT_EQ(regions[0].rect, QRect(35, 25, 87, 59));
    EXPECT_EQ(regions[1].pane, 1);
    EXPECT_EQ(regions[1].rect, QRect(55, 25, 107, 59));
}

TEST(Gel3DRegions, UnmappedCornersTakeTheReferenceImage)
{
    TestSheet sheet;
    sheet.panes.resize(2);
    sheet.panes[1].shift = 60;
    sheet.panes[1].peaks = {QRect(40, 40, 80, 42)}; // its left lies before the reference's image
    const auto regions = Collect(sheet, false);
    ASSERT_EQ(regions.size(), 2u);
    // The unmapped left edge becomes 0, the image's left, and the right edge maps to 20. The
    // margin still comes from the peak's own width in its pane, 41 + 10 = 51, and the result is
    // not cut to the image, so it starts at -51.
    EXPECT_EQ(regions[0].rect, QRect(0 - 51, 27, 20 + 51, 55));
}

TEST(Gel3DRegions, HiddenPanesNeitherCountNorShow)
{
    TestSheet sheet;
    sheet.panes.resize(2);
    sheet.panes[0].peaks = {QRect(50, 40, 54, 42)};
    sheet.panes[1].peaks = {QRect(150, 80, 190, 90)};
    sheet.panes[1].hidden = true;
    const auto regions = Collect(sheet, false);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].pane, 0);
    EXPECT_EQ(regions[0].rect, QRect(35, 27, 69, 55));
}

TEST(Gel3DRegions, NoSelectedPeakShowsNothing)
{
    TestSheet sheet;
    sheet.panes.resize(2);
    EXPECT_TRUE(Collect(sheet, false).empty());
}

TEST(Gel3DRegions, RegionModeShowsProperBoxesAndListensToEveryPane)
{
    TestSheet sheet;
    sheet.panes.resize(4);
    sheet.panes[0].box = QRect(10, 10, 40, 30);
    sheet.panes[1].box = QRect(12, 12, 12, 12); // a single point
    sheet.panes[2].box = QRect(5, 5, 50, 50);
    sheet.panes[2].hidden = true;
    const auto regions = Collect(sheet, true);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].pane, 0);
    EXPECT_EQ(regions[0].rect, QRect(10, 10, 40, 30));
    // Hidden pane 2 and the panes without a usable box are listened to as well, so a later box in
    // one of them can be noticed.
    EXPECT_EQ(sheet.listened, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Gel3DRegions, APaneWaitingForItsFrameLeavesTheViewEmpty)
{
    for (const bool regionMode : {false, true})
    {
        SCOPED_TRACE(regionMode);
        TestSheet sheet;
        sheet.panes.resize(2);
        sheet.panes[0].box = QRect(10, 10, 40, 30);
        sheet.panes[0].peaks = {QRect(50, 40, 54, 42)};
        sheet.panes[1].pending = true;
        // The list starts with an entry so that the test can tell a cleared list from an untouched
        // one. Pane 0 has data in both modes, yet the one pending pane is enough to refuse the
        // whole collection, before listening to any pane.
        std::vector<Gel3DRegion> out{{0, QRect()}};
        EXPECT_FALSE(CollectGel3DRegions(sheet, regionMode, out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(sheet.listened.empty());
    }
}
