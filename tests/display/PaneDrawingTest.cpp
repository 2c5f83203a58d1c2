#include "display/GelPaneMS.h"

#include "msrun/Gel.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include "PaneRaster.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "TestPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// A pane of a small MS image file is drawn into our raster, exported as PNG and read back with
// ImageMagick's convert: every pixel shows the image pixel its position unzooms to, in whole
// blocks, and the image edges show only while a frame is being read.
namespace
{
/// The test palette's colour of the MS-Run's display level of image pixel p.
std::uint32_t ColourOf(const Gel& gel, const QPoint& p)
{
    const MappingImageToPixmap& mapping = *const_cast<Gel&>(gel).GetContrastMapping();
    const int levels = std::min(mapping.GetLevels().GetCount(), 256);
    const int m = std::min(mapping.FindLevel(PixelValue(p.x, p.y)), levels - 1);
    return std::uint32_t(m) << 16 | std::uint32_t(255 - m) << 8 | 7u;
}

/// The colour table's background (1) and frame edge (14) entries, distinct while it lives.
class EdgeColours
{
public:
    EdgeColours() : m_background(GlobalColorTable::Get(1)), m_edge(GlobalColorTable::Get(14))
    {
        GlobalColorTable::Set(1, QColor(255, 255, 255));
        GlobalColorTable::Set(14, QColor(255, 0, 255));
    }
    EdgeColours(const EdgeColours&) = delete;
    EdgeColours& operator=(const EdgeColours&) = delete;
    ~EdgeColours()
    {
        GlobalColorTable::Set(1, m_background);
        GlobalColorTable::Set(14, m_edge);
    }

private:
    QColor m_background;
    QColor m_edge;
};

class PaneDrawing : public ::testing::TestWithParam<float>
{
protected:
    EdgeColours m_colours;
    TestPalette m_palette;
    IdlePump m_pump;
    TempFolder m_folder;
};
} // namespace

TEST_P(PaneDrawing, ShowsWholeBlocksAndEdgesOnlyWhileLoading)
{
    const float zoom = GetParam();
    const int width = 6;
    const int height = 4;
    WriteIms(m_folder / "small.ims", width, height);
    Ptr<Gel> gel = OpenRun(m_folder / "small.ims");
    const QRect outer = ZoomRectOuter(QRect(0, 0, width - 1, height - 1), ZoomScale{zoom, zoom});
    ClipView clip(outer.GetSize());
    ReadGate gate;
    gate.Close();
    TestPane pane(&clip, *gel, &gate);
    pane.SetZoomAndOffset(ZoomScale{zoom, zoom}, QPoint(0, 0));
    m_pump.Pump();
    gate.WaitForReads(1);

    // Loading: nothing is shown yet but the background and the four image edges.
    const std::uint32_t edge = QDrawContext::ColourOf(14);
    const Pixels loading = DrawAndReadBack(pane, m_folder / "loading.png");
    const QPoint first = ZoomPixelCenter(QPoint(0, 0), pane.GetZoom());
    const QPoint last = ZoomPixelCenter(QPoint(width - 1, height - 1), pane.GetZoom());
    for (const auto& [at, colour] : loading)
    {
        // The outline of the pixel centres; the top line starts one left of it and the right
        // line one above it.
        const QPoint p(at.first, at.second);
        const bool onEdge = ((p.x == first.x || p.x == last.x) && p.y >= first.y && p.y <= last.y) ||
                            ((p.y == first.y || p.y == last.y) && p.x >= first.x && p.x <= last.x) ||
                            p == QPoint(first.x - 1, first.y) || p == QPoint(last.x, first.y - 1);
        EXPECT_EQ(colour == edge, onEdge) << at.first << "," << at.second;
    }

    gate.Open();
    m_pump.WaitForWorker({&pane});
    m_pump.Pump();
    ASSERT_EQ(pane.GetState(), GelPaneMS::kIdle);
    ASSERT_EQ(pane.GetSize(), outer.GetSize());
    const Pixels shown = DrawAndReadBack(pane, m_folder / "shown.png");
    ASSERT_EQ(int(shown.size()), outer.GetSize().x * outer.GetSize().y);
    for (const auto& [at, colour] : shown)
    {
        const QPoint source = UnzoomPoint(QPoint(at.first, at.second), pane.GetZoom());
        EXPECT_EQ(colour, ColourOf(*gel, source)) << at.first << "," << at.second;
        EXPECT_NE(colour, edge);
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, PaneDrawing, ::testing::Values(1.5f, 2.0f),
                         [](const auto& info) { return info.param == 2.0f ? "Two" : "OneAndHalf"; });
