/*
 * Times BuildAxisIndexMap on two synthetic increasing axes against a baseline that finds each
 * source value by binary search. Both benchmarks draw their axes from MakeAxis with the same seeds
 * and lengths, so they work on identical data. Both count one item per source value, which makes
 * the two rates directly comparable.
 */
#include "numeric/AxisIndexMap.h"

#include "numeric/NVector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Fixed-seed increasing axis with jittered steps around step.
std::vector<double> MakeAxis(int n, double step, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    std::vector<double> axis(static_cast<std::size_t>(n));
    double value = 0.0;
    for (double& v : axis)
    {
        v = value;
        // Each step lies between 0.8 and 1.2 times step and so is positive; the baseline's
        // std::lower_bound needs this ascending order.
        value += step * jitter(random);
    }
    return axis;
}

constexpr int kAnchorEvery = 1000;

// The source axis is sampled twice as often as the target one.
void BM_BuildAxisIndexMap(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<double> x = MakeAxis(2 * n, 0.5, 1);
    const std::vector<double> y = MakeAxis(n, 1.0, 2);
    std::vector<int> a;
    std::vector<int> b;
    // Source index 2k pairs with target index k because the source step is half as long. With n =
    // 1000 only the pair (0, 0) arises; with n = 100000, k runs from 0 to 49000 and gives 50
    // pairs.
    for (int k = 0; 2 * k < n; k += kAnchorEvery)
    {
        a.push_back(2 * k);
        b.push_back(k);
    }
    NVector<float> map;
    for (auto _ : state)
    {
        const bool built = BuildAxisIndexMap(a, b, x, y, map);
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(map.GetElements());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(x.size()));
}

// Nearest-index lookup of every source value by binary search.
void BM_BuildAxisIndexMap_Baseline(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<double> x = MakeAxis(2 * n, 0.5, 1);
    const std::vector<double> y = MakeAxis(n, 1.0, 2);
    std::vector<float> map(x.size());
    for (auto _ : state)
    {
        for (std::size_t j = 0; j < x.size(); ++j)
        {
            const auto at = std::lower_bound(y.begin(), y.end(), x[j]);
            map[j] = float(at - y.begin());
        }
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(x.size()));
}
BENCHMARK(BM_BuildAxisIndexMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_BuildAxisIndexMap_Baseline)->Arg(1000)->Arg(100000);
} // namespace
