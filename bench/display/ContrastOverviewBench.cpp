#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/OverviewInset.h"
#include "display/PaneGelHost.h"
#include "display/RemapMSRuns.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/MSDataAccess.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view/DisplayPalettes.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// The overview thumbnail of a large cell against the bare region read it needs, and the
// contrast preview of a run shown in eight panes against rebuilding the same eight pixmaps.
namespace
{
using benchrun::kColumns;
using benchrun::kRows;

/// Every pane shows its overview.
class OverviewHost : public GelPaneHost
{
public:
    bool ShowsOverview() override { return true; }
};

struct OverviewWorld
{
    OverviewWorld()
    {
        BuildPalettes();
        (void)GelPaneHost::Install(&host);
        gel = benchrun::OpenRun();
        pane = std::make_unique<GelPane>(*gel, nullptr);
        pane->SetParent(&cell);
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
        (void)benchrun::ShowFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    }

    OverviewHost host;
    benchrun::Screen cell{QPoint(1600, 900)};
    Ptr<Gel> gel;
    std::unique_ptr<GelPane> pane;
    XPixelBuffer raster{1600, 900};
};

OverviewWorld& TheOverviewWorld()
{
    static OverviewWorld world;
    return world;
}

// Baseline: the whole run read at the thumbnail's 400 x 225.
void BM_OverviewThumbnail_Baseline(benchmark::State& state)
{
    OverviewWorld& world = TheOverviewWorld();
    NImage<std::int32_t> image;
    for (auto _ : state)
    {
        const bool read = world.gel->GetDataAccess()->ReadRegion(0, 0, kColumns - 1, kRows - 1,
                                                                 QPoint(400, 225), image, nullptr);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_OverviewThumbnail_Baseline)->Unit(benchmark::kMillisecond);

// The inset of a 1600 x 900 cell built afresh: the read, the 16-bit copy, the pixmap and the
// drawing with its frame.
void BM_OverviewThumbnail(benchmark::State& state)
{
    OverviewWorld& world = TheOverviewWorld();
    XBufferDrawContext context(world.raster, &world.cell);
    for (auto _ : state)
    {
        world.pane->GetOverviewInset().ReleasePixmap();
        world.pane->GetOverviewInset().Draw(context);
        benchmark::DoNotOptimize(world.pane->GetOverviewInset().GetPixmap());
    }
}
BENCHMARK(BM_OverviewThumbnail)->Unit(benchmark::kMillisecond);

/// One run shown in eight 960 x 540 panes at 1:1 in different places.
struct PreviewWorld
{
    PreviewWorld()
    {
        BuildPalettes();
        (void)GelHost::Install(&host);
        gel = benchrun::OpenRun();
        for (int i = 0; i < 8; ++i)
        {
            screens.push_back(std::make_unique<benchrun::Screen>(QPoint(960, 540)));
            auto pane = std::make_unique<GelPane>(*gel, nullptr);
            pane->SetParent(screens.back().get());
            pane->ChangeState(NVisualObject::kVisibleNotSelected);
            (void)benchrun::ShowFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(-2000 * i, -400 * i));
            panes.push_back(std::move(pane));
        }
        (void)gels.Add(gel.Get());
    }

    PaneGelHost host;
    Ptr<Gel> gel;
    std::vector<std::unique_ptr<benchrun::Screen>> screens;
    std::vector<std::unique_ptr<GelPane>> panes;
    NDynamicArray<Gel*> gels;
};

PreviewWorld& ThePreviewWorld()
{
    static PreviewWorld world;
    return world;
}

// Baseline: the eight pixmaps rebuilt from their frames with the mapping unchanged.
void BM_ContrastPreview_Baseline(benchmark::State& state)
{
    PreviewWorld& world = ThePreviewWorld();
    for (auto _ : state)
        for (const std::unique_ptr<GelPane>& pane : world.panes)
            benchmark::DoNotOptimize(pane->RefreshPixmap());
}
BENCHMARK(BM_ContrastPreview_Baseline)->Unit(benchmark::kMillisecond);

// The contrast preview: the run remapped, alternating between two windows so that every
// iteration changes the mapping and rebuilds the eight pixmaps.
void BM_ContrastPreview(benchmark::State& state)
{
    PreviewWorld& world = ThePreviewWorld();
    MappingImageToPixmap mappings[2];
    mappings[0].SetMapping(ColorMapping(0, 3000, 1.5f, 0, false));
    mappings[1].SetMapping(ColorMapping(10, 5000, 0.8f, 4, false));
    int i = 0;
    for (auto _ : state)
    {
        RemapMSRuns(world.gels, mappings[i], nullptr);
        i = 1 - i;
    }
}
BENCHMARK(BM_ContrastPreview)->Unit(benchmark::kMillisecond);
} // namespace
