#include "match/Warping1DManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum class FrameMap
{
    Identity,
    ShiftLeft2, // frame pixel = image pixel - 2
    Third,      // frame pixel = image pixel / 3
    Exchanged,  // transposed pane: (image y, image x)
};

struct TableCase
{
    const char* name;
    std::vector<float> forwardX;
    bool xUnits;
    int xMargin; // both sides of forward's column table
    std::vector<float> forwardY;
    bool yUnits;
    QRect region;
    QRect margins;
    QPoint displaySize;
    bool transposed;
    QPoint imageSize;
    FrameMap frame;
    std::vector<float> tx;
    std::vector<float> ty;
    std::vector<float> ux;
    std::vector<float> uy;
};

void Fill(NVector<float>& table, const std::vector<float>& entries, int margin)
{
    if (entries.empty())
    {
        ASSERT_TRUE(table.SetCount(0, 0, 0));
        return;
    }
    ASSERT_TRUE(table.SetCount(int(entries.size()), margin, margin));
    for (int i = -margin; i < int(entries.size()) + margin; ++i)
        table[i] = entries[std::size_t(std::clamp(i, 0, int(entries.size()) - 1))];
}

std::vector<float> Entries(const NVector<float>& table)
{
    return std::vector<float>(table.GetElements(), table.GetElements() + table.GetCount());
}

class DisplayTables : public ::testing::TestWithParam<TableCase>
{
};
} // namespace

TEST_P(DisplayTables, FollowTheForwardWarpAndInvert)
{
    const TableCase& c = GetParam();
    Warp1D forward;
    Fill(forward.GetXTable(), c.forwardX, c.xMargin);
    Fill(forward.GetYTable(), c.forwardY, 0);
    forward.SetXInAxisUnits(c.xUnits);
    forward.SetYInAxisUnits(c.yUnits);
    DisplayTableInput input;
    input.region = c.region;
    input.margins = c.margins;
    input.displaySize = c.displaySize;
    input.transposed = c.transposed;
    input.imageSize = c.imageSize;
    switch (c.frame)
    {
    case FrameMap::Identity:
        break;
    case FrameMap::ShiftLeft2:
        input.gelToPane = [](const QPoint& p) { return QPoint(p.x - 2, p.y - 2); };
        break;
    case FrameMap::Third:
        input.gelToPane = [](const QPoint& p) { return QPoint(p.x / 3, p.y / 3); };
        break;
    case FrameMap::Exchanged:
        input.gelToPane = [](const QPoint& p) { return QPoint(p.y, p.x); };
        break;
    }
    Warp1D t;
    Warp1D u;
    ASSERT_TRUE(BuildPaneDisplayTables(forward, input, t, u));
    EXPECT_EQ(Entries(t.GetXTable()), c.tx);
    EXPECT_EQ(Entries(t.GetYTable()), c.ty);
    EXPECT_EQ(Entries(u.GetXTable()), c.ux);
    EXPECT_EQ(Entries(u.GetYTable()), c.uy);
    EXPECT_FALSE(t.IsXInAxisUnits() || t.IsYInAxisUnits() || u.IsXInAxisUnits() ||
                 u.IsYInAxisUnits());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTables,
    ::testing::Values(
        // Column R.left - M.left of the warp for a display one column wide.
        TableCase{"OneColumnTakesTheRegionsFirstColumnLessTheMargin",
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0, {0, 1, 2}, true, QRect(3, 0, 8, 2),
                  QRect(2, 0, 0, 0), {1, 3}, false, {10, 3}, FrameMap::Identity,
                  {1}, {0, 1, 2}, {0}, {0, 1, 2}},
        // 30 is past the image (width 10): 9, which the frame has at 7. Frame pixels before
        // the frame repeat the entry before (0 for the first).
        TableCase{"EntriesClampedToImageAndFrameNegativesRepeat",
                  {0, 1, 4, 7, 30, 31}, true, 0, {0, 1}, true, QRect(0, 0, 5, 1),
                  QRect(0, 0, 0, 0), {6, 2}, false, {10, 4}, FrameMap::ShiftLeft2,
                  {0, 0, 2, 5, 7, 7}, {0, 0}, {0, 2, 2, 3, 3, 3, 4, 4}, {0}},
        // Another unit along x: plain positions, the warp's entries unused. Three rows over
        // five display rows: positions rounded half away from zero.
        TableCase{"OtherUnitsGivePlainPositions",
                  {9, 9, 9, 9, 9, 9}, false, 0, {0, 2, 4}, true, QRect(0, 0, 5, 2),
                  QRect(0, 0, 0, 0), {6, 5}, false, {6, 5}, FrameMap::Identity,
                  {0, 1, 2, 3, 4, 5}, {0, 2, 2, 4, 4}, {0, 1, 2, 3, 4, 5}, {0, 1, 1, 3, 3}},
        // Ten reference columns over four display columns: every third.
        TableCase{"ZoomedOutStepsThroughTheRegion",
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0, {0}, true, QRect(0, 0, 9, 0),
                  QRect(0, 0, 0, 0), {4, 1}, false, {10, 1}, FrameMap::Third,
                  {0, 1, 2, 3}, {0}, {0, 1, 2, 3}, {0}},
        // A margin reaching before the warp's columns reads its first column.
        TableCase{"MarginBeyondTheWarpIsClamped",
                  {0, 1, 2, 3}, true, 1, {0}, true, QRect(0, 0, 1, 0),
                  QRect(3, 0, 0, 0), {5, 1}, false, {20, 1}, FrameMap::Identity,
                  {0, 0, 0, 0, 1}, {0}, {0, 4}, {0}},
        // A reference without columns: every display column shows the image's first.
        TableCase{"EmptyWarpShowsTheFirstColumn",
                  {}, true, 0, {0}, true, QRect(0, 0, 3, 0),
                  QRect(0, 0, 0, 0), {3, 1}, false, {5, 1}, FrameMap::Identity,
                  {0, 0, 0}, {0}, {0}, {0}},
        // Built along the image's axes, then exchanged: T's x serves the pane's columns,
        // which are the image's rows.
        TableCase{"TransposedExchangesTheTables",
                  {0, 1, 2}, true, 0, {0, 2, 4, 6}, true, QRect(0, 0, 2, 3),
                  QRect(0, 0, 0, 0), {7, 3}, true, {3, 7}, FrameMap::Exchanged,
                  {0, 2, 2, 4, 4, 6, 6}, {0, 1, 2}, {0, 1, 1, 3, 3, 5, 5}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });
