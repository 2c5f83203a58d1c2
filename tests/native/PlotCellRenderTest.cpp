#include "native/XOffscreenRender.h"

#include "ImageTools.h"
#include "TestOutput.h"
#include "native/TextRaster.h"
#include "native/XPixelBuffer.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

// A plot cell rendered off screen the way exports and the clipboard render it, read back from a
// PNG file by ImageMagick; and a grid's background probed in the raster.
namespace
{
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kOutline = 0xE01020;
constexpr std::uint32_t kGridDot = 0xCDCDCD;
constexpr std::uint32_t kGridGap = 0xE1E1E1;

std::uint32_t Rgb(const QColor& color)
{
    return std::uint32_t(color.red) << 16 | std::uint32_t(color.green) << 8 | color.blue;
}

/// A plot pane that draws its selectable objects and their selection over its plot area.
class ScatterPane : public NPlotterPane
{
public:
    explicit ScatterPane(NGridCell* host)
        : NPlotterPane(host, NewHorizontalAxis, NewVerticalAxis, true),
          objects(this, NSelectableObjectsContainer::kSquare, 9, 3, nullptr, nullptr)
    {
    }

    void Draw(QDrawContext& context, const QRect& rect) override
    {
        // The pane fills its plot area only: the room for the labels is the plot's to paint.
        context.FillRectRGB(rect, QColor(240, 240, 240));
        NPlotterPane::Draw(context, rect);
        objects.DrawTo(context, rect);
        objects.DrawSelection(context);
    }

