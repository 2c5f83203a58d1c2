/*
 * Times NormalizeMatchSetRuns on one large match set whose ratios between runs are known by
 * construction. NormalizedMatchSet fills the leaves, writes the matches into the population's
 * table and then derives the flat pair table from it. Shared builds this once, and both benchmarks
 * use the same object, so the costly setup stays outside the timed loops. The baseline only copies
 * and sorts the runs' values.
 */
#include "statistics/NormalizationCommands.h"

#include "PairTableWorld.h"
#include "base/NModificationNotifier.h"
#include "match/BasePairTable.h"
#include "match/MatchingTool.h"
#include "match/PopulationPairTable.h"
#include "msrun/NormalizationParameter.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kRuns = 20;
constexpr int kPairs = 20000;

/// A reference r0 and 20 MS-Runs of 20,000 peaks, every peak matched with the reference's peak
/// of the same position; run r's values are the reference's over (1 + r / 10) with 5 % noise.
struct NormalizedMatchSet
{
    NormalizedMatchSet()
    {
        // The bound is inclusive: r0 is the reference, and r1 to r20 are the kRuns runs matched to
        // it.
        for (int r = 0; r <= kRuns; ++r)
            world.AddLeaf(world.root, "r" + std::to_string(r), kPairs);
        BuildPairTables(world.root);
        // The fixed seed gives the same values in every process, which keeps timings comparable.
        std::mt19937 random(20261215u);
        std::uniform_real_distribution<float> value(100.0f, 100000.0f);
        std::normal_distribution<float> noise(1.0f, 0.05f);
        const NDynamicArray<BaseSpot*>& reference =
            world.gels.at("r0")->GetSpotsManager()->GetSpots();
        // The reference gets its values first, because the other runs' values are computed from
        // them below.
        for (BaseSpot* peak : reference)
            peak->SetMeasures(value(random), 1.0f, 1.0f, 0.0f);
        PopulationPairTable& table = *PopulationPairTable::Of(world.root);
        for (int r = 1; r <= kRuns; ++r)
        {
            Gel* gel = world.gels.at("r" + std::to_string(r)).Get();
            runs.push_back(gel);
            const NDynamicArray<BaseSpot*>& peaks = gel->GetSpotsManager()->GetSpots();
            // For r = 5 the slope is 1.5, so a reference value of 30000 becomes about 20000 before
            // noise; for r = 20 it is 3.
            const float slope = 1.0f + float(r) / 10.0f;
            for (int m = 0; m < kPairs; ++m)
            {
                peaks[m]->SetMeasures(reference[m]->GetValue(SpotValue::kIntensity) / slope *
                                          noise(random),
                                      1.0f, 1.0f, 0.0f);
                (void)table.AddMatch({reference[m], peaks[m]}, 0);
            }
        }
        table.RebuildParentLinks();
        // Built only after all matches are in the population's table, as the update collects them
        // from there.
        flat = std::make_unique<BasePairTable>(world.root);
        (void)flat->UpdateAllMatches(false);
        // Puts the reference at index 0, ahead of r1 to r20; the baseline relies on this when it
        // starts at 1.
        runs.insert(runs.begin(), world.gels.at("r0").Get());
    }

    // Declared first and so destroyed last: flat and the plain pointers in runs refer to what the
    // world holds.
    PairTableWorld world;
    std::unique_ptr<BasePairTable> flat;
    std::vector<Gel*> runs;
};

NormalizedMatchSet& Shared()
{
    static NormalizedMatchSet set;
    return set;
}

void BM_NormalizeMatchSetRuns(benchmark::State& state)
{
    NormalizedMatchSet& set = Shared();
    NormalizationParameter settings(2);
    for (auto _ : state)
    {
        MatchingTool matcher(NStr("Normalize spots value"), set.flat.get(), true);
        matcher.runs = set.runs;
        benchmark::DoNotOptimize(NormalizeMatchSetRuns(set.flat.get(), matcher, nullptr,
                                                       set.world.root, true, false, settings));
        // Delivery, the dropping of queued callbacks and the table update are part of the measured
        // time, and they leave nothing pending for the next pass over the same set.
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)set.flat->UpdateAllMatches(false);
    }
    state.counters["pairs"] = double(kRuns) * kPairs;
}
BENCHMARK(BM_NormalizeMatchSetRuns)->Unit(benchmark::kMillisecond);

// The baseline: each run's (value, index) pairs sorted five times.
void BM_NormalizeMatchSetRuns_Baseline(benchmark::State& state)
{
    NormalizedMatchSet& set = Shared();
    std::vector<std::vector<std::pair<float, int>>> values;
    for (std::size_t r = 1; r < set.runs.size(); ++r)
    {
        const NDynamicArray<BaseSpot*>& peaks = set.runs[r]->GetSpotsManager()->GetSpots();
        std::vector<std::pair<float, int>> list;
        for (int i = 0; i < peaks.GetCount(); ++i)
            list.emplace_back(peaks[i]->GetValue(SpotValue::kIntensity), i);
        values.push_back(std::move(list));
    }
    for (auto _ : state)
        for (const auto& list : values)
            for (int k = 0; k < 5; ++k)
            {
                // A new copy for each sort, since sorting a list already in order would measure
                // different work. One iteration makes 20 x 5 = 100 sorts.
                std::vector<std::pair<float, int>> copy(list);
                std::sort(copy.begin(), copy.end());
                benchmark::DoNotOptimize(copy.data());
            }
}
BENCHMARK(BM_NormalizeMatchSetRuns_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
