#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/OverviewInset.h"
#include "display/PaneGelHost.h"
#include "display/RemapMSRuns.h"
#include "display/ZoomWindow.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/MSDataAccess.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "ui/QControl.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QResource.h"
#include "view/DisplayPalettes.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// The overview thumbnail of a large cell against the bare region read it needs, the contrast
// preview of a run shown in eight panes against rebuilding the same eight pixmaps, and one
// pointer move under a zoom window.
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

// One move of the pointer under a zoom window: the zoomed area follows it and redraws its
// 400 x 400 pixels at factor 4 at once (the magnified pixels and the cross-hair).
namespace
{
/// The native window of a root pane, reduced to its size.
class BenchRootPeer : public QRootPane::Peer
{
public:
    explicit BenchRootPeer(const QPoint& size) : m_size(size) {}
    QPoint GetClientSize() override { return m_size; }
    void Invalidate(const QRect&) override {}
    void Validate(const QRect&) override {}
    QPoint ClientToScreen(const QPoint& point) override { return point; }
    QPoint ScreenToClient(const QPoint& point) override { return point; }
    bool HasFocus() override { return false; }
    bool ContainsScreenPoint(const QPoint&) override { return false; }
    QRect GetRectInParent() override { return QRect(0, 0, m_size.x - 1, m_size.y - 1); }
    void Place(const QRect& rect) override { m_size = rect.GetSize(); }
    int GetScrollPosition(QRootPane::ScrollBar) override { return 0; }
    void SetScrollPosition(QRootPane::ScrollBar, int) override {}
    QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar) override { return {}; }
    void SetScrollRange(QRootPane::ScrollBar, const QRootPane::ScrollRange&) override {}
    void ScrollPixels(const QPoint&) override {}

private:
    QPoint m_size;
};

class BenchRootPeers : public QRootPane::PeerFactory
{
public:
    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow*, bool, bool, const QPoint&,
                                            const QPoint&) override
    {
        return std::make_unique<BenchRootPeer>(QPoint(400, 400));
    }
};

/// The placeholder the zoomed area takes the place of.
class BenchPlaceholder : public QControl
{
public:
    explicit BenchPlaceholder(QControlsSupervisor* supervisor)
        : QControl(supervisor, 0, ZoomWindow::kAreaId, nullptr)
    {
    }
};

class BenchWindow : public QBaseWindow
{
public:
    BenchWindow() : QBaseWindow(nullptr) {}
};

struct ZoomWorld
{
    ZoomWorld()
    {
        BuildPalettes();
        (void)QRootPane::InstallPeerFactory(&peers);
        gel = benchrun::OpenRun();
        pane = std::make_unique<GelPane>(*gel, nullptr);
        pane->SetParent(&screen);
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
        (void)benchrun::ShowFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        new BenchPlaceholder(&window); // deleted by the area that takes its place
        area = new ZoomedAreaPane(window, QResource(ZoomWindow::kAreaId));
        area->SetZoomFactor(4.0);
    }

    BenchRootPeers peers;
    benchrun::Screen screen{QPoint(1600, 900)};
    Ptr<Gel> gel;
    std::unique_ptr<GelPane> pane;
    BenchWindow window;
    ZoomedAreaPane* area = nullptr; // owned by the window
    XPixelBuffer raster{400, 400};
};

ZoomWorld& TheZoomWorld()
{
    static ZoomWorld world;
    return world;
}

void BM_ZoomedAreaFollow(benchmark::State& state)
{
    ZoomWorld& world = TheZoomWorld();
    int step = 0;
    for (auto _ : state)
    {
        const QPoint point(400 + step % 200, 300 + step % 150);
        ++step;
        world.area->Follow(world.pane.get(), point);
        XBufferDrawContext context(world.raster, world.area);
        world.area->Draw(context, world.area->GetLocalBounds());
        benchmark::DoNotOptimize(world.raster.GetPixels().data());
    }
    QDelayedCallbackManager::Get().RemoveAll(world.area);
}
BENCHMARK(BM_ZoomedAreaFollow)->Unit(benchmark::kMicrosecond);
} // namespace
