/*
 * Times rebuilding a flat pair table from stored matches, looking up the pair of a peak, and a
 * stored table's round trip through XML text, with one baseline that only visits the data and one
 * that uses the XML library alone. All of them share a single large match set, built from a fixed
 * seed on first use and kept until exit. Its construction goes in dependent steps: runs and peaks,
 * empty pair tables, matches, parent links, and last the flat table derived from them. The text
 * benchmarks read that set and build their own trees, so they leave it as it was for the others.
 */
#include "match/BasePairTable.h"

#include "PairTableWorld.h"
#include "base/NBigString.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "match/PopulationPairTable.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kRuns = 50;
constexpr int kPeaks = 20000;
// Must not exceed kPeaks, because the match number indexes both the shuffled order and the run's
// peaks. The 49 runs besides the reference give 49 x 15000 = 735000 matches.
constexpr int kMatchesPerRun = 15000;

/// 50 MS-Runs of 20,000 peaks under one root; every other MS-Run matches 15,000 of its peaks
/// with peaks of the reference, chosen with a fixed seed.
struct BigMatchSet
{
    BigMatchSet()
    {
        for (int r = 0; r < kRuns; ++r)
            world.AddLeaf(world.root, "r" + std::to_string(r), kPeaks);
        BuildPairTables(world.root);
        std::mt19937 random(20261214u);
        // A permutation of the reference's peak indices. Its first 15000 entries are distinct, so
        // within one run no reference peak is matched twice, while different runs may share one.
        std::vector<int> order(kPeaks);
        for (int i = 0; i < kPeaks; ++i)
            order[std::size_t(i)] = i;
        const NDynamicArray<BaseSpot*>& reference =
            world.gels.at("r0")->GetSpotsManager()->GetSpots();
        PopulationPairTable& table = *PopulationPairTable::Of(world.root);
        for (int r = 1; r < kRuns; ++r)
        {
            std::shuffle(order.begin(), order.end(), random);
            const NDynamicArray<BaseSpot*>& peaks =
                world.gels.at("r" + std::to_string(r))->GetSpotsManager()->GetSpots();
            for (int m = 0; m < kMatchesPerRun; ++m)
                (void)table.AddMatch({reference[order[std::size_t(m)]], peaks[m]}, 0);
        }
        // Done once after the last match and before the flat table is made, not after each
        // AddMatch.
        table.RebuildParentLinks();
        flat = std::make_unique<BasePairTable>(world.root);
        (void)flat->UpdateAllMatches(false);
        for (auto& [name, gel] : world.gels)
        {
            const NDynamicArray<BaseSpot*>& list = gel->GetSpotsManager()->GetSpots();
            for (int i = 0; i < list.GetCount(); ++i)
                allPeaks.push_back(list[i]);
        }
    }

    // Declared first so that it is destroyed last: flat was built on this world's root, and
    // allPeaks points at peaks of its runs.
    PairTableWorld world;
    std::unique_ptr<BasePairTable> flat;
    std::vector<BaseSpot*> allPeaks;
};

BigMatchSet& Shared()
{
    static BigMatchSet set;
    return set;
}

void BM_BasePairTable_UpdateAllMatches(benchmark::State& state)
{
    BigMatchSet& set = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(set.flat->UpdateAllMatches(false));
    state.counters["matches"] = set.flat->GetPairCount();
    // The callback manager is global, so anything the updates queued is dropped here and does not
    // reach the next benchmark.
    QDelayedCallbackManager::Get().DeleteAll();
}
BENCHMARK(BM_BasePairTable_UpdateAllMatches)->Unit(benchmark::kMillisecond);

/// The baseline: every stored entry and every peak visited once.
void BM_Baseline_VisitEntriesAndPeaks(benchmark::State& state)
{
    BigMatchSet& set = Shared();
    const PopulationPairTable& table = *PopulationPairTable::Of(set.world.root);
    for (auto _ : state)
    {
        // Printing nothing, the loops feed this sum so that the visits cannot be optimised away.
        std::int64_t sum = 0;
        for (const PopulationPairTable::PairRow& row : table.GetRows())
            for (const PopulationPairTable::Cell& cell : row.cells)
                for (std::int32_t v : cell)
                    sum += v;
        for (const BaseSpot* peak : set.allPeaks)
            sum += peak->GetIndex();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_VisitEntriesAndPeaks)->Unit(benchmark::kMillisecond);

void BM_BasePairTable_FindPairOfPeak(benchmark::State& state)
{
    BigMatchSet& set = Shared();
    // Steps through all 1000000 peaks and wraps round, so successive lookups differ. Both outcomes
    // occur: in every run but the reference, peaks 15000 to 19999 were given no match.
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(set.flat->FindPairOfPeak(set.allPeaks[i]));
        if (++i == set.allPeaks.size())
            i = 0;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_BasePairTable_FindPairOfPeak);

/// The root's stored table as the match-set file holds it, written to text and read back.
void BM_PopulationPairTable_WriteAndRead(benchmark::State& state)
{
    BigMatchSet& set = Shared();
    PopulationPairTable& table = *PopulationPairTable::Of(set.world.root);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // New trees and a new text each time, so every iteration pays for the full write and
        // parse.
        XMLTree out;
        (void)out.CreateDocument(NTagName(NStr("Match_Set")));
        XMLNode element = out.GetRoot();
        table.Write(element);
        NBigString text;
        (void)out.WriteToString(text);
        bytes = std::size_t(text.GetLength());
        XMLTree in;
        (void)in.ParseMemory(text);
        // A second table on the same root, so the shared one is not overwritten. It gets its
        // columns from the written table before Read is called.
        PopulationPairTable read(set.world.root);
        read.SetColumns(table.GetColumns());
        benchmark::DoNotOptimize(read.Read(in.GetRoot()));
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PopulationPairTable_WriteAndRead)->Unit(benchmark::kMillisecond);

/// The baseline: the same text parsed and written by the XML library alone.
void BM_Baseline_XMLParseAndWrite(benchmark::State& state)
{
    BigMatchSet& set = Shared();
    // The text is prepared once outside the loop; the loop then parses before it writes, the
    // reverse of the benchmark above.
    XMLTree made;
    (void)made.CreateDocument(NTagName(NStr("Match_Set")));
    XMLNode element = made.GetRoot();
    PopulationPairTable::Of(set.world.root)->Write(element);
    NBigString text;
    (void)made.WriteToString(text);
    for (auto _ : state)
    {
        XMLTree in;
        (void)in.ParseMemory(text);
        NBigString out;
        benchmark::DoNotOptimize(in.WriteToString(out));
    }
}
BENCHMARK(BM_Baseline_XMLParseAndWrite)->Unit(benchmark::kMillisecond);
} // namespace
