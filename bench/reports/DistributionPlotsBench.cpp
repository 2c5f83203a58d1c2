#include "reports/CumulativeHistogramPlotter.h"

#include "GelWorld.h"

#include "msrun/Gel.h"
#include "prefs/StatisticSettings.h"
#include "reports/CumulativeHistogramReport.h"
#include "statistics/GroupDatas.h"
#include "statistics/ScatterDatas.h"
#include "statistics/_RatioHistogramData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The distribution plots' work that a window resize or a rebuild repeats: the cumulative
// histogram's bins, the scatter cells of an analysis and the log-ratio histogram. Each is
// printed beside std::sort of the same number of values.
namespace
{
std::vector<double> RandomValues(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::lognormal_distribution<double> value(3.0, 1.0);
    std::vector<double> out(static_cast<std::size_t>(count));
    for (double& v : out)
        v = value(random);
    return out;
}

void SortBaseline(benchmark::State& state, int count)
{
    const std::vector<double> values = RandomValues(count, 7);
    for (auto _ : state)
    {
        std::vector<double> copy = values;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// 100,000 values over a value axis of 1,000 pixels: what every resize of the window redoes.
void BM_CumulativeHistogramPlotter_RebuildBins(benchmark::State& state)
{
    CumulativeHistogramCell cell;
    CumulativeHistogramPlotter& plotter = *cell.GetPlotter();
    plotter.SetSize(QPoint(1000 + CumulativeHistogramPlotter::kLeftRoom, 400));
    plotter.SetValues(RandomValues(100000, 7), nullptr, nullptr);
    for (auto _ : state)
    {
        plotter.RebuildBins();
        benchmark::DoNotOptimize(plotter.GetBinCounts().data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CumulativeHistogramPlotter_RebuildBins)->Unit(benchmark::kMillisecond);

void BM_CumulativeHistogramPlotter_RebuildBins_Baseline(benchmark::State& state)
{
    SortBaseline(state, 100000);
}
BENCHMARK(BM_CumulativeHistogramPlotter_RebuildBins_Baseline)->Unit(benchmark::kMillisecond);

// 50 MS-Runs x 10,000 matches against the first: the cells of the analysis values (source 1).
void BM_ScatterDatas_Build(benchmark::State& state)
{
    constexpr int kRuns = 50;
    constexpr int kMatches = 10000;
    std::vector<Ptr<Gel>> runs;
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < kRuns; ++j)
    {
        runs.push_back(MakeGel("run" + std::to_string(j)));
        (void)gels.Add(runs.back().Get());
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(1.0f, 1e5f);
    std::vector<std::vector<float>> rows(kMatches, std::vector<float>(kRuns));
    for (auto& row : rows)
        for (float& v : row)
            v = value(random);
    for (auto _ : state)
    {
        auto analysis = std::make_unique<GroupDatas>();
        analysis->BuildFromValues(gels, rows, StatisticSettings(), false);
        ScatterDatas datas;
        datas.SetValueSource(1);
        datas.BuildFromAnalysis(std::move(analysis), gels[0]);
        benchmark::DoNotOptimize(datas.GetCellCount());
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kMatches);
}
BENCHMARK(BM_ScatterDatas_Build)->Unit(benchmark::kMillisecond);

void BM_ScatterDatas_Build_Baseline(benchmark::State& state)
{
    SortBaseline(state, 50 * 10000);
}
BENCHMARK(BM_ScatterDatas_Build_Baseline)->Unit(benchmark::kMillisecond);

// 100,000 pairs of peak values: their log ratios, bins, mean and deviation (the histogram that
// SpotHistogramData::Fill makes once it has walked the match set's pairs).
void BM_RatioHistogramData_SetRatios(benchmark::State& state)
{
    constexpr int kPairs = 100000;
    std::mt19937 random(13);
    std::lognormal_distribution<float> value(8.0f, 1.0f);
    std::vector<float> numerators(kPairs);
    std::vector<float> denominators(kPairs);
    for (int i = 0; i < kPairs; ++i)
    {
        numerators[std::size_t(i)] = value(random);
        denominators[std::size_t(i)] = value(random);
    }
    for (auto _ : state)
    {
        _RatioHistogramData data;
        benchmark::DoNotOptimize(data.SetRatios(numerators, denominators));
        benchmark::DoNotOptimize(data.GetBinCounts().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_RatioHistogramData_SetRatios)->Unit(benchmark::kMillisecond);

void BM_RatioHistogramData_SetRatios_Baseline(benchmark::State& state)
{
    SortBaseline(state, 100000);
}
BENCHMARK(BM_RatioHistogramData_SetRatios_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
