// The image tools over synthetic runs of sparse peaks on a noisy background (cached under
// $TMPDIR): the three row passes over a 20000 x 4000 run, the writing of a result, the merge of
// three 20000 x 1300 runs and the concatenation of ten 20000 x 600 runs, each beside its
// baseline, reading the same rows once through the data access.
#include "../SyntheticMSRun.h"

#include "base/QRect.h"
#include "import/ImageCombine.h"
#include "import/ImageTools.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// CachedRun gives every run this width, so the runs differ only in height and content, and row
// timings can be compared across the benchmarks.
constexpr int kWidth = 20000;

std::string CachePath(const std::string& name)
{
    // An unset TMPDIR and an empty one both fall back to /tmp, so "written" becomes
    // /tmp/spx-bench-tools-written.ims.
    const char* root = std::getenv("TMPDIR");
    return std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-tools-" + name +
           ".ims";
}

/// The MS-Run of a synthetic width x height run, written once and kept for later runs.
Ptr<Gel> CachedRun(const std::string& name, int height)
{
    return OpenBenchMSRun(EnsureSyntheticMSRunFile("tools-" + name, kWidth, height));
}

// Opened on the first call and then shared. Callers fetch it before their timed loop, so creating
// or opening the file is not measured.
Gel& Large()
{
    // Kept to the end: the open MS-Runs' registry goes before static objects would.
    static Ptr<Gel>* run = new Ptr<Gel>(CachedRun("20000x4000", 4000));
    return **run;
}

// Fills two parallel containers on the first call: the vector owns the runs, the list holds the
// bare pointers the image tools take.
NDynamicArray<Gel*>& MergeRuns()
{
    // Allocated and never freed, for the same reason as in Large. The list borrows from it, so the
    // vector must keep its runs for as long as the list is used.
    static auto* runs = new std::vector<Ptr<Gel>>;
    static NDynamicArray<Gel*> list;
    if (runs->empty())
        for (int i = 0; i < 3; ++i)
        {
            // The list stores the Gel's address, not that of the Ptr element, so growth of the
            // vector does not disturb entries added earlier.
            runs->push_back(CachedRun("merge" + std::to_string(i), 1300));
            (void)list.Add(runs->back().Get());
        }
    return list;
}

// Built like MergeRuns. List order follows the index, which lets the concatenation benchmarks take
// the first n runs as a prefix.
NDynamicArray<Gel*>& ConcatenationRuns()
{
    static auto* runs = new std::vector<Ptr<Gel>>;
    static NDynamicArray<Gel*> list;
    if (runs->empty())
        for (int i = 0; i < 10; ++i)
        {
            runs->push_back(CachedRun("concat" + std::to_string(i), 600));
            (void)list.Add(runs->back().Get());
        }
    return list;
}

/// Every row of gel read once at its own width.
std::int64_t ReadEveryRow(Gel& gel)
{
    MSDataAccess& access = *gel.GetDataAccess();
    // The edges are treated as inclusive: a width of 20000 gives right = 19999, hence <= in the
    // loop and + 1 in the output size.
    const QRect rect = gel.GetImageRect();
    NImage<std::int32_t> row;
    std::int64_t sum = 0;
    for (int y = 0; y <= rect.bottom; ++y)
    {
        // A failed read throws instead of marking the benchmark as skipped, and no caller here
        // catches it.
        if (!access.ReadRegion(0, y, rect.right, y, QPoint(rect.right + 1, 1), row, nullptr))
            throw std::runtime_error("row read failed");
        // One pixel of each row goes into the result, so that the sum the callers hand to
        // DoNotOptimize depends on every read.
        sum += row[0][0];
    }
    return sum;
}

// Takes the rows handled by one iteration, not by the whole benchmark. The flags multiply that by
// the iteration count, divide by the measured time and invert: 4000 rows, 2 iterations and 1 s
// give 8000 rows per second, shown as 0.000125 s per row.
void SetRows(benchmark::State& state, std::int64_t rows)
{
    state.counters["rows"] = double(rows);
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImageTools_ReadRows_Baseline(benchmark::State& state)
{
    Gel& gel = Large();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadEveryRow(gel));
    SetRows(state, 4000);
}

void BM_ImageTools_ComputeTICColumn(benchmark::State& state)
{
    Gel& gel = Large();
    NImage<std::int32_t> tic;
    for (auto _ : state)
    {
        int counter = 0;
        if (!ComputeTICColumn(gel, gel.GetImageRect(), tic, nullptr, counter))
            state.SkipWithError("TIC failed");
    }
    SetRows(state, 4000);
}

