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
#include "native/TextRaster.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/QFont.h"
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

/// The run with its peaks in kPanes panes of the screen; 1000 peaks selected and 1000 with
/// their identifier shown in the first pane, the same selection in the others.
class PeakWorld
{
public:
    PeakWorld() : m_screen(QPoint(kScreenWidth, kScreenHeight))
    {
        BuildPalettes();
        BuildColourTable();
        QFont::SetTextMetrics(&m_text);
        m_gel = OpenBenchMSRun(benchrun::EnsureRunFile());
        MappingImageToPixmap mapping;
        mapping.SetMapping(ColorMapping(0, 4000, 2.0f, 0, false));
        (void)m_gel->SetContrastMapping(mapping, false);
        benchrun::SetImportAxes(*m_gel);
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
        if (first.GetOverlayCount() != kPeaks)
            throw std::runtime_error("not an overlay per peak");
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
    TextRaster m_text; // the program's text metrics
    benchrun::Screen m_screen;
    Ptr<Gel> m_gel;
    std::vector<std::unique_ptr<GelPane>> m_panes;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

PeakWorld& ThePeakWorld()
{
    static PeakWorld world;
    return world;
}

/// The peaks whose rectangles meet the image area the pane shows.
int CountShownPeaks(GelPane& pane)
{
    const QRect visible = pane.ViewToModelArea(pane.GetLocalBounds());
    const SpotOverlayManager& layer = pane.GetSpotOverlays();
    int count = 0;
    for (int i = 0; i < layer.GetOverlayCount(); ++i)
        if (!layer.GetOverlay(i)->GetSpot().GetBounds().Intersected(visible).IsEmpty())
            ++count;
    return count;
}

/// The whole run fitted to the screen as "Fit" shows it (each axis on its own), or the middle
/// of the run at 1:1, shown as the program shows it; throws when the pane does not fill the
/// screen or does not show the peaks of that part of the run. Answers the peaks shown.
int ShowView(GelPane& pane, bool fitted)
{
    const ZoomScale zoom = fitted ? ZoomScale{float(kScreenWidth) / kColumns,
                                              float(kScreenHeight) / kRows}
                                  : ZoomScale{1.0f, 1.0f};
    const QPoint offset = fitted ? QPoint(0, 0) : QPoint(-kColumns / 2, -kRows / 2);
    if (!benchrun::ShowView(pane, zoom, offset))
        throw std::runtime_error("no frame");
    // A view that starts inside an image pixel shows one more column and row.
    const QPoint size = pane.GetSize();
    if (size.x < kScreenWidth || size.x > kScreenWidth + 1 || size.y < kScreenHeight ||
        size.y > kScreenHeight + 1 ||
        pane.GetFrameMapper() == nullptr)
        throw std::runtime_error("the pane does not fill the screen through the run's axes");
    const QRect image = pane.GetGel().GetImageRect();
    const QRect expected =
        fitted ? image
               : QRect(kColumns / 2, kRows / 2, kColumns / 2 + kScreenWidth - 1,
                       kRows / 2 + kScreenHeight - 1);
    const QRect visible = pane.ViewToModelArea(pane.GetLocalBounds()).Intersected(image);
    if (std::abs(visible.left - expected.left) > 2 || std::abs(visible.top - expected.top) > 2 ||
        std::abs(visible.right - expected.right) > 2 ||
        std::abs(visible.bottom - expected.bottom) > 2)
        throw std::runtime_error("the pane does not show the part of the run asked for");
    // Every peak when fitted; at 1:1 about the screen's share of the run's area.
    const int shown = CountShownPeaks(pane);
    const double share = double(kScreenWidth) * kScreenHeight / (double(kColumns) * kRows);
    if (fitted ? shown != kPeaks
               : (shown < kPeaks * share * 0.7 || shown > kPeaks * share * 1.3))
        throw std::runtime_error("the pane does not show the peaks of that part of the run");
    return shown;
}

/// The overlay part of a repaint in mode 3: the overlapped pass, the peaks with their outline
/// boxes, and the labels, as the pane draws them when nothing else draws in between.
void RepaintOverlays(PeakWorld& world, GelPane& pane)
{
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    const QRect bounds = pane.GetLocalBounds();
    XBufferDrawContext context(world.GetRaster(), &pane);
    const SpotOverlayManager::DrawScope scope(layer);
    KeptReplayBatch replays;
    layer.DrawPeaks(context, bounds, pane, true, true, &replays);
    layer.DrawPeaks(context, bounds, pane, false, true, &replays);
    layer.DrawLabels(context, bounds, &replays);
    replays.Flush();
    benchmark::DoNotOptimize(world.GetRaster());
}

/// Repaints of a view the pane has drawn before (the first repaints of a view are those of
/// BM_PeakOverlays_FirstRepaint). After a change, a peak's selection is toggled before each
/// repaint (untimed), so that nothing the layer may keep of an earlier drawing stands.
void RunOverlayRepaints(benchmark::State& state, bool afterChange)
{
    PeakWorld& world = ThePeakWorld();
    GelPane& pane = world.GetPane();
    const int shown = ShowView(pane, state.range(0) != 0);
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
    BaseSpotOverlay* toggled = layer.GetOverlay(kPeaks / 2);
    // However often the pane has to repaint a view before its repaints are steady.
    for (int i = 0; i < 4; ++i)
        RepaintOverlays(world, pane);
    for (auto _ : state)
    {
        if (afterChange)
        {
            state.PauseTiming();
            toggled->ChangeState(NVisualObject::kToggleSelected);
            state.ResumeTiming();
        }
        RepaintOverlays(world, pane);
    }
    state.counters["peaks"] = double(shown);
    state.counters["kept_MB"] = double(layer.GetKeptBytes()) / (1 << 20);
}

void BM_PeakOverlays_Repaint(benchmark::State& state)
{
    RunOverlayRepaints(state, false);
}
BENCHMARK(BM_PeakOverlays_Repaint)
    ->ArgName("fitted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PeakOverlays_RepaintAfterChange(benchmark::State& state)
{
    RunOverlayRepaints(state, true);
}
BENCHMARK(BM_PeakOverlays_RepaintAfterChange)
    ->ArgName("fitted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The first, second and third repaint of a view just zoomed to (the other zoom shown and
/// repainted before, untimed): range(1) names which one is timed.
void BM_PeakOverlays_FirstRepaint(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    GelPane& pane = world.GetPane();
    const bool fitted = state.range(0) != 0;
    const int timed = int(state.range(1));
    pane.GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeOutlined);
    int shown = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        (void)ShowView(pane, !fitted);
        RepaintOverlays(world, pane);
        shown = ShowView(pane, fitted);
        for (int i = 1; i < timed; ++i)
            RepaintOverlays(world, pane);
        state.ResumeTiming();
        RepaintOverlays(world, pane);
    }
    state.counters["peaks"] = double(shown);
}
BENCHMARK(BM_PeakOverlays_FirstRepaint)
    ->ArgNames({"fitted", "repaint"})
    ->ArgsProduct({{1, 0}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The baseline: the pane's own pixmap draw of the same frame, its rows already decoded: the
/// frame's values mapped to colours, then drawn.
void BM_PeakOverlays_PixmapBaseline(benchmark::State& state)
{
    PeakWorld& world = ThePeakWorld();
    GelPane& pane = world.GetPane();
    (void)ShowView(pane, state.range(0) != 0);
    const QRect bounds = pane.GetLocalBounds();
    for (auto _ : state)
    {
        if (!pane.RefreshPixmap())
            throw std::runtime_error("no pixmap");
        XBufferDrawContext context(world.GetRaster(), &pane);
        pane.DrawPixmapIn(context, bounds, false, nullptr);
        benchmark::DoNotOptimize(world.GetRaster());
    }
}
BENCHMARK(BM_PeakOverlays_PixmapBaseline)
    ->ArgName("fitted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
