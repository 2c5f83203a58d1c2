// The 3D pane's load on Mesa's llvmpipe, off screen (EGL pbuffer of 700 x 700): four regions of
// 3000 x 3000 pixels of a synthetic 20000 x 4000 MS-Run, read through the real data access, up
// to the first frame. Beside the whole, its parts measured alone: the four region reads at the
// reduced size (with the conversion to 16-bit images), the height-field and display-list builds,
// and a frame. The pane adds no cost of its own when the whole stays near the sum of its parts.
// Run with LP_NUM_THREADS=8 for the renderer's threads.
#include "EglSurface.h"
#include "SyntheticMSRun.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "ui/QFont.h"
#include "view/QRootPane.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPaneReport.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int kSurface = 700;
constexpr int kRunWidth = 20000;
constexpr int kRunHeight = 4000;
constexpr int kRegion = 3000;

/// The pane's native window: the pbuffer.
class PbufferPeer : public QRootPane::Peer
{
public:
    explicit PbufferPeer(QGLSurface& surface) : m_surface(surface) {}
    QGLSurface* GetGLSurface() override { return &m_surface; }
    QPoint GetClientSize() override { return QPoint(kSurface, kSurface); }
    void Invalidate(const QRect&) override {}
    void Validate(const QRect&) override {}
    QPoint ClientToScreen(const QPoint& point) override { return point; }
    QPoint ScreenToClient(const QPoint& point) override { return point; }
    bool HasFocus() override { return false; }
    bool ContainsScreenPoint(const QPoint&) override { return false; }
    QRect GetRectInParent() override { return QRect(0, 0, kSurface - 1, kSurface - 1); }
    void Place(const QRect&) override {}
    int GetScrollPosition(QRootPane::ScrollBar) override { return 0; }
    void SetScrollPosition(QRootPane::ScrollBar, int) override {}
    QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar) override { return {}; }
    void SetScrollRange(QRootPane::ScrollBar, const QRootPane::ScrollRange&) override {}
    void ScrollPixels(const QPoint&) override {}

private:
    QGLSurface& m_surface;
};

class PbufferPeers : public QRootPane::PeerFactory
{
public:
    explicit PbufferPeers(QGLSurface& surface) : m_surface(surface)
    {
        (void)QRootPane::InstallPeerFactory(this);
    }
    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow*, bool, bool, const QPoint&,
                                            const QPoint&) override
    {
        return std::make_unique<PbufferPeer>(m_surface);
    }

private:
    QGLSurface& m_surface;
};

class BenchReport : public Gel3DPaneReport
{
public:
    Sheet* GetReportSheet() const override { return sheet; }
    int GetSynchronizationMode() const override { return kRegion; }
    bool HasHiddenViews() const override { return false; }
    bool IsSynchronizationSuspended() const override { return false; }
    QFont GetReportFont() const override { return QFont(); }
    bool HandlePaneCommand(QMessage&) override { return false; }
    void StopAnimations() override {}

    Sheet* sheet = nullptr;
};

/// The run, written once under $TMPDIR and kept for later runs; four panes of it in a sheet;
/// the pane on the pbuffer.
struct World
{
    World() : surface(kSurface, kSurface), peers(surface)
    {
        gel = OpenBenchMSRun(EnsureSyntheticMSRunFile("3d-run-20000x4000", kRunWidth, kRunHeight));
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        sheet.reset(NewSheetOfKind(nullptr, NStr("Runs"), 0));
        for (int i = 0; i < 4; ++i)
        {
            GelPane* pane = sheet->AddPane(*gel, NStr(i < 2 ? "A" : "B"), 0);
            // Four regions apart from each other, so that no read finds another's rows.
            data.push_back({pane, QRect(i * 4500, (i % 2) * 900, i * 4500 + kRegion - 1,
                                        (i % 2) * 900 + kRegion - 1)});
        }
        report.sheet = sheet.get();
        pane = new Gel3DPane(report);
        pane->SetShowAxes(false);
    }
    ~World()
    {
        delete pane;
        sheet.reset();
    }

    EglSurface surface;
    PbufferPeers peers;
    Ptr<Gel> gel;
    std::unique_ptr<Sheet> sheet;
    std::vector<Gel3DPaneReport::Data> data;
    BenchReport report;
    Gel3DPane* pane = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The four regions read at the pane's reduced size and made 16-bit images, as the load does.
std::vector<std::unique_ptr<NImage<std::uint16_t>>> ReadRegions(World& w)
{
    std::vector<std::unique_ptr<NImage<std::uint16_t>>> images;
    for (const Gel3DPaneReport::Data& entry : w.data)
    {
        const QPoint target = Gel3DPane::ReducedSize(
            entry.region, entry.pane->GelToPaneRect(entry.region), int(w.data.size()));
        NImage<std::int32_t> frame;
        if (!w.gel->GetDataAccess()->ReadRegion(entry.region.left, entry.region.top,
                                                entry.region.right, entry.region.bottom, target,
                                                frame, nullptr))
            throw std::runtime_error("region read failed");
        auto image = std::make_unique<NImage<std::uint16_t>>();
        w.gel->BuildDisplayImage(entry.region, frame, false, false, *image);
        images.push_back(std::move(image));
    }
    return images;
}

void BM_Gel3DPane_LoadRunsToFirstFrame(benchmark::State& state)
{
    World& w = GetWorld();
    // Once before timing, with the rows not yet in the cache: the file's row index, the first
    // reads and the first lists of the context.
    const auto cold = std::chrono::steady_clock::now();
    w.pane->LoadRuns(w.data);
    w.pane->RenderFrame();
    state.counters["cold_s"] = Since(cold);
    if (!w.pane->IsCurrentScene())
    {
        state.SkipWithError("no context");
        return;
    }
    double whole = 0, reads = 0, builds = 0, frames = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        w.pane->LoadRuns(w.data);
        w.pane->RenderFrame();
        const double seconds = Since(start);
        whole += seconds;
        state.SetIterationTime(seconds);

        // The parts alone.
        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<NImage<std::uint16_t>>> images = ReadRegions(w);
        reads += Since(start);

        RenderImage3D& scene = w.pane->GetScene();
        w.pane->RemoveAllRuns();
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < images.size(); ++i)
            (void)w.pane->AddRun(w.data[i].pane, w.data[i].region, std::move(images[i]));
        w.pane->SetCurrentRun(nullptr);
        (void)scene.MakeCurrent();
        for (const auto& image : scene.GetImages())
            image->BuildList(scene, false);
        builds += Since(start);

        scene.dirty = false;
        start = std::chrono::steady_clock::now();
        w.pane->RenderFrame();
        frames += Since(start);
    }
    const double n = double(state.iterations());
    state.counters["whole_s"] = whole / n;
    state.counters["reads_s"] = reads / n;
    state.counters["builds_s"] = builds / n;
    state.counters["frame_s"] = frames / n;
    state.counters["whole_over_parts"] = whole / (reads + builds + frames);
    const RenderImage3D_Image& first = *w.pane->GetScene().GetImages().front();
    state.counters["run_w"] = first.GetImage().GetWidth();
    state.counters["run_h"] = first.GetImage().GetHeight();
}
BENCHMARK(BM_Gel3DPane_LoadRunsToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
} // namespace