    NSelectableObjectsContainer objects;
};

/// A framed cell shown at the root of its tree.
class PlotCell : public NGridCell
{
public:
    PlotCell() : NGridCell(0, true) {}
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    QColor GetBackgroundColor() const override { return QColor(240, 240, 240); }
};

/// Colour-table entries the drawing uses, and text measured by the raster that draws it.
class PlotColours : public ::testing::Test
{
protected:
    PlotColours() : m_previousMetrics(QFont::GetTextMetrics())
    {
        QFont::SetTextMetrics(&m_raster);
        GlobalColorTable::Set(0, QColor(255, 255, 255));
        GlobalColorTable::Set(1, QColor(0, 0, 0));
        GlobalColorTable::Set(4, QColor(0xE0, 0x10, 0x20));
        GlobalColorTable::Set(9, QColor(0, 0, 200));
        GlobalColorTable::Set(12, QColor(255, 255, 255));
        for (int entry : {35, 36, 42, 43})
            GlobalColorTable::Set(entry, QColor(128, 128, 128));
        GlobalColorTable::Set(44, QColor(255, 255, 255, 1));
        GlobalColorTable::Set(64, QColor(255, 255, 240));
    }
    ~PlotColours() override { QFont::SetTextMetrics(m_previousMetrics); }

private:
    TextRaster m_raster;
    QTextMetrics* m_previousMetrics;
};

using PlotCellRender = PlotColours;

TEST_F(PlotCellRender, TicksGridDotsAndOutlinesReadBackFromThePng)
{
    PlotCell cell;
    cell.SetSize(QPoint(320, 240));
    auto* pane = new ScatterPane(&cell);
    pane->SetLeftRoom(40);
    pane->SetGridShown(true);
    pane->SetSize(QPoint(300, 210));
    for (NPlotterAxe* axis : {pane->GetFirstAxis(), pane->GetSecondAxis()})
    {
        axis->SetTickSpacing(1, 40);
        axis->SetRange(0, 100, 0);
    }
    pane->GetSecondAxis()->SetRange(100, 0, 0);
    pane->GetFirstAxis()->SetLength(300 - 40);
    pane->GetFirstAxis()->ComputeScale();
    pane->GetSecondAxis()->ComputeScale();
    // Six points; three selected, 15 (two of them together) apart, one current.
    const QPoint points[] = {QPoint(80, 40), QPoint(95, 40), QPoint(200, 150),
                             QPoint(230, 60), QPoint(260, 150), QPoint(120, 170)};
    for (int i = 0; i < 6; ++i)
        pane->objects.AddObject(new NSelectableObject(i, points[i]));
    for (int i : {0, 1, 2})
        pane->objects.GetObject(i)->ChangeState(NVisualObject::kSetSelected);
    pane->objects.SetCurrent(2);
    pane->objects.InvalidateOutlines();
    cell.ChangeState(NVisualObject::kVisibleNotSelected);
    cell.UpdateSubtree();

    const std::string path = (OutputFolder() / "plot-cell.png").string();
    ASSERT_TRUE(ExportViewAsPNG(path.c_str(), cell, kEmptyRect));
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const auto pixels = PixelsByConvert(path);
    ASSERT_EQ(pixels.size(), 320u * 240u);
    const auto at = [&](int x, int y) { return pixels.at({x + 2, y + 2}); }; // pane pixels

    const NPlotterAxe& horizontal = *pane->GetFirstAxis();
    ASSERT_GE(horizontal.GetTickCount(), 3);
    for (int i = 0; i < horizontal.GetTickCount(); ++i)
    {
        SCOPED_TRACE(i);
        const int x = horizontal.TickPixel(i);
        EXPECT_EQ(at(x, 210 + 1), kBlack);
        EXPECT_EQ(at(x, 210 + 3), kBlack);
    }
    const NPlotterAxe& vertical = *pane->GetSecondAxis();
    for (int i = 0; i < vertical.GetTickCount(); ++i)
        EXPECT_EQ(at(40 - 1 - 3, vertical.TickPixel(i)), kBlack) << i;

    // The grid line of an inner tick, away from the points, in alternating runs of its two
    // colours.
    const int x = horizontal.TickPixel(1);
    std::set<std::uint32_t> colours;
    int changes = 0;
    for (int y = 100; y < 130; ++y)
    {
        colours.insert(at(x, y));
        changes += at(x, y) != at(x, y + 1) ? 1 : 0;
    }
    EXPECT_EQ(colours, (std::set<std::uint32_t>{kGridDot, kGridGap}));
    EXPECT_GE(changes, 4);

    // One outline around the two close points, three pixels wide in entry 4.
    const QRect box(80 - 13, 40 - 13, 95 + 13, 40 + 13);
    int run = 0;
    int longest = 0;
    for (int px = box.left - 3; px <= box.left + 3; ++px)
    {
        run = at(px, 40) == kOutline ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, 3);
    EXPECT_EQ(at(box.right, 40), kOutline);
    // The unselected points in colour 9, the selected in entry 4.
    EXPECT_EQ(at(230 - 3, 60), 0x0000C8u);
    EXPECT_EQ(at(200 - 3, 150), kOutline);
    EXPECT_EQ(at(150, 100), kWhite);
}

/// A cell that fills itself in one colour.
class FilledCell : public NGridCell
{
public:
    FilledCell() : NGridCell(0, false) {}
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        context.FillRectRGB(rect, QColor(0, 160, 0));
    }
};

/// A grid with its own background, shown at the root of its tree.
class RootGrid : public NGridPane
{
public:
    RootGrid() : NGridPane(nullptr, nullptr) {}
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    QColor GetBackgroundColor() const override { return QColor(200, 20, 20); }
};

TEST_F(PlotColours, GridPaintsItsBackgroundWhereTheLastPageHasNoCell)
{
    RootGrid grid;
    grid.SetSize(QPoint(200, 200));
    grid.SetRootPane(nullptr, QRect(0, 0, 199, 199));
    for (int i = 0; i < 7; ++i)
        grid.AddCell(new FilledCell);
    grid.SetGridSize(2, 2);
    grid.ChangeState(NVisualObject::kVisibleNotSelected);
    grid.UpdateSubtree();
    for (const int page : {0, 1})
    {
        SCOPED_TRACE(page);
        (void)grid.GoToPage(page);
        XPixelBuffer buffer;
        RenderViewInto(buffer, grid, QRect(0, 0, 199, 199));
        const std::uint32_t last = page == 1 ? Rgb(QColor(200, 20, 20)) : 0x00A000u;
        EXPECT_EQ(buffer.Get(50, 50), 0x00A000u);
        EXPECT_EQ(buffer.Get(50, 150), 0x00A000u);
        EXPECT_EQ(buffer.Get(150, 150), last);
        EXPECT_EQ(buffer.Get(199, 199), last);
    }
}
} // namespace
