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
#include "match/Warping1DManager.h"
#include "numeric/NImage.h"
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
// the match set (elements, warp, candidates, greedy pairs, the pairs written). With anew, the
// peaks that the last refinement made or changed are taken back and the decoded rows dropped
// (not timed), so that every refinement completes its envelopes from the images again, as a
// first matching does; without it the measured runs find them complete.
void RunTwinMatching(benchmark::State& state, bool anew)
{
    TwinWorld& world = World();
    BuildPairTables(world.root);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (anew)
        {
            for (Ptr<Gel>& gel : world.gels)
                (void)ResetPeptideModifications(nullptr, *gel, nullptr);
            DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
        }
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

void BM_TwinRuns_Match(benchmark::State& state)
{
    RunTwinMatching(state, false);
}

void BM_TwinRuns_MatchAnew(benchmark::State& state)
{
    RunTwinMatching(state, true);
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
// An aligned pane's picture at a 1920 x 1080 display showing the whole twin on the run's grid:
// the warp from the landmarks, the display tables, and the frame resampled through them.
void BM_TwinRuns_AlignedPicture1920x1080(benchmark::State& state)
{
    TwinWorld& world = World();
    const QPoint display(1920, 1080);
    const QPoint image = world.gels[1]->GetImageRect().GetSize();
    NImage<std::uint16_t> frame;
    if (!frame.Allocate(display, 0, false))
    {
        state.SkipWithError("no frame");
        return;
    }
    for (int r = 0; r < display.y; ++r)
        for (int c = 0; c < display.x; ++c)
            frame[r][c] = std::uint16_t((r * 31 + c * 7) & 0xFFFF);
    DisplayTableInput input;
    input.region = world.gels[0]->GetImageRect();
    input.displaySize = display;
    input.imageSize = image;
    // The frame shows the whole image at the display's size.
    input.gelToPane = [&](const QPoint& p)
    {
        return QPoint(int((long long)p.x * display.x / std::max(image.x, 1)),
                      int((long long)p.y * display.y / std::max(image.y, 1)));
    };
    Warp1D forward;
    Warp1D inverse;
    NImage<std::uint16_t> target;
    for (auto _ : state)
    {
        (void)ComputeWarp1DFromLandmarks(world.gels[0].Get(), world.gels[1].Get(), &forward,
                                         &inverse, true, nullptr);
        Warp1D t;
        Warp1D u;
        (void)BuildPaneDisplayTables(forward, input, t, u);
        benchmark::DoNotOptimize(t.ApplyToImage(frame, target));
    }
}

// Baseline: the same frame copied once, pixel for pixel.
void BM_TwinRuns_AlignedPicture1920x1080_Baseline(benchmark::State& state)
{
    NImage<std::uint16_t> frame;
    NImage<std::uint16_t> target;
    if (!frame.Allocate(QPoint(1920, 1080), 0, false))
    {
        state.SkipWithError("no frame");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(target.CopyFrom(frame, false));
}
} // namespace

BENCHMARK(BM_TwinRuns_AlignedPicture1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_AlignedPicture1920x1080_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_Match)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_MatchAnew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_Match_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinRuns_ComputeWarp1DFromLandmarks)->Unit(benchmark::kMillisecond);
