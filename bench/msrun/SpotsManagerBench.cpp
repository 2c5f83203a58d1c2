/*
 * Times the lookups, bulk changes and link collection of SpotsManager, most of them beside a
 * baseline using a plain linear scan or standard sort and binary search. GetWorld() builds one gel
 * of 125,000 spots on first use, and nearly all the benchmarks share it, so one that changes it
 * must put it back before its pass ends. The add-and-delete benchmark empties its manager and
 * therefore works on a gel of its own. Fixed seeds keep the spots and queries the same from run to
 * run.
 */
#include "base/NFilePath.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// An MS-Run of 100,000 isotopes in 25,000 charges over a 20,000 x 4,000 image.
constexpr int kCharges = 25000;
constexpr int kIsotopesPerCharge = 4;
constexpr int kWidth = 20000;
constexpr int kHeight = 4000;

// Makes each charge with four isotopes in a row at one y, 10 apart, and adds the charge after its
// isotopes, so every five entries form one linked group. The spots are allocated with new and
// nothing here deletes them; the callers hand them to a manager.
NDynamicArray<BaseSpot*> MakePeaks(std::mt19937& random)
{
    // The 40 held back keep a whole group inside the width: the last isotope's box ends at x0 +
    // 32, at most 19,992.
    std::uniform_int_distribution<int> x(0, kWidth - 40);
    std::uniform_int_distribution<int> y(0, kHeight - 1);
    NDynamicArray<BaseSpot*> peaks(kCharges * (kIsotopesPerCharge + 1));
    for (int c = 0; c < kCharges; ++c)
    {
        auto* charge = new Charge();
        charge->SetCharge(2);
        const int x0 = x(random);
        const int y0 = y(random);
        for (int k = 0; k < kIsotopesPerCharge; ++k)
        {
            auto* iso = new Isotope();
            const int xi = x0 + 10 * k;
            iso->SetPositionAndBox(QPoint(xi, y0), QRect(xi - 2, y0 - 1, xi + 2, y0 + 1));
            charge->AddChild(iso);
            peaks.Add(iso);
        }
        peaks.Add(charge);
    }
    return peaks;
}

struct World
{
    Ptr<Gel> gel;
    std::vector<QPoint> points;

    World()
    {
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr("/tmp/spx-bench-spots.ims")), gel);
        std::mt19937 random(42);
        gel->GetSpotsManager()->AddSpots(MakePeaks(random), false);
        std::uniform_int_distribution<int> x(0, kWidth - 1);
        std::uniform_int_distribution<int> y(0, kHeight - 1);
        // A pool of 4,096 points, made before timing, which the point lookups cycle through, so a
        // pass neither pays for random numbers nor repeats a single spot.
        for (int i = 0; i < 4096; ++i)
            points.emplace_back(x(random), y(random));
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_SpotsManager_FindSpotAt(benchmark::State& state)
{
    World& w = GetWorld();
    SpotsManager& spots = *w.gel->GetSpotsManager();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(spots.FindSpotAt(w.points[i++ % w.points.size()]));
}
BENCHMARK(BM_SpotsManager_FindSpotAt);

