#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageFile.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/DisplayPalettes.h"
#include "view/NView.h"

#include "BenchRun.h"
#include "PeakRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// The peak layer of a full-screen pane over the synthetic run with 100 000 peaks: the overlay
// part of a repaint against the pane's own pixmap draw, the click queries, and the collection
// of the selected peaks of several panes.
namespace
{
using benchrun::kColumns;
using benchrun::kRows;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPeaks = 100000;
constexpr int kPanes = 8;

class PeakScreen : public NView
{
public:
    PeakScreen() : NView(nullptr, QPoint(kScreenWidth, kScreenHeight))
    {
        SetRootPane(nullptr, QRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
        ChangeState(kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible); }
};

/// The run with its peaks in kPanes panes of the screen; 1000 peaks selected and 1000 with
/// their identifier shown in the first pane, the same selection in the others.
class PeakWorld
{
public:
    PeakWorld()
    {
        BuildPalettes();
        BuildColourTable();
        m_gel = OpenBenchMSRun(benchrun::EnsureRunFile());
        MappingImageToPixmap mapping;
        mapping.SetMapping(ColorMapping(0, 4000, 2.0f, 0, false));
        (void)m_gel->SetContrastMapping(mapping, false);
        benchrun::AddPeaks(*m_gel, kPeaks);
        for (int i = 0; i < kPanes; ++i)
        {
            auto pane = std::make_unique<GelPane>(*m_gel, nullptr);
            pane->SetParent(&m_screen);
            pane->ChangeState(NVisualObject::kVisibleNotSelected);
            m_panes.push_back(std::move(pane));
        }
        std::mt19937 random(77);
        SpotOverlayManager& first = m_panes[0]->GetSpotOverlays();
        std::uniform_int_distribution<int> pick(0, first.GetOverlayCount() - 1);
        for (int i = 0; i < 1000; ++i)
        {
            const int index = pick(random);
            for (const auto& pane : m_panes)
                if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlay(index))
                    overlay->ChangeState(NVisualObject::kSetSelected);
            if (BaseSpotOverlay* overlay = first.GetOverlay(pick(random)))
                overlay->SetLabel(BaseSpotOverlay::kPeakLabel, true);
        }
    }

    [[nodiscard]] GelPane& GetPane() { return *m_panes[0]; }
    [[nodiscard]] NDynamicArray<GelPane*> GetPanes() const
    {
        NDynamicArray<GelPane*> panes;
        for (const auto& pane : m_panes)
            (void)panes.Add(pane.get());
        return panes;
    }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }

private:
    PeakScreen m_screen;
    Ptr<Gel> m_gel;
    std::vector<std::unique_ptr<GelPane>> m_panes;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

PeakWorld& ThePeakWorld()
{
    static PeakWorld world;
    return world;
}

bool ShowView(GelPane& pane, bool fitted)
{
    const float z =
        fitted ? std::min(float(kScreenWidth) / kColumns, float(kScreenHeight) / kRows) : 1.0f;
    const ZoomScale zoom{z, z};
    const QPoint offset = fitted ? QPoint(0, 0) : QPoint(-kColumns / 2, -kRows / 2);
    const GelPaneMS::FrameGeometry g = pane.ComputeFrameGeometry(zoom, offset);
    GelPaneMS::ExtractFrameParam request;
    request.pane = &pane;
    request.rect = g.extraction;
    request.size = g.size;
    request.origin = g.origin;
    request.force = true;
    return pane.ExtractFrame(request) && pane.InstallFrame(g.extraction, g.size, g.origin);
}

/// The overlay part of a repaint in mode 3: the overlapped pass, the peaks with their outline
/// boxes, and the labels.
void BM_PeakOverlays_Repaint(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    GelPane& pane = world.GetPane();
    if (!ShowView(pane, state.range(0) != 0))
    {
        state.SkipWithError("no frame");
        return;
    }
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
    const QRect bounds = pane.GetLocalBounds();
    for (auto _ : state)
    {
        XBufferDrawContext context(world.GetRaster(), &pane);
        layer.DrawPeaks(context, bounds, pane, true);
        layer.DrawPeaks(context, bounds, pane, false);
        layer.DrawLabels(context, bounds);
        benchmark::DoNotOptimize(world.GetRaster());
    }
}
BENCHMARK(BM_PeakOverlays_Repaint)
    ->ArgName("fitted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

/// The baseline: the pane's own pixmap draw of the same frame, its rows already decoded.
void BM_PeakOverlays_PixmapBaseline(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    GelPane& pane = world.GetPane();
    if (!ShowView(pane, state.range(0) != 0))
    {
        state.SkipWithError("no frame");
        return;
    }
    const QRect bounds = pane.GetLocalBounds();
    for (auto _ : state)
    {
        XBufferDrawContext context(world.GetRaster(), &pane);
        pane.DrawPixmapIn(context, bounds, false, nullptr);
        benchmark::DoNotOptimize(world.GetRaster());
    }
}
BENCHMARK(BM_PeakOverlays_PixmapBaseline)
    ->ArgName("fitted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

/// A click: the overlay at a random point, and the overlays of an 11 x 11 square there.
void BM_PeakOverlays_ClickQueries(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    SpotOverlayManager& layer = world.GetPane().GetSpotOverlays();
    std::mt19937 random(99);
    std::uniform_int_distribution<int> xs(0, kColumns - 1);
    std::uniform_int_distribution<int> ys(0, kRows - 1);
    NDynamicArray<BaseSpotOverlay*> found;
    for (auto _ : state)
    {
        const QPoint p(xs(random), ys(random));
        benchmark::DoNotOptimize(layer.FindOverlayAt(p, true));
        benchmark::DoNotOptimize(
            layer.GetOverlaysInRegion(QRect(p.x - 5, p.y - 5, p.x + 5, p.y + 5), found));
    }
}
BENCHMARK(BM_PeakOverlays_ClickQueries)->Unit(benchmark::kMicrosecond);

/// The selected peaks of the eight panes, each once.
void BM_PeakOverlays_CollectOfPanes(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    const NDynamicArray<GelPane*> panes = world.GetPanes();
    NDynamicArray<BaseSpot*> peaks;
    for (auto _ : state)
    {
        (void)peaks.SetCount(0);
        CollectSelectedPeaksOfPanes(panes, peaks);
        benchmark::DoNotOptimize(peaks.GetCount());
    }
}
BENCHMARK(BM_PeakOverlays_CollectOfPanes)->Unit(benchmark::kMillisecond);
} // namespace
