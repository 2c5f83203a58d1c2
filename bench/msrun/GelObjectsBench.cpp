/*
 * Times the intersection of two peak lists spread over ten runs, against the same work on flat
 * arrays. Both benchmarks share one World, built at first use and only read afterwards. The
 * baseline first unpacks the two lists into vectors outside its timed loop, so its figure covers
 * the bare membership tests. Both report the peaks of the full list as items, which makes their
 * rates comparable.
 */
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Ten MS-Runs of 10,000 isotopes; one list holds every peak, the other every second one.
constexpr int kRuns = 10;
constexpr int kPeaksPerRun = 10000;

struct World
{
    // Declared before the lists, so the gels are destroyed after them: the lists were given
    // references to peaks that belong to these gels.
    std::vector<Ptr<Gel>> gels;
    GelObjects all;
    GelObjects half;

    World()
    {
        for (int g = 0; g < kRuns; ++g)
        {
            Ptr<Gel> gel;
            const std::string path = "/tmp/spx-bench-objects-" + std::to_string(g) + ".ims";
            CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
            NDynamicArray<BaseSpot*> peaks(kPeaksPerRun);
            for (int k = 0; k < kPeaksPerRun; ++k)
            {
                auto* iso = new Isotope();
                iso->SetPositionAndBox(QPoint(k, g), QRect(k - 1, g, k + 1, g));
                peaks.Add(iso);
            }
            gel->GetSpotsManager()->AddSpots(peaks, false);
            GelObjects::GelObject& a = all.FindOrAddGel(*gel, -1);
            GelObjects::GelObject& h = half.FindOrAddGel(*gel, -1);
            for (int k = 0; k < kPeaksPerRun; ++k)
            {
                // The tag is unique over all runs: peak 42 of run 3 gets 30,042. The shorter list
                // takes even k only, so 5,000 tags per run, 50,000 in all, are common to both.
                a.AddObject(*peaks[k], g * kPeaksPerRun + k);
                if (k % 2 == 0)
                    h.AddObject(*peaks[k], g * kPeaksPerRun + k);
            }
            gels.push_back(gel);
        }
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_CollectCommonIndices(benchmark::State& state)
{
    World& world = GetWorld();
    NDynamicArray<int> out;
    for (auto _ : state)
    {
        world.all.CollectCommonIndices(world.half, out);
        benchmark::DoNotOptimize(out.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPeaksPerRun);
}

// The same intersection over flat arrays: a membership byte per peak identifier.
void BM_CollectCommonIndices_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    // Ids are compared within one run only, hence a vector per run. Both lists were filled run by
    // run in the same order, so entry g is taken as the same run in each.
    std::vector<std::vector<std::int32_t>> ids(kRuns);
    std::vector<std::vector<int>> tags(kRuns);
    std::vector<std::vector<char>> member(kRuns);
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<int> peakTags;
    for (int g = 0; g < kRuns; ++g)
    {
        world.all.GetEntry(g).GetPeaks(peaks, &peakTags);
        for (int k = 0; k < peaks.GetCount(); ++k)
        {
            ids[g].push_back(peaks[k]->GetId());
            tags[g].push_back(peakTags[k]);
        }
        world.half.GetEntry(g).GetPeaks(peaks, nullptr);
        for (BaseSpot* peak : peaks)
        {
            // Grows the table just far enough for this id: id 7 needs 8 entries. The new ones
            // start at 0, meaning not in the shorter list.
            if (std::size_t(peak->GetId()) >= member[g].size())
                member[g].resize(std::size_t(peak->GetId()) + 1);
            member[g][std::size_t(peak->GetId())] = 1;
        }
    }
    NDynamicArray<int> out;
    for (auto _ : state)
    {
        // Empties the previous result, which would otherwise grow by 50,000 tags with each
        // iteration.
        out.RemoveLast(out.GetCount());
        // An id beyond the end of the table was not in the shorter list, so the size test has to
        // stand before the lookup.
        for (int g = kRuns - 1; g >= 0; --g)
            for (int k = int(ids[g].size()) - 1; k >= 0; --k)
                if (std::size_t(ids[g][k]) < member[g].size() && member[g][std::size_t(ids[g][k])])
                    (void)out.Add(tags[g][k]);
        benchmark::DoNotOptimize(out.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPeaksPerRun);
}

BENCHMARK(BM_CollectCommonIndices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectCommonIndices_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