void BM_SpotsManager_FindSpotAt_LinearScanBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    const NDynamicArray<BaseSpot*>& list = w.gel->GetSpotsManager()->GetSpots();
    std::size_t i = 0;
    for (auto _ : state)
    {
        const QPoint p = w.points[i++ % w.points.size()];
        BaseSpot* best = nullptr;
        // A centre must be less than 1,000 away to be taken, since the limit is a squared
        // distance.
        std::int64_t bestDistance = 1000000;
        for (int k = list.GetCount() - 1; k >= 0; --k)
        {
            if (!list[k]->Contains(p, false))
                continue;
            const std::int64_t dx = list[k]->GetX() - p.x;
            const std::int64_t dy = list[k]->GetY() - p.y;
            // The strict comparison keeps the first spot met among equals, and as the scan runs
            // from the end, that is the one latest in the list.
            if (dx * dx + dy * dy < bestDistance)
            {
                bestDistance = dx * dx + dy * dy;
                best = list[k];
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_SpotsManager_FindSpotAt_LinearScanBaseline);

void BM_SpotsManager_FindNearestSpot(benchmark::State& state)
{
    World& w = GetWorld();
    SpotsManager& spots = *w.gel->GetSpotsManager();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(spots.FindNearestSpot(w.points[i++ % w.points.size()], 5));
}
BENCHMARK(BM_SpotsManager_FindNearestSpot);

void BM_SpotsManager_FindNearestSpot_LinearScanBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    const NDynamicArray<BaseSpot*>& list = w.gel->GetSpotsManager()->GetSpots();
    std::size_t i = 0;
    for (auto _ : state)
    {
        const QPoint p = w.points[i++ % w.points.size()];
        BaseSpot* best = nullptr;
        // The square of the radius 5 passed to FindNearestSpot() above. The comparison is strict:
        // offsets of 4 and 2 give 20 and count, while 3 and 4 give exactly 25 and do not.
        double bestDistance = 25.0;
        for (int k = list.GetCount() - 1; k >= 0; --k)
        {
            const double dx = double(list[k]->GetX()) - p.x;
            const double dy = double(list[k]->GetY()) - p.y;
            if (dx * dx + dy * dy < bestDistance)
            {
                bestDistance = dx * dx + dy * dy;
                best = list[k];
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_SpotsManager_FindNearestSpot_LinearScanBaseline);

// Times appending one spot that breaks the identifier order, followed by a lookup by identifier,
// which has to cope with the disorder.
void BM_SpotsManager_FindSpotAfterOutOfOrderAppend(benchmark::State& state)
{
    World& w = GetWorld();
    SpotsManager& spots = *w.gel->GetSpotsManager();
    for (auto _ : state)
    {
        NDynamicArray<BaseSpot*> one;
        auto* iso = new Isotope();
        iso->SetId(0); // below every identifier: the list is no longer in order
        iso->SetPosition(1, 1);
        one.Add(iso);
        spots.AddSpots(one, true);
        benchmark::DoNotOptimize(spots.FindSpot(500));
        state.PauseTiming();
        // The spot has to leave the shared gel in every pass, or the list would grow by one each
        // time and later benchmarks would see other data. The timer is stopped because the removal
        // is not what is measured.
        spots.DeleteSpots(one);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpotsManager_FindSpotAfterOutOfOrderAppend)->Unit(benchmark::kMillisecond);

void BM_SpotsManager_FindSpot_SortBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<std::int32_t> ids;
    for (const BaseSpot* s : w.gel->GetSpotsManager()->GetSpots())
        ids.push_back(s->GetId());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::int32_t> copy = ids;
        // Moves the last identifier to the front, so 1, 2, 3, 4 becomes 4, 1, 2, 3: a list in
        // order but for one element, as after the append above. The copy is made afresh because
        // the sort would otherwise meet sorted input from the second pass on.
        std::rotate(copy.begin(), copy.end() - 1, copy.end());
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(std::lower_bound(copy.begin(), copy.end(), 500));
    }
}
BENCHMARK(BM_SpotsManager_FindSpot_SortBaseline)->Unit(benchmark::kMillisecond);

void BM_SpotsManager_FindSpots(benchmark::State& state)
{
    World& w = GetWorld();
    SpotsManager& spots = *w.gel->GetSpotsManager();
    std::mt19937 random(3);
    // The draws take identifiers to run from 1 to the number of spots. They are made with
    // replacement, so the 10,000 may hold duplicates.
    std::uniform_int_distribution<int> id(1, spots.GetCount());
    NDynamicArray<std::int32_t> ids;
    for (int i = 0; i < 10000; ++i)
        ids.Add(id(random));
    NDynamicArray<BaseSpot*> out;
    for (auto _ : state)
    {
        // Each pass hands over its own copy, so whatever the call does to the list cannot affect
        // the next pass. The baseline pays for the same copy.
        NDynamicArray<std::int32_t> copy(ids);
        spots.FindSpots(copy, out);
        benchmark::DoNotOptimize(out.GetItems());
    }
}
BENCHMARK(BM_SpotsManager_FindSpots);

void BM_SpotsManager_FindSpots_SortBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    // Taken in the manager's order and not sorted here; the binary search below is right only if
    // that order is by identifier.
    std::vector<const BaseSpot*> sorted(w.gel->GetSpotsManager()->GetSpots().begin(),
                                        w.gel->GetSpotsManager()->GetSpots().end());
    // The same seed and range as in the benchmark above, so both look up the same identifiers.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> id(1, int(sorted.size()));
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 10000; ++i)
        ids.push_back(id(random));
    std::vector<const BaseSpot*> out(ids.size());
    for (auto _ : state)
    {
        std::vector<std::int32_t> copy = ids;
        std::sort(copy.begin(), copy.end());
        for (std::size_t i = 0; i < copy.size(); ++i)
        {
            const auto it =
                std::lower_bound(sorted.begin(), sorted.end(), copy[i],
                                 [](const BaseSpot* s, std::int32_t v) { return s->GetId() < v; });
            // lower_bound gives the first identifier not below the one sought, so equality must be
            // tested too; an absent identifier gives null.
            out[i] = it != sorted.end() && (*it)->GetId() == copy[i] ? *it : nullptr;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SpotsManager_FindSpots_SortBaseline);

void BM_SpotsManager_AddSpotsAndDeleteAll(benchmark::State& state)
{
    Ptr<Gel> gel;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr("/tmp/spx-bench-add.ims")), gel);
    std::mt19937 random(5);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The generator runs on between passes, so each pass adds peaks at new positions. Making
        // them is left out of the time.
        NDynamicArray<BaseSpot*> peaks = MakePeaks(random);
        state.ResumeTiming();
        gel->GetSpotsManager()->AddSpots(peaks, false);
        gel->GetSpotsManager()->DeleteAll();
    }
    state.SetItemsProcessed(state.iterations() * kCharges * (kIsotopesPerCharge + 1));
}
BENCHMARK(BM_SpotsManager_AddSpotsAndDeleteAll)->Unit(benchmark::kMillisecond);

void BM_SpotsManager_CollectLinkedSpots(benchmark::State& state)
{
    World& w = GetWorld();
    const NDynamicArray<BaseSpot*>& all = w.gel->GetSpotsManager()->GetSpots();
    NDynamicArray<BaseSpot*> chosen;
    // The largest index is 999 * 97 = 96,903, so the picks are all distinct. As 97 leaves 2 when
    // divided by 5, they step through every place in a group of five: 0, 2, 4, 1, 3. In a list
    // still in the order of adding, one pick in five is a charge.
    for (int i = 0; i < 1000; ++i)
        chosen.Add(all[i * 97 % all.GetCount()]);
    NDynamicArray<BaseSpot*> out;
    for (auto _ : state)
    {
        CollectLinkedSpots(chosen, true, true, out);
        benchmark::DoNotOptimize(out.GetItems());
    }
}
BENCHMARK(BM_SpotsManager_CollectLinkedSpots);
} // namespace
