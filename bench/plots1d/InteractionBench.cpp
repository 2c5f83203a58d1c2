// The mouse over a 1D plot, headless: one step of a Move drag on the mass spectrum of a 200-scan
// object at 1,000 pixels (new interval, extraction, redraw of the plot into an off-screen
// buffer) against the bare extraction of the same interval, and a curve point's hover marks
// drawn and erased on four visible panes of its MS-Run against redrawing those panes whole.
// The plot window runs over the tests' fake window peers; every drawing goes into a buffer.

#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "plots1d/ProfileExtraction.h"
#include "resources/ResourceRegistry.h"
#include "ui/DelayedCallback.h"
#include "view/NGridCell.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include "CurveBenchRun.h"
#include "FakeControlPeer.h"
#include "FakeWindowPeer.h"
#include "ViewFakes.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using curvebench::kColumns;
using curvebench::Run;
using curvebench::World;

constexpr int kFirstScan = 5000;
constexpr int kLastScan = 5199;
constexpr int kPlotPixels = 1000;

/// Every view draws into one off-screen buffer while it lives, as the windows' own buffers do.
class BufferContexts : public QDrawContext::Factory
{
public:
    BufferContexts() : m_previous(QDrawContext::Install(this)) {}
    ~BufferContexts() override { QDrawContext::Install(m_previous); }
    std::unique_ptr<QDrawContext> Create(NBaseView& view) override
    {
        return std::make_unique<XBufferDrawContext>(buffer, &view);
    }

    XPixelBuffer buffer{1400, 800};

private:
    QDrawContext::Factory* m_previous;
};

/// Window peers whose controls (the plot's placeholders) exist, sized as bound.
class PlaceholderPeers : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        auto peer = FakePeerFactory::Create(window, resource, parent);
        if (const DialogTemplate* dialog = ResourceRegistry::Dialog(resource.GetIdentifier()))
            for (const ControlTemplate& control : dialog->controls)
            {
                auto* placeholder = new FakeControlPeer();
                placeholder->size = QPoint(control.cx * 6 / 4, control.cy * 13 / 8);
                (void)new QControl(&window, QControl::kCaption, control.id, placeholder);
            }
        return peer;
    }
};

/// The m/z of a column: 400 + 0.01 x.
double MassOf(int column)
{
    return 400.0 + 0.01 * column;
}

