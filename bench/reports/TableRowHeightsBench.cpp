// The row heights of an MS-Run analysis table whose "Histogram" column shows: every row's plot
// is asked its size when the table is filled. 10,000 matches x 20 MS-Runs, fixed seed.
#include "reports/GroupHistogramsPane.h"
#include "reports/NGroupTable.h"
#include "reports/ReportColumnSets.h"

#include "prefs/StatisticSettings.h"
#include "statistics/GroupDatas.h"
#include "ui/QTableRowModel.h"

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

// Only the MeasureRowHeights call is timed; filling the table and the model comes before the loop.
void BM_HistogramRowHeights(benchmark::State& state)
{
    InstallAnalysisTableColumnSets();
    // Owns the runs, while gels holds bare pointers to them, so this vector is declared first and
    // outlives the table.
    std::vector<Ptr<Gel>> runs;
    NDynamicArray<Gel*> gels;
    for (int i = 0; i < kRuns; ++i)
    {
        runs.push_back(MakeGel("run" + std::to_string(i)));
        (void)gels.Add(&*runs.back());
    }
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> value(0.0f, 1000.0f);
    std::vector<std::vector<float>> rows(kMatches);
    // About one value in five is exactly zero and the rest are spread between 0 and 1000.
    for (auto& row : rows)
        for (int r = 0; r < kRuns; ++r)
            row.push_back(random() % 5 == 0 ? 0.0f : value(random));
    auto data = std::make_unique<GroupDatas>();
    data->BuildFromValues(gels, rows, StatisticSettings(), false);
    NGroupTable table;
    table.SetData(std::move(data));
    // Bind takes the column's position, not its property id, hence the search; -1 remains if no
    // column has the id.
    int histogram = -1;
    for (int i = 0; i < int(table.GetColumns().size()); ++i)
        if (table.GetColumns()[std::size_t(i)].propertyId == NGroupTable::kHistogramProperty)
            histogram = i;
    QTableRowModel model;
    (void)model.AddColumn(NStr("Histogram"));
    model.AddRecord()
        .AddViewItem(std::make_shared<OneCellGroupHistogramsPane>())
        .Bind(&table, histogram);
    // A single record is added above, but the count set here is the table's, so the heights cover
    // its rows without a record added for each.
    model.SetVirtualRecords(table.GetRowCount());
    model.Populate();
    for (auto _ : state)
    {
        const std::vector<int> heights = model.MeasureRowHeights(20);
        benchmark::DoNotOptimize(heights.data());
    }
    state.counters["rows"] = double(table.GetRowCount());
}
BENCHMARK(BM_HistogramRowHeights)->Unit(benchmark::kMillisecond);
} // namespace
