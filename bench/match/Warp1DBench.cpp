/*
 * Measures two steps of the one-dimensional warp: computing it from anchors between two grids, and
 * resampling an image through its tables. Each has a baseline that touches comparable data with
 * plain loops, so the two times can be read as a ratio. WarpSetup and ResampleSetup build their
 * input before the timed loop, and the outputs are reused from one iteration to the next.
 */
#include "match/Warp1D.h"

#include "base/QPoint.h"
#include "msrun/ImageAxes.h"
#include "numeric/NImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// Fills the axis with the value of each pixel, origin + step * i; 400.0 with step 0.02 and 40,000
// pixels ends at 1199.98.
WarpAxis Linear(int unit, double origin, double step, int size)
{
    WarpAxis axis;
    axis.size = size;
    axis.unit = unit;
    axis.values.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        axis.values[static_cast<std::size_t>(i)] = origin + step * i;
    return axis;
}

// A reference of 40,000 columns x 5,000 rows against a run with shifted, rescaled axes.
struct WarpSetup
{
    // The two grids overlap but don't coincide: m/z 400 to 1199.98 against 401.3 to 1201.275, and
    // 0 to 4999 s against 7.5 to 5066.4 s.
    WarpGrid reference{Linear(kAxisMz, 400.0, 0.02, 40000), Linear(kAxisSeconds, 0.0, 1.0, 5000)};
    WarpGrid other{Linear(kAxisMz, 401.3, 0.025, 32000), Linear(kAxisSeconds, 7.5, 1.1, 4600)};
    AnchorList anchors;

    WarpSetup()
    {
        // The pairs rise in both values from (50, 40) to (4852, 4451). The k % 3 term makes the
        // second value advance by 91, 91, 88 in turn, so the slope between anchors varies.
        for (int k = 0; k < 50; ++k)
            anchors.Add(50 + 98 * k, 40 + 90 * k + (k % 3));
    }
};

void BM_ComputeWarp1DFromAnchors(benchmark::State& state)
{
    const WarpSetup setup;
    Warp1D forward;
    Warp1D inverse;
    for (auto _ : state)
    {
        int foldovers = 0;
        const bool ok = ComputeWarp1DFromGrids(setup.reference, setup.other, setup.anchors,
                                               &forward, &inverse, &foldovers);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(forward.GetXTable().GetElements());
    }
}

// One pass over the two runs' axis arrays.
void BM_ComputeWarp1DFromAnchors_Baseline(benchmark::State& state)
{
    const WarpSetup setup;
    for (auto _ : state)
    {
        // The sum runs over 40,000 + 5,000 + 32,000 + 4,600 = 81,600 values, and is handed to
        // DoNotOptimize so that the loop isn't removed.
        double sum = 0.0;
        for (const WarpGrid* grid : {&setup.reference, &setup.other})
            for (const WarpAxis* axis : {&grid->x, &grid->y})
                for (double value : axis->values)
                    sum += value;
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int kImageWidth = 4000;
constexpr int kImageHeight = 20000;

// Whole-number tables over a source of the same size: a stretch and a shift.
struct ResampleSetup
{
    NImage<std::uint16_t> source;
    NImage<std::uint16_t> target;
    Warp1D warp;

    ResampleSetup()
    {
        if (!source.Allocate(QPoint(kImageWidth, kImageHeight), 0, false))
            return;
        for (int y = 0; y < kImageHeight; ++y)
            for (int x = 0; x < kImageWidth; ++x)
                source[y][x] = std::uint16_t(x * 7 + y * 13);
        // Integer division gives whole source columns: 10 and 11 both read column 9, and 3999
        // reads 3599, so 3,600 columns are stretched over 4,000.
        std::vector<float> columns(kImageWidth);
        for (int c = 0; c < kImageWidth; ++c)
            columns[c] = float(c * 9 / 10);
        // The first 300 rows repeat source row 0, and row 19,999 reads 19,699, so no entry leaves
        // the source.
        std::vector<float> rows(kImageHeight);
        for (int r = 0; r < kImageHeight; ++r)
            rows[r] = float(r < 300 ? 0 : r - 300);
        (void)warp.GetXTable().CopyFrom(columns.data(), kImageWidth);
        (void)warp.GetYTable().CopyFrom(rows.data(), kImageHeight);
        // Touched once here, so that no run pays the first page faults.
        if (target.Allocate(QPoint(kImageWidth, kImageHeight), 0, false))
            target.Fill(0, false);
    }
};

void SetPixelRate(benchmark::State& state)
{
    // One iteration writes 4000 * 20000 pixels, or 80 MP; ten iterations in one second show as 800
    // MP/s. The product starts with a double, so it can't overflow an int. Call it after the loop,
    // when the iteration count is final.
    state.counters["MP/s"] = benchmark::Counter(
        double(state.iterations()) * kImageWidth * kImageHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_Warp1DApplyToImage(benchmark::State& state)
{
    ResampleSetup setup;
    for (auto _ : state)
    {
        const bool ok = setup.warp.ApplyToImage(setup.source, setup.target);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(setup.target[0]);
    }
    SetPixelRate(state);
}

// A plain gather of the same pixels through the same tables into a target of that size.
void BM_Warp1DApplyToImage_Baseline(benchmark::State& state)
{
    ResampleSetup setup;
    const float* columns = setup.warp.GetXTable().GetElements();
    const float* rows = setup.warp.GetYTable().GetElements();
    for (auto _ : state)
    {
        for (int r = 0; r < kImageHeight; ++r)
        {
            // The casts lose nothing because the setup stores whole numbers in the tables;
            // fractional entries would be cut off here.
            const std::uint16_t* in = setup.source[int(rows[r])];
            std::uint16_t* out = setup.target[r];
            for (int c = 0; c < kImageWidth; ++c)
                out[c] = in[int(columns[c])];
        }
        benchmark::DoNotOptimize(setup.target[0]);
    }
    SetPixelRate(state);
}

BENCHMARK(BM_ComputeWarp1DFromAnchors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeWarp1DFromAnchors_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp1DApplyToImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp1DApplyToImage_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
