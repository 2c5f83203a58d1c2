// The MS-Run analysis histograms over 10,000 matches x 20 MS-Runs (values drawn with a fixed
// seed): the value set alone, opening to the first painted page, turning a page, and switching
// "Adaptive Gradations". Goals: open under 1 s, a page under 50 ms, the switch under 200 ms.
#include "reports/GroupHistoGrid.h"

#include "base/NString.h"
#include "native/OffScreenContext.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "prefs/StatisticSettings.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "view/QDrawContext.h"

#include "GelWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kMatches = 10000;
constexpr int kRuns = 20;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

/// The window's pane as far as the grid needs it: a parent of the pane's size.
class HostView : public NView
{
public:
    HostView() : NView(nullptr)
    {
        SetSize(QPoint(kWidth, kHeight));
        ChangeState(kSetVisible);
    }
    /// Its own root, as the pane's window would be.
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    ~HostView() override { delete m_grid; }
    void Take(GroupHistoGrid* grid)
    {
        m_grid = grid;
        m_link = grid;
        grid->SetParent(this);
        UpdateSubtree();
    }
    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_link != nullptr ? &m_link : nullptr, m_link != nullptr ? 1 : 0);
    }
    void AddChild(NVisualObject*) override {}
    [[nodiscard]] GroupHistoGrid& GetGrid() const { return *m_grid; }
    void RemoveChild(NVisualObject* child) override
    {
        if (child == m_link)
            m_grid = nullptr, m_link = nullptr;
    }

private:
    GroupHistoGrid* m_grid = nullptr;
    NVisualObject* m_link = nullptr;
};

struct World
{
    World()
    {
        for (int i = 0; i < kRuns; ++i)
        {
            runs.push_back(MakeGel("run" + std::to_string(i)));
            classes[0].gels.Add(&*runs.back());
        }
        classes[0].name = NString("all");
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> value(0.0f, 1000.0f);
        rows.resize(kMatches);
        for (auto& row : rows)
        {
            row.resize(1);
            for (int r = 0; r < kRuns; ++r)
                row[0].push_back(random() % 5 == 0 ? 0.0f : value(random));
        }
    }

    std::unique_ptr<ClassDatas> Build() const
    {
        auto data = std::make_unique<ClassDatas>();
        data->BuildFromValues(classes, rows, StatisticSettings(), false);
        return data;
    }

    std::vector<Ptr<Gel>> runs;
    std::vector<ClassDatas::ClassInput> classes{1};
    std::vector<std::vector<std::vector<float>>> rows;
};

World& TheWorld()
{
    static World world;
    return world;
}

/// What the pane does on SetData, then the first page laid out.
void Open(HostView& host, std::unique_ptr<ClassDatas> data)
{
    auto* grid = new GroupHistoGrid(&host, nullptr, true);
    host.Take(grid);
    grid->TakeData(std::move(data));
    for (int r = 0; r < grid->GetData()->GetRowCount(); ++r)
        grid->AddCell(new GroupHistoCell(r, &grid->GetData()->GetRow(r)));
    grid->ApplyValueKind();
    grid->SetCellSize(grid->GetPreferredCellSize(), 0);
    grid->Layout();
}

void Paint(HostView& host, XPixelBuffer& buffer)
{
    // As a table draws its cell views: no window, so no visibility to ask.
    OffScreenContext move(host, QPoint(0, 0), QPoint(kWidth, kHeight));
    XOffscreenTarget::Scope scope(buffer);
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(host))
        host.DrawTreeInto(*context, QRect(0, 0, kWidth - 1, kHeight - 1), false);
}

void BM_HistogramValueSet(benchmark::State& state)
{
    const World& world = TheWorld();
    for (auto _ : state)
    {
        std::unique_ptr<ClassDatas> data = world.Build();
        benchmark::DoNotOptimize(data->GetRowCount());
    }
}
BENCHMARK(BM_HistogramValueSet)->Unit(benchmark::kMillisecond);

void BM_HistogramOpenToFirstPage(benchmark::State& state)
{
    const World& world = TheWorld();
    XPixelBuffer buffer(kWidth, kHeight);
    for (auto _ : state)
    {
        HostView host;
        Open(host, world.Build());
        Paint(host, buffer);
        state.PauseTiming();
        // The window's closing is not part of the opening.
        {
            HostView gone;
            (void)gone;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistogramOpenToFirstPage)->Unit(benchmark::kMillisecond);

void BM_HistogramPageTurn(benchmark::State& state)
{
    XPixelBuffer buffer(kWidth, kHeight);
    HostView host;
    Open(host, TheWorld().Build());
    GroupHistoGrid& grid = host.GetGrid();
    int page = 0;
    for (auto _ : state)
    {
        page = (page + 1) % grid.GetPageCount();
        (void)grid.GoToPage(page);
        Paint(host, buffer);
    }
    state.counters["pages"] = grid.GetPageCount();
    // The share of the page that was painted, so that a blank page shows.
    std::size_t painted = 0;
    for (const std::uint32_t pixel : buffer.GetPixels())
        painted += pixel != 0 ? 1 : 0;
    state.counters["painted"] = double(painted) / double(buffer.GetPixels().size());
    state.counters["shown"] = grid.GetShownList().GetCount();
}
BENCHMARK(BM_HistogramPageTurn)->Unit(benchmark::kMillisecond);

void BM_HistogramAdaptiveSwitch(benchmark::State& state)
{
    XPixelBuffer buffer(kWidth, kHeight);
    HostView host;
    Open(host, TheWorld().Build());
    GroupHistoGrid& grid = host.GetGrid();
    for (auto _ : state)
    {
        grid.AdjustGradations(!grid.IsAdaptive(), true);
        grid.SetCellSize(grid.GetPreferredCellSize(), 0);
        grid.Layout();
        Paint(host, buffer);
    }
}
BENCHMARK(BM_HistogramAdaptiveSwitch)->Unit(benchmark::kMillisecond);
} // namespace