void BM_MoveDragStep(benchmark::State& state)
{
    FakeRootPanePeerFactory rootPeers;
    PlaceholderPeers windowPeers;
    BufferContexts contexts;
    auto curves = std::make_unique<Data1dManager>(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    (void)curves->AddCurveForOverlay(World().Object(QRect(0, kFirstScan, kColumns - 1, kLastScan)),
                                     3);
    auto report = std::make_unique<MassSpectrumPlotReport>(nullptr, NStr("Mass Spectrum"), 2);
    report->SetCurves(std::move(curves));
    report->CurvesChanged();
    Data1dPlotPlotter* plotter = report->GetPlotter();
    if (plotter == nullptr)
    {
        state.SkipWithError("no plot");
        return;
    }
    // Half of the run's m/z range shown; each step moves it by 5 pixels, back and forth.
    const double width = MassOf(kColumns / 2) - MassOf(0);
    const double from = MassOf(kColumns / 4);
    report->SetInterval(from, from + width);
    // A cell wide enough for a data axis of about 1,000 pixels beside its axes' room.
    if (NGridCell* cell = plotter->GetHost())
    {
        cell->SetSize(QPoint(kPlotPixels + 60, 480));
        cell->OnResized();
        cell->SetSize(
            QPoint(kPlotPixels + 60 + kPlotPixels - plotter->GetDataAxis()->GetLength(), 480));
        cell->OnResized();
    }
    const double shift = 5 * width / kPlotPixels;
    const QPoint size = plotter->GetSize();
    const QRect rect(0, 0, size.x - 1, size.y - 1);
    int step = 0;
    for (auto _ : state)
    {
        const double start = from + ((++step & 1) != 0 ? shift : 0.0);
        plotter->ApplyInterval(start, start + width);
        XBufferDrawContext context(contexts.buffer, plotter);
        plotter->Draw(context, rect);
        benchmark::DoNotOptimize(contexts.buffer.GetWidth());
    }
    state.counters["data_pixels"] = plotter->GetDataAxis()->GetLength();
    state.counters["steps_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MoveDragStep)->Unit(benchmark::kMillisecond);

/// The same interval's spectrum extracted alone, at the same pixels, nothing drawn.
void BM_MoveDragStep_Baseline(benchmark::State& state)
{
    const QRect object(0, kFirstScan, kColumns - 1, kLastScan);
    const int first = kColumns / 4;
    const int last = first + kColumns / 2;
    std::vector<double> x;
    std::vector<double> y;
    int step = 0;
    for (auto _ : state)
    {
        const int shift = (++step & 1) != 0 ? 50 : 0;
        if (!ProfileExtraction::Extract(Run(), object, ProfileExtraction::kMassSpectrum, 3,
                                        first + shift, last + shift, kPlotPixels, x, y))
            state.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_MoveDragStep_Baseline)->Unit(benchmark::kMillisecond);

/// The pane's frame at zoom made by the refresh thread and installed, as a shown pane gets it
/// (its visible area with it).
void ShowThroughRefresh(GelPane& pane, const ZoomScale& zoom)
{
    std::mutex mutex;
    std::condition_variable woken;
    DelayedCallback::SetWakeHook(
        [&]
        {
            std::scoped_lock lock(mutex);
            woken.notify_all();
        });
    pane.SetZoomAndOffset(zoom, QPoint(0, 0));
    pane.RequestFrame();
    RunDelayedCallbacks();
    {
        std::unique_lock lock(mutex);
        woken.wait(lock,
                   [&]
                   {
                       return RefreshMSImageManager::Get().GetQueue().empty() &&
                              !pane.TestState(GelPaneMS::kExtracting | GelPaneMS::kQueued);
                   });
    }
    RefreshMSImageManager::Get().InstallFinishedFrames();
    RunDelayedCallbacks();
    DelayedCallback::SetWakeHook({});
}

/// The world's pane and three more of the run, all shown whole.
std::vector<GelPane*>& FourPanes()
{
    static std::vector<std::unique_ptr<GelPane>> more;
    static std::vector<GelPane*> panes;
    if (panes.empty())
    {
        panes.push_back(&World().GetPane());
        for (int i = 0; i < 3; ++i)
        {
            more.push_back(curvebench::ShowAnotherPane(World().GetScreen()));
            panes.push_back(more.back().get());
        }
        for (GelPane* pane : panes)
            ShowThroughRefresh(*pane, ZoomScale{0.05f, 0.05f});
    }
    return panes;
}

void BM_HoverMarks(benchmark::State& state)
{
    BufferContexts contexts;
    (void)FourPanes();
    // A mass spectrum point at m/z 500 on the 200-scan band, the plot showing m/z 450 to 550.
    DrawingPointInfoContainer::DrawingPointInfo info;
    info.run = &Run();
    info.lineStart[0] = info.lineEnd[0] = 500.0;
    info.lineStart[1] = 60.0 + 0.5 * kFirstScan;
    info.lineEnd[1] = 60.0 + 0.5 * kLastScan;
    info.bandStart[0] = 450.0;
    info.bandEnd[0] = 550.0;
    info.bandStart[1] = info.lineStart[1];
    info.bandEnd[1] = info.lineEnd[1];
    info.colour = QColor(0, 0, 255);
    info.label = NString(NStr("500"));
    int marked = 0;
    for (GelPane* pane : FourPanes())
        marked += DrawingPointInfoContainer::DrawOnPane(*pane, info, false).IsEmpty() ? 0 : 1;
    state.counters["panes_marked"] = marked;

    DrawingPointInfoContainer hover;
    for (auto _ : state)
    {
        hover.Add(std::make_unique<DrawingPointInfoContainer::DrawingPointInfo>(info));
        hover.ShowOnImages(true);
        hover.ShowOnImages(false);
        benchmark::DoNotOptimize(contexts.buffer.GetWidth());
    }
}
BENCHMARK(BM_HoverMarks)->Unit(benchmark::kMillisecond);

/// The four panes redrawn whole, which the erase spares.
void BM_HoverMarks_Baseline(benchmark::State& state)
{
    BufferContexts contexts;
    for (auto _ : state)
        for (GelPane* pane : FourPanes())
        {
            XBufferDrawContext context(contexts.buffer, pane);
            const QPoint size = pane->GetSize();
            pane->DrawView(context, QRect(0, 0, size.x - 1, size.y - 1));
        }
    benchmark::DoNotOptimize(contexts.buffer.GetWidth());
}
BENCHMARK(BM_HoverMarks_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
