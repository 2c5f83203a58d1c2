// The undo of a detection of 100,000 peaks in 25,000 charge groups: the capture of the former
// peaks by its record, the undo and the redo. Baseline: the same peaks' fields copied into a
// std::vector of plain records.
#include "GelWorld.h"
#include "msrun/SpotsDetectionUndo.h"
#include "prefs/MSDetectionParameters.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Times a plain field copy, the building of an undo record, and the undo and redo of a detection,
// each in a World built before its timed loop. MakePeaks supplies both the first peaks and those
// of Detect from one generator with a fixed seed, so the data repeats from run to run. The undo
// and redo cases must call Detect first, as it puts the step they replay on the list.
constexpr int kGroups = 25000;
constexpr int kIsotopesPerGroup = 3;
constexpr int kPeaks = kGroups * (kIsotopesPerGroup + 1);

// Each group takes a random point and sets its isotopes 10 columns apart in one row: x0 = 500
// gives 500, 510 and 520, with first measures 100, 99 and 98. A group enters the list after its
// isotopes.
NDynamicArray<BaseSpot*> MakePeaks(std::mt19937& random)
{
    std::uniform_int_distribution<int> x(0, 19960);
    std::uniform_int_distribution<int> y(0, 3999);
    NDynamicArray<BaseSpot*> peaks(kPeaks);
    for (int g = 0; g < kGroups; ++g)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        const int x0 = x(random);
        const int y0 = y(random);
        for (int k = 0; k < kIsotopesPerGroup; ++k)
        {
            auto* isotope = new Isotope();
            const int xi = x0 + 10 * k;
            isotope->SetPositionAndBox(QPoint(xi, y0), QRect(xi - 2, y0 - 1, xi + 2, y0 + 1));
            isotope->SetMeasures(100.0f - k, 50.0f, 1.0f, 0.0f);
            group->AddChild(isotope);
            peaks.Add(isotope);
        }
        peaks.Add(group);
    }
    return peaks;
}

/// An MS-Run with its own undo list, holding the former peaks.
struct World
{
    TestCommandHost commands;
    TestClickCmd detect{"Detect Peaks"};
    Ptr<Gel> gel = MakeGel("undo-bench");
    std::mt19937 random{20261214};

    World() { gel->AddSpots(nullptr, MakePeaks(random), true, true); }
    /// Replaces the peaks by as many detected ones, recorded for undo.
    void Detect()
    {
        // Opened before the detection so that its record falls into a batch that UndoRedoBatch can
        // take back.
        NUndoList::OpenBatch();
        gel->ApplyDetection(&detect, MakePeaks(random),
                            MSDetectionParameters2::Create(MSDetectionValues2()));
    }
};

struct PlainPeak
{
    std::int32_t id;
    int kind;
    bool enabled;
    QPoint position;
    SpotValue values;
    // Id of the parent, or -1 for a peak without one; an id stays meaningful in a copy where a
    // pointer might not.
    std::int32_t owner;
};

void BM_PlainPeakCopy_Baseline(benchmark::State& state)
{
    World world;
    const NDynamicArray<BaseSpot*>& peaks = world.gel->GetSpotsManager()->GetSpots();
    for (auto _ : state)
    {
        // Built inside the loop, so its allocation and release are timed, as are the record's in
        // the capture case.
        std::vector<PlainPeak> copy;
        copy.reserve(std::size_t(peaks.GetCount()));
        for (const BaseSpot* peak : peaks)
            copy.push_back({peak->GetId(), peak->GetKind(), peak->IsEnabled(),
                            peak->GetPosition(), peak->GetValues(),
                            peak->GetParent() != nullptr ? peak->GetParent()->GetId() : -1});
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kPeaks);
}
BENCHMARK(BM_PlainPeakCopy_Baseline)->Unit(benchmark::kMillisecond);

void BM_SpotsDetectionUndo_Capture(benchmark::State& state)
{
    World world;
    for (auto _ : state)
    {
        SpotsDetectionUndo record(&world.detect, *world.gel);
        benchmark::DoNotOptimize(&record);
    }
    state.SetItemsProcessed(state.iterations() * kPeaks);
}
BENCHMARK(BM_SpotsDetectionUndo_Capture)->Unit(benchmark::kMillisecond);

void BM_SpotsDetectionUndo_Undo(benchmark::State& state)
{
    World world;
    world.Detect();
    NUndoList& list = world.gel->GetUndoList();
    for (auto _ : state)
    {
        // True undoes, false redoes. The untimed redo brings the detected peaks back, so every
        // iteration starts from the same state.
        list.UndoRedoBatch(true, 16);
        state.PauseTiming();
        list.UndoRedoBatch(false, 16);
        state.ResumeTiming();
    }
    // A step exchanges 100,000 peaks for 100,000 others, hence 200,000 items.
    state.SetItemsProcessed(state.iterations() * 2 * kPeaks);
}
BENCHMARK(BM_SpotsDetectionUndo_Undo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SpotsDetectionUndo_Redo(benchmark::State& state)
{
    World world;
    world.Detect();
    NUndoList& list = world.gel->GetUndoList();
    for (auto _ : state)
    {
        // Detect leaves the detection applied, so an untimed undo has to come before each timed
        // redo.
        state.PauseTiming();
        list.UndoRedoBatch(true, 16);
        state.ResumeTiming();
        list.UndoRedoBatch(false, 16);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPeaks);
}
BENCHMARK(BM_SpotsDetectionUndo_Redo)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
