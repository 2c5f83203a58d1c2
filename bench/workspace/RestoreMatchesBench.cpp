/*
 * Times taking a snapshot of one root and restoring its matches into another, against two
 * baselines that pair the same peaks directly. The shared world is built once: R1 with all
 * matches, R2 with new leaves standing for half of R1's runs, the source record that links old
 * files to new leaves, and the list of expected matches. Each pass loads R2 and unloads it at its
 * end. The restore benchmark does both untimed and checks the number of pairs; the baselines share
 * one template and differ only in how they record the matches.
 */
#include "workspace/MatchManagerTool.h"

#include "PairTableWorld.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "project/MatchSet.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRuns = 100;
constexpr int kPeaks = 500;
constexpr int kGroups = 20; // runs r with r % 20 == g match together
constexpr int kMoved = 50;
constexpr int kParts =
    PopulationLoader::kLandmarks | PopulationLoader::kMatches | PopulationLoader::kReleaseMatches;

BasePairTable& FlatOf(NPopulation* root)
{
    // Each caller loads the root before asking for its table.
    return MatchSetTables::Of(root->GetRootData()->GetMatchSet())->GetTable();
}

/// Root R1 of 100 open in-memory MS-Runs of 500 peaks with 10,000 matches of five peaks (runs
/// of one residue class modulo 20 share peak p), loaded for the whole run; root R2 holding new
/// leaves for the first 50 MS-Runs on MS-Runs of their own with the same peaks.
struct MovedRuns
{
    MovedRuns()
    {
        MatchSetTables::Install();
        world.root->SetName(NStr("R1"));
        for (int r = 0; r < kRuns; ++r)
            (void)world.AddLeaf(world.root, "r" + std::to_string(r), kPeaks);
        (void)loader.Load(world.root, kParts);
        BasePairTable& flat = FlatOf(world.root);
        for (int g = 0; g < kGroups; ++g)
            for (int p = 0; p < kPeaks; ++p)
            {
                std::vector<BaseSpot*> peaks;
                for (int r = g; r < kRuns; r += kGroups)
                    peaks.push_back(world.Peak("r" + std::to_string(r), p));
                flat.PairPeaks(peaks);
            }
        QDelayedCallbackManager::Get().DeleteAll();
        target = new NPopulation(nullptr);
        target->CreateRootData();
        target->SetName(NStr("R2"));
        restore.rootId = world.root->GetIdentifier().GetText();
        restore.target = target;
        std::vector<NPopulationLeaf*> old;
        // The loop below takes old[r] to be the r-th run added, so that n5 stands for r5; the
        // expected matches are built on the same numbering.
        world.root->CollectAllLeaves(old, true);
        for (int r = 0; r < kMoved; ++r)
        {
            const std::string name = "n" + std::to_string(r);
            world.AddLooseGel(name, kPeaks);
            Ptr<Gel>& gel = world.gels.at(name);
            // The new leaf joins the new gel's own ID with the old leaf's image ID.
            auto* leaf =
                new NPopulationLeaf(gel->GetId(), old[std::size_t(r)]->GetImageID(), nullptr);
            gel->SetLeaf(leaf);
            (void)target->AddChild(leaf, Tree<NPopulation>::kLast);
            // files and leaves run in parallel: entry i of one names the old file whose matches go
            // to entry i of the other, so both must grow together.
            restore.files.push_back(MatchManagerTool::FileIdOf(*old[std::size_t(r)]).GetText());
            restore.leaves.push_back(leaf);
        }
        // The matches the restore gives: each group's moved runs, peak by peak.
        for (int g = 0; g < kGroups; ++g)
            for (int p = 0; p < kPeaks; ++p)
            {
                std::vector<std::string> names;
                // Group 3 gives n3, n23 and n43, group 12 only n12 and n32. With 50 moved runs
                // every group keeps two or three, so 10,000 matches are expected; below 40 some
                // groups would shrink to a single run, which makes no match.
                for (int r = g; r < kMoved; r += kGroups)
                    names.push_back("n" + std::to_string(r));
                if (names.size() < 2)
                    continue;
                std::vector<BaseSpot*> peaks;
                for (const std::string& n : names)
                    peaks.push_back(world.Peak(n, p));
                expected.push_back(peaks);
            }
    }
    ~MovedRuns()
    {
        // The order matters: the load is released while both roots exist, then the gels, which
        // outlive this body as part of world, let go of their leaves before the target is deleted.
        loader.UnloadAll();
        for (auto& [name, gel] : world.gels)
            gel->SetLeaf(nullptr);
        delete target;
    }

