// Curve extraction over a synthetic run of 20,000 m/z bins x 10,000 scans: the chromatogram
// of a wide object against the bare region read of the same pixels (its "_Baseline" twin),
// with the peak memory growth of one extraction, a mass spectrum request at 1,000 pixels (read,
// then repeated through the curve's disk reader, which keeps its last read), and nine curves of
// 1,000 points drawn into an off-screen buffer.

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/NImage.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/DataExtractor.h"
#include "plots1d/ProfileExtraction.h"
#include "prefs/SharedCategoryData.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"

#include "CurveBenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using curvebench::kColumns;
using curvebench::kScans;
using curvebench::Run;
using curvebench::World;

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


/// The same request as BM_MassSpectrumRequest, repeated through the curve's disk reader as a
/// drag repeats it: the kept read answers.
void BM_MassSpectrumRequest_Repeated(benchmark::State& state)
{
    Data1d curve(&World().Object(QRect(0, 5000, kColumns - 1, 5199)), Data1d::kMassSpectrum, 3,
                 QColor(0, 0, 255), 7);
    DataExtractor& extractor = *curve.GetExtractor();
    std::vector<double> x;
    std::vector<double> y;
    extractor.Extract(curve.GetFullLow(), curve.GetFullHigh(), 1000, x, y);
    if (y.size() != 1000)
        state.SkipWithError("the first request gave no spectrum");
    for (auto _ : state)
    {
        extractor.Extract(curve.GetFullLow(), curve.GetFullHigh(), 1000, x, y);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_MassSpectrumRequest_Repeated)->Unit(benchmark::kMicrosecond);

/// Nine mass spectra of 1,000 points drawn by their layers into a 1000 x 400 plot's buffer.
void BM_DrawNineCurves(benchmark::State& state)
{
    Data1dManager curves(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    for (int i = 0; i < 9; ++i)
    {
        const int row = 1000 + 800 * i;
        (void)curves.AddCurveForOverlay(World().Object(QRect(0, row, kColumns - 1, row)), -1);
    }
    NPlotterPane plot(nullptr, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                      true);
    plot.SetSize(QPoint(1000, 400));
    NPlotterAxe& data = *plot.GetFirstAxis();
    NPlotterAxe& intensity = *plot.GetSecondAxis();
    const double low = curves.GetCurve(0).GetFullLow();
    const double high = curves.GetCurve(0).GetFullHigh();
    data.SetRange(low, high, curves.GetMinimumStep());
    data.ComputeScale();
    Data1dOverlayManager layers(curves);
    (void)layers.Update(data.GetScaleMin(), data.GetScaleMax(), 1000);
    double bottom = 0;
    double top = 0;
    layers.IntensityRange(bottom, top);
    intensity.SetRange(top, bottom, 1.0);
    intensity.ComputeScale();
    int points = 0;
    for (int i = 0; i < layers.GetCount(); ++i)
        points += int(layers.GetOverlay(i).GetX().size());
    state.counters["points"] = points;
    XPixelBuffer raster(1000, 400);
    const QRect rect(0, 0, 999, 399);
    for (auto _ : state)
    {
        XBufferDrawContext context(raster, &plot);
        layers.Draw(context, rect, rect, data, intensity, false, Data1dOverlay::kCentered, true,
                    false);
        benchmark::DoNotOptimize(raster.GetWidth());
    }
    state.counters["redraws_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawNineCurves)->Unit(benchmark::kMillisecond);
} // namespace
