/*
 * Times MaxMinFilter over the rows of one random 4096 x 4096 image against a direct windowed
 * maximum. Both benchmarks take their rows through GetRow from the same shared image and write
 * into one reused output row, so fetching costs the same on either side. One item is one pixel in
 * both, and the rates can be compared directly.
 */
#include "numeric/MaxMinFilter.h"
#include "numeric/NImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
constexpr int kSide = 4096;
constexpr int kHalfWidth = 7; // a window of 15 samples

// Fixed-seed 4096 x 4096 image of detector-like counts, made once.
const NImage<int>& TestImage()
{
    static NImage<int> image;
    // A width of zero marks the image as not filled yet, so later calls return it unchanged. Both
    // benchmarks call this before their timing loop, which keeps the 16.8 million random draws out
    // of the figures.
    if (image.GetWidth() == 0)
    {
        if (!image.Allocate(QPoint(kSide, kSide), 0, false))
            throw QMemoryException();
        std::mt19937 random(4242);
        std::uniform_int_distribution<int> counts(0, 65535);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                image.At(x, y) = counts(random);
    }
    return image;
}

void BM_MaxMinFilter_Apply(benchmark::State& state)
{
    const NImage<int>& image = TestImage();
    MaxMinFilter<int> filter(kHalfWidth, true);
    NVector<int> row;
    NVector<int> out(kSide);
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
        {
            if (!image.GetRow(y, row, false))
                state.SkipWithError("no memory");
            filter.Apply(row, out);
            benchmark::DoNotOptimize(out.GetElements());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}

// The same rows through a sliding window that compares every sample of it.
void BM_MaxMinFilter_Apply_Baseline(benchmark::State& state)
{
    const NImage<int>& image = TestImage();
    NVector<int> row;
    NVector<int> out(kSide);
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
        {
            if (!image.GetRow(y, row, false))
                state.SkipWithError("no memory");
            const int* in = row.GetElements();
            int* target = out.GetElements();
            for (int i = 0; i < kSide; ++i)
            {
                // The window is clipped at the row ends: at i = 0 it covers samples 0 to 7, at i =
                // 4095 samples 4088 to 4095. Its first sample seeds best, so the comparison starts
                // one further on.
                const int last = std::min(kSide - 1, i + kHalfWidth);
                int best = in[std::max(0, i - kHalfWidth)];
                for (int j = std::max(0, i - kHalfWidth) + 1; j <= last; ++j)
                    best = std::max(best, in[j]);
                target[i] = best;
            }
            benchmark::DoNotOptimize(out.GetElements());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}

BENCHMARK(BM_MaxMinFilter_Apply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxMinFilter_Apply_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
