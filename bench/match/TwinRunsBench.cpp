// The matcher and the landmark warp on the detection benchmark's full run and a twin made by the
// same generator with a known retention-time warp and fresh noise, both imported and detected
// with the second detector and the values of bench/detection/parameters.xml.
#include "TwinRuns.h"

#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/MatchingMS.h"
#include "match/PeptideRefinement.h"
#include "match/PopulationPairTable.h"
#include "match/Warp1D.h"
#include "msrun/DecodedRowCache.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace twin_runs;

/// The full run and its twin (t' = t + 15 s + 20 s sin(pi (t - 60 s) / 3540 s)) in a match set,
/// with 12 landmarks on the strongest feature of 12 time slices, the first and the last near
/// the run's ends.
struct TwinWorld
{
    TwinWorld()
        : run(SyntheticLcms::kFull, "spx-import-bench", "synthetic-lcms.mzXML"),
          twin(SyntheticLcms::kFull, "spx-match-bench-twin", "synthetic-lcms-twin.mzXML",
               SyntheticLcms::Twin{77}),
          root(new NPopulation(nullptr))
    {
        root->CreateRootData();
        for (const SyntheticLcms* input : {&run, &twin})
        {
            Ptr<Gel> gel = ImportAndDetect(*input);
            auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
            gel->SetLeaf(leaf);
            (void)root->AddChild(leaf, Tree<NPopulation>::kLast);
            leaves.push_back(leaf);
            gels.push_back(gel);
        }
        manager = LandmarkManager::Get(root);
        const std::vector<TruthFeature> truth = ReadTruth(run.GetTruthPath());
        const SyntheticLcms::Twin warp{77};
        constexpr int kLandmarks = 12;
        const double first = 60.0 + 0.02 * 3540.0;
        const double last = 3600.0 - 0.05 * 3540.0; // the twin's features must stay inside
        for (int k = 0; k < kLandmarks; ++k)
        {
            const double from = first + (last - first) * (k - 0.5) / (kLandmarks - 1);
            const double to = first + (last - first) * (k + 0.5) / (kLandmarks - 1);
            const TruthFeature* strongest = nullptr;
            for (const TruthFeature& f : truth)
                if (f.rt >= std::max(from, first) && f.rt <= std::min(to, last) &&
                    (strongest == nullptr || f.height > strongest->height))
                    strongest = &f;
            if (strongest == nullptr)
                continue;
            BaseSpot* a = PeakNear(*gels[0], strongest->mz, strongest->rt);
            BaseSpot* b = PeakNear(*gels[1], strongest->mz, warp.Warp(strongest->rt));
            if (a == nullptr || b == nullptr)
                continue;
            auto row = std::make_unique<LandmarkManager::Row>(*manager, 2);
            for (int g = 0; g < 2; ++g)
            {
                const QPoint p = (g == 0 ? a : b)->GetPosition();
                LandmarkManager::LandmarkAnchor& anchor = row->anchors[std::size_t(g)];
                anchor.x = p.x;
                anchor.y = p.y;
                anchor.state = LandmarkManager::Placed;
            }
            manager->AppendRow(std::move(row));
        }
        manager->SetModified();
        (void)manager->UpdateAll(false);
        std::printf("twin runs: %d and %d peaks, %d landmarks\n",
                    gels[0]->GetSpotsManager()->GetSpots().GetCount(),
                    gels[1]->GetSpotsManager()->GetSpots().GetCount(), manager->GetRowCount());
    }

    SyntheticLcms run;
    SyntheticLcms twin;
    NPopulation* root;
    LandmarkManager* manager = nullptr;
    std::vector<NPopulationLeaf*> leaves;
    std::vector<Ptr<Gel>> gels;
};

/// Made once per process: the import and the detection take seconds.
TwinWorld& World()
{
    static TwinWorld* world = new TwinWorld();
    return *world;
}

// The matcher's whole matching of the twin against the run, tolerances 0.1 and 12 s, through
// the match set (elements, warp, candidates, greedy pairs, the pairs written).
void BM_TwinRuns_Match(benchmark::State& state)
{
    TwinWorld& world = World();
    BuildPairTables(world.root);
    for (auto _ : state)
    {
        state.PauseTiming();
        DropPairTables(world.root);
        BuildPairTables(world.root);
        auto flat = std::make_unique<BasePairTable>(world.root);
        MatchingMS matcher(NStr("Match MS-Runs"), flat.get(), true);
        matcher.tolerances = {0.1, 12.0, false};
        state.ResumeTiming();
        int created = 0;
        benchmark::DoNotOptimize(matcher.Match(world.leaves[0], world.leaves[1], created));
        state.counters["pairs"] = created;
        state.PauseTiming();
        flat.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        state.ResumeTiming();
    }
    DropPairTables(world.root);
}

// The same matching as a first one: the peaks that the last refinement made or changed are
// taken back and the decoded rows dropped (not timed), so that every refinement completes its
// envelopes from the images again. The measured runs of BM_TwinRuns_Match find them complete.
void BM_TwinRuns_MatchAnew(benchmark::State& state)
{
    TwinWorld& world = World();
    BuildPairTables(world.root);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (Ptr<Gel>& gel : world.gels)
            (void)ResetPeptideModifications(nullptr, *gel, nullptr);
        DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
        DropPairTables(world.root);
        BuildPairTables(world.root);
        auto flat = std::make_unique<BasePairTable>(world.root);
        MatchingMS matcher(NStr("Match MS-Runs"), flat.get(), true);
        matcher.tolerances = {0.1, 12.0, false};
        state.ResumeTiming();
        int created = 0;
        benchmark::DoNotOptimize(matcher.Match(world.leaves[0], world.leaves[1], created));
        state.counters["pairs"] = created;
        state.PauseTiming();
        flat.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        state.ResumeTiming();
    }
    DropPairTables(world.root);
}

// Baseline: both runs' isotope lists sorted once by m/z and once by intensity.
void BM_TwinRuns_Match_Baseline(benchmark::State& state)
{
    TwinWorld& world = World();
    std::vector<std::pair<double, float>> lists[2];
    for (int g = 0; g < 2; ++g)
        for (BaseSpot* peak : world.gels[std::size_t(g)]->GetSpotsManager()->GetSpots())
        {
            if (peak->GetKind() == BaseSpot::kCharge)
                continue;
            double values[2] = {};
            world.gels[std::size_t(g)]->PixelToValue(peak->GetPosition(), values);
            lists[g].emplace_back(values[0], peak->GetValue(SpotValue::kIntensity));
        }
    for (auto _ : state)
    {
        for (const auto& list : lists)
        {
            std::vector<std::pair<double, float>> copy = list;
            std::sort(copy.begin(), copy.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            std::sort(copy.begin(), copy.end(),
                      [](const auto& x, const auto& y) { return x.second < y.second; });
            benchmark::DoNotOptimize(copy.data());
        }
    }
}

// The landmark warp between the two runs with forward and inverse tables.
void BM_TwinRuns_ComputeWarp1DFromLandmarks(benchmark::State& state)
{
    TwinWorld& world = World();
    Warp1D forward;
    Warp1D inverse;
    for (auto _ : state)
    {
        const bool ok = ComputeWarp1DFromLandmarks(world.gels[0].Get(), world.gels[1].Get(),
                                                   &forward, &inverse, false, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}
} // namespace

BENCHMARK(BM_TwinRuns_Match)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_MatchAnew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_Match_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_ComputeWarp1DFromLandmarks)->Unit(benchmark::kMillisecond);
