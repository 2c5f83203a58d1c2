#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"

#include "base/NStr.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "prefs/StatisticSettings.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupDatas.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"
#include "view/GlobalColorTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// The factor analysis of a 10,000-row x 50-MS-Run analysis table, from its command to the
// factor analysis table shown, beside the analysis alone; and the projection plot of 10,000
// points redrawn into an off-screen buffer.
namespace
{
constexpr int kRows = 10000;
constexpr int kRuns = 50;

/// Fixed-seed values with a few strong directions and a tenth of missing peaks (0).
std::vector<std::vector<float>> MakeRows()
{
    std::mt19937 random(91);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_int_distribution<int> missing(0, 9);
    std::vector<std::vector<float>> rows(std::size_t(kRows),
                                         std::vector<float>(std::size_t(kRuns), 0.0f));
    for (auto& row : rows)
    {
        const float a = 1000.0f * noise(random);
        const float b = 300.0f * noise(random);
        for (int j = 0; j < kRuns; ++j)
            row[std::size_t(j)] =
                missing(random) == 0
                    ? 0.0f
                    : 5000.0f + a * float(j) / kRuns + b * float(j % 3) + 50.0f * noise(random);
    }
    return rows;
}

struct World
{
    World()
    {
        for (int j = 0; j < kRuns; ++j)
        {
            runs.push_back(MakeGel("run" + std::to_string(j)));
            (void)gels.Add(&*runs.back());
        }
        auto data = std::make_unique<GroupDatas>();
        data->BuildFromValues(gels, MakeRows(), StatisticSettings(), false);
        for (int i = 0; i < kRows; ++i)
            (void)all.Add(i);
        auto table = std::make_unique<NGroupTable>();
        table->SetData(std::move(data));
        report = new NGroupReport(nullptr, NStr(NGroupReport::kName), std::move(table));
        report->Show();
        // The refresh the idle time would run: the control shows the rows.
        report->Rebuild();
    }

    TestCommandHost commands;
    FakePeerFactory windows;
    FakeTableFactory tables;
    std::vector<Ptr<Gel>> runs;
    NDynamicArray<Gel*> gels;
    NDynamicArray<int> all;
    NGroupReport* report = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

// 39114 in the MS-Run analysis table: every row analysed, the factor analysis table opened,
// its first two axes selected, shown.
void BM_FactorAnalysis_CommandToTableShown(benchmark::State& state)
{
    World& world = GetWorld();
    int opened = 0;
    for (auto _ : state)
    {
        QMessage message(NGroupReport::kFactorAnalysisCommand);
        (void)world.report->DoCommand(message);
        state.PauseTiming();
        // The new table has the next script numbers.
        const int last = world.report->GetScriptId();
        for (int id = last + 1; id < last + 100000; ++id)
            if (auto* table = dynamic_cast<FactorialAnalysisReport*>(FindWindowByScriptId(id)))
            {
                opened += table->GetItemCount() > 0 ? 1 : 0;
                delete table;
                break;
            }
        state.ResumeTiming();
    }
    state.counters["tables"] = double(opened) / double(state.iterations());
}
BENCHMARK(BM_FactorAnalysis_CommandToTableShown)->Unit(benchmark::kMillisecond);

// FactorialStatisticals::Compute alone on the same rows.
void BM_FactorAnalysis_ComputeAlone(benchmark::State& state)
{
    World& world = GetWorld();
    const GroupDatas& datas = *world.report->GetGroupTable().GetData();
    for (auto _ : state)
    {
        auto* stats = new FactorialStatisticals();
        stats->Compute(10, datas, world.all);
        benchmark::DoNotOptimize(stats->GetTotalInertia());
        stats->Release();
    }
}
BENCHMARK(BM_FactorAnalysis_ComputeAlone)->Unit(benchmark::kMillisecond);

// The projection of 10,000 matches and 50 MS-Runs drawn into a 600 x 600 buffer.
void BM_FactorProjectionPlot_Redraw(benchmark::State& state)
{
    World& world = GetWorld();
    for (const auto& [entry, colour] :
         {std::pair{1, QColor(0, 0, 0)}, std::pair{9, QColor(0, 0, 255)},
          std::pair{12, QColor(255, 255, 255)}, std::pair{18, QColor(200, 0, 0)},
          std::pair{44, QColor(255, 255, 255)}})
        GlobalColorTable::Set(entry, colour);
    auto* stats = new FactorialStatisticals();
    stats->Compute(10, *world.report->GetGroupTable().GetData(), world.all);
    NDynamicArray<int> order;
    stats->GetItemsByContribution(0, 1, order);
    FactorialProjectionCellPane pane(nullptr, *stats, order, 0, 1);
    pane.SetSize(QPoint(600, 600));
    pane.Layout(true, true);
    XPixelBuffer buffer(600, 600);
    for (auto _ : state)
    {
        XBufferDrawContext context(buffer, nullptr);
        pane.Draw(context, QRect(0, 0, 599, 599));
        benchmark::DoNotOptimize(buffer.GetRow(0));
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Pixels of the points' colour: the crosses were drawn.
    const QColor point = GlobalColorTable::Get(FactorialProjectionCellPane::kPointColor);
    const std::uint32_t ink = (std::uint32_t(point.red) << 16) | (std::uint32_t(point.green) << 8) |
                              std::uint32_t(point.blue);
    int inked = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            inked += (buffer.GetRow(y)[x] & 0xFFFFFFu) == ink ? 1 : 0;
    state.counters["point pixels"] = inked;
    stats->Release();
}
BENCHMARK(BM_FactorProjectionPlot_Redraw)->Unit(benchmark::kMillisecond);
} // namespace