void BM_ImageTools_NormaliseRowsByTIC(benchmark::State& state)
{
    Gel& gel = Large();
    NImage<std::int32_t> tic;
    // The TIC column is an input of the normalisation, so it is computed once before the loop and
    // stays out of the timing.
    int counter = 0;
    (void)ComputeTICColumn(gel, gel.GetImageRect(), tic, nullptr, counter);
    NImage<std::int32_t> image;
    for (auto _ : state)
        if (!NormaliseRowsByTIC(gel, gel.GetImageRect(), tic, image, nullptr, counter))
            state.SkipWithError("normalisation failed");
    SetRows(state, 4000);
}

void BM_ImageTools_SubtractRowBackground(benchmark::State& state)
{
    Gel& gel = Large();
    NImage<std::int32_t> image;
    for (auto _ : state)
    {
        int counter = 0;
        if (!SubtractRowBackground(gel, gel.GetImageRect(), 0, 10, image, nullptr, counter,
                                   nullptr))
            state.SkipWithError("background failed");
    }
    SetRows(state, 4000);
}

void BM_ImageTools_WriteResult(benchmark::State& state)
{
    Gel& gel = Large();
    NImage<std::int32_t> image;
    // A background-subtracted image serves as the data to write; making it here leaves only the
    // writing in the timed loop.
    int counter = 0;
    (void)SubtractRowBackground(gel, gel.GetImageRect(), 0, 10, image, nullptr, counter, nullptr);
    const std::string path = CachePath("written");
    for (auto _ : state)
    {
        // Built anew each time because the result owns its axes, while the image is only pointed
        // to and must outlive the call. Every iteration writes to the same path.
        CombinedMSRun result;
        result.image = &image;
        result.axes = std::make_unique<MSImageAxes>();
        result.destination.Set(NFilePath::Empty(), NStr(path.c_str()));
        if (!CreateCombinedMSRun(result))
            state.SkipWithError("write failed");
    }
    std::filesystem::remove(path);
    SetRows(state, 4000);
}

void BM_ImageTools_MergeImages_Baseline(benchmark::State& state)
{
    NDynamicArray<Gel*>& runs = MergeRuns();
    for (auto _ : state)
        for (int i = 0; i < runs.GetCount(); ++i)
            benchmark::DoNotOptimize(ReadEveryRow(*runs[i]));
    // The same 3900 rows that BM_ImageTools_MergeImages reports, so the two per_row figures can be
    // set side by side.
    SetRows(state, 3 * 1300);
}

void BM_ImageTools_MergeImages(benchmark::State& state)
{
    NDynamicArray<Gel*>& runs = MergeRuns();
    MSImageAxes axes;
    NImage<std::int32_t> image;
    // The first run is passed twice, as the leading argument and as the first entry of the list.
    for (auto _ : state)
        if (!MergeImages(*runs[0], runs, axes, image, false))
            state.SkipWithError("merge failed");
    SetRows(state, 3 * 1300);
}

void BM_ImageTools_ConcatenateImages_Baseline(benchmark::State& state)
{
    NDynamicArray<Gel*>& runs = ConcatenationRuns();
    // Used as an index bound into the ten runs, so an Arg above 10 would read past the list.
    const int count = int(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(ReadEveryRow(*runs[i]));
    SetRows(state, std::int64_t(count) * 600);
}

/// The first n of the ten runs: the time per row stays the same as n grows.
void BM_ImageTools_ConcatenateImages(benchmark::State& state)
{
    NDynamicArray<Gel*>& all = ConcatenationRuns();
    const int count = int(state.range(0));
    // A separate list of borrowed pointers, because ConcatenateImages takes a whole list and no
    // count. With Arg(1) it holds just the first run.
    NDynamicArray<Gel*> runs;
    for (int i = 0; i < count; ++i)
        (void)runs.Add(all[i]);
    MSImageAxes axes;
    NImage<std::int32_t> image;
    for (auto _ : state)
        if (!ConcatenateImages(*runs[0], runs, axes, image, nullptr, false))
            state.SkipWithError("concatenation failed");
    SetRows(state, std::int64_t(count) * 600);
}
} // namespace

BENCHMARK(BM_ImageTools_ReadRows_Baseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_ComputeTICColumn)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_NormaliseRowsByTIC)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_SubtractRowBackground)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_WriteResult)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_MergeImages_Baseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImageTools_MergeImages)->Unit(benchmark::kMillisecond)->Iterations(2);
// These arguments must match those of BM_ImageTools_ConcatenateImages, or a size would lack its
// baseline.
BENCHMARK(BM_ImageTools_ConcatenateImages_Baseline)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ImageTools_ConcatenateImages)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
