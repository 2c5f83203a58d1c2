// Curve extraction over a synthetic run of 20,000 m/z bins x 10,000 scans: the chromatogram
// of a wide object against the bare region read of the same pixels (its "_Baseline" twin),
// with the peak memory growth of one extraction, and a mass spectrum request at 1,000 pixels.

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "numeric/NImage.h"
#include "plots1d/ProfileExtraction.h"

#include "../SyntheticMSRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kColumns = 20000;
constexpr int kScans = 10000;

std::string EnsureRunFile()
{
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root != nullptr && *root != 0 ? root : "/tmp") +
                             "/spx-bench-plots1d-20000x10000.ims";
    if (!std::filesystem::exists(path))
    {
        const std::string partial = path + ".part";
        WriteSyntheticMSRun(partial, kColumns, kScans);
        std::filesystem::rename(partial, path);
    }
    return path;
}

Gel& Run()
{
    static Ptr<Gel> gel = []
    {
        NFilePath file;
        file.Set(NFilePath::Empty(), NStr(EnsureRunFile().c_str()));
        GlobalID identifier;
        identifier.Generate();
        GelID id;
        GetFileIDManager().AddEntry(identifier, file, 1, id);
        Ptr<Gel> run(new Gel(id));
        if (!run->EnsureImage())
            std::abort();
        return run;
    }();
    return *gel;
}

/// The process's resident-set figures of /proc/self/status, in kB.
long StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
    {
        if (key == name)
        {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

/// The peak resident growth of one call, in MB (the kernel's high-water mark reset first).
template <class F> double PeakGrowthMB(F&& call)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusField("VmRSS:");
    call();
    return double(StatusField("VmHWM:") - before) / 1024.0;
}

void BM_ChromatogramPrepare(benchmark::State& state)
{
    Gel& run = Run();
    const int width = int(state.range(0));
    const QRect object(1000, 0, 1000 + width - 1, kScans - 1);
    std::vector<double> x;
    std::vector<double> y;
    // Measured first: freed blocks stay in the heap afterwards.
    state.counters["peak_MB"] = PeakGrowthMB(
        [&]
        {
            (void)ProfileExtraction::Extract(run, object, ProfileExtraction::kChromatogram,
                                             int(state.range(1)), 0, kScans - 1, kScans, x, y);
        });
    for (auto _ : state)
    {
        if (!ProfileExtraction::Extract(run, object, ProfileExtraction::kChromatogram,
                                        int(state.range(1)), 0, kScans - 1, kScans, x, y,
                                        int(state.range(2))))
            state.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_ChromatogramPrepare)
    ->ArgNames({"columns", "function", "strip_values"})
    ->Args({2000, 3, ProfileExtraction::kStripValues})
    ->Args({2000, 2, ProfileExtraction::kStripValues})
    ->Args({2000, 3, 1 << 26})
    ->Args({20000 - 1000, 3, ProfileExtraction::kStripValues})
    ->Unit(benchmark::kMillisecond);

/// The same region read at once, nothing merged.
void BM_ChromatogramPrepare_Baseline(benchmark::State& state)
{
    Gel& run = Run();
    const int width = int(state.range(0));
    NImage<std::int32_t> image;
    for (auto _ : state)
    {
        if (!run.GetDataAccess()->ReadRegion(1000, 0, 1000 + width - 1, kScans - 1,
                                             QPoint(width, kScans), image, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image[0]);
    }
}
BENCHMARK(BM_ChromatogramPrepare_Baseline)
    ->ArgNames({"columns", "function", "strip_values"})
    ->Args({2000, 3, ProfileExtraction::kStripValues})
    ->Unit(benchmark::kMillisecond);

void BM_MassSpectrumRequest(benchmark::State& state)
{
    Gel& run = Run();
    const QRect object(0, 5000, kColumns - 1, 5199);
    std::vector<double> x;
    std::vector<double> y;
    for (auto _ : state)
    {
        if (!ProfileExtraction::Extract(run, object, ProfileExtraction::kMassSpectrum, 0, 0,
                                        kColumns - 1, 1000, x, y))
            state.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_MassSpectrumRequest)->Unit(benchmark::kMillisecond);
} // namespace