    // Declared before loader and therefore destroyed after it.
    PairTableWorld world;
    PopulationLoader loader;
    NPopulation* target = nullptr;
    MatchManagerTool::RestoreSource restore;
    std::vector<std::vector<BaseSpot*>> expected;
};

MovedRuns& World()
{
    static MovedRuns world;
    return world;
}

void BM_SnapShotAndRestoreMatches(benchmark::State& state)
{
    MovedRuns& w = World();
    // Adds up over all passes, so the reported counter is a total and not a value per pass.
    int lost = 0;
    for (auto _ : state)
    {
        // Held outside the measure so that the restored matches can be counted.
        state.PauseTiming();
        PopulationLoader held;
        (void)held.Load(w.target, kParts);
        state.ResumeTiming();
        MatchManagerTool::DataSnapShotManager manager;
        (void)manager.GetSnapShot(w.world.root);
        lost += MatchManagerTool::RestoreMatches({w.restore}, manager);
        // Dropping the queued callbacks is part of the timed work here; the second DeleteAll,
        // after the unload, is not.
        QDelayedCallbackManager::Get().DeleteAll();
        state.PauseTiming();
        BasePairTable& flat = FlatOf(w.target);
        (void)flat.UpdateAllMatches(false);
        // Compares the number of pairs only, 10,000 with the present constants, not which peaks
        // they join.
        const bool right = flat.GetPairCount() == int(w.expected.size());
        held.UnloadAll();
        QDelayedCallbackManager::Get().DeleteAll();
        if (!right)
        {
            // Leaving the loop early is allowed by the benchmark library once an error has been
            // reported.
            state.SkipWithError("the restore did not give the expected matches");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_SnapShotAndRestoreMatches)->Unit(benchmark::kMillisecond);

/// The expected matches recorded by pair into the moved runs' table, loaded for each iteration.
template <class Pair> void RecordExpectedMatches(benchmark::State& state, Pair pair)
{
    MovedRuns& w = World();
    for (auto _ : state)
    {
        // Unlike in the restore benchmark, loading and unloading the target are inside the timing.
        PopulationLoader loader;
        (void)loader.Load(w.target, kParts);
        BasePairTable& flat = FlatOf(w.target);
        pair(flat, w.expected);
        (void)flat.UpdateAllMatches(false);
        benchmark::DoNotOptimize(flat.GetPairCount());
        loader.UnloadAll();
        QDelayedCallbackManager::Get().DeleteAll();
    }
}

void BM_SnapShotAndRestoreMatches_Baseline(benchmark::State& state)
{
    RecordExpectedMatches(state,
                          [](BasePairTable& flat, const auto& expected)
                          {
                              // Makes one PairPeaks call per match, 10,000 in each pass.
                              for (const std::vector<BaseSpot*>& peaks : expected)
                                  flat.PairPeaks(peaks);
                          });
}
BENCHMARK(BM_SnapShotAndRestoreMatches_Baseline)->Unit(benchmark::kMillisecond);

/// The same matches recorded in one PairPeakGroups call, beside the baseline: PairPeaks renews
/// every parent link after each match.
void BM_SnapShotAndRestoreMatches_BaselineGrouped(benchmark::State& state)
{
    RecordExpectedMatches(state, [](BasePairTable& flat, const auto& expected)
                          { flat.PairPeakGroups(expected); });
}
BENCHMARK(BM_SnapShotAndRestoreMatches_BaselineGrouped)->Unit(benchmark::kMillisecond);
} // namespace
