#include "reports/DrawSpotPane.h"
#include "reports/NSpotTable.h"

#include "display/GelPane.h"
#include "match/BasePairTable.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "numeric/DisplayColorTables.h"
#include "sheets/Sheet.h"
#include "sheets/SheetObjectsHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

#include "PaneWorld.h"
#include "TempFolder.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

// The peak table over 100,000 peaks of 10 MS-Runs with two peak sets and a match set: its fill,
// and sorting by "Match ID" (the row's stored match) against "PeakID" and against a look-up of
// the match in the pair table at every comparison. Then the peak pictures of 10 pages of 40
// rows: a second pass over the same pages takes the kept pictures.
namespace
{
constexpr int kRuns = 10;
constexpr int kPeaksPerRun = 10000;
constexpr int kMatches = 8000;

/// MS-Runs over paths that need not exist, each with its peaks and two peak sets; one match
/// per peak index below kMatches across every MS-Run.
struct PeakWorld
{
    PeakWorld()
    {
        std::mt19937 random(2026);
        for (int r = 0; r < kRuns; ++r)
        {
            Ptr<Gel> gel;
            const std::string path = folder / ("run" + std::to_string(r) + ".ims");
            CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
            NDynamicArray<BaseSpot*> peaks;
            for (int k = 0; k < kPeaksPerRun; ++k)
            {
                auto* peak = new Isotope();
                const QPoint at(int(random() % 4000), int(random() % 3000));
                peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1));
                peak->SetMeasures(float(random() % 1000), 1.0f, 1.0f, 0.0f);
                (void)peaks.Add(peak);
            }
            gel->GetSpotsManager()->AddSpots(peaks, false);
            NDynamicArray<BaseSpot*> even;
            NDynamicArray<BaseSpot*> odd;
            const NDynamicArray<BaseSpot*>& all = gel->GetSpotsManager()->GetSpots();
            for (int k = 0; k < all.GetCount(); ++k)
                (void)(k % 2 == 0 ? even : odd).Add(all[k]);
            gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Even"), even);
            gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Odd"), odd);
            raw.push_back(gel.Get());
            gels.push_back(std::move(gel));
        }
        pairs = std::make_unique<BasePairTable>(nullptr);
        pairs->SetColumns(raw);
        // Matches in a shuffled order, so that the match numbers do not follow the rows.
        std::vector<int> order(kMatches);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        for (const int k : order)
        {
            std::vector<BaseSpot*> match;
            for (Gel* gel : raw)
                match.push_back(gel->GetSpotsManager()->GetSpots()[k]);
            pairs->AddPair(match);
        }
    }

    TempFolder folder;
    std::vector<Ptr<Gel>> gels;
    std::vector<Gel*> raw;
    std::unique_ptr<BasePairTable> pairs;
};

PeakWorld& World()
{
    static PeakWorld world;
    return world;
}

void BM_SpotTable_Fill(benchmark::State& state)
{
    PeakWorld& world = World();
    for (auto _ : state)
    {
        NSpotTable table;
        table.Fill(false, world.raw, world.pairs.get());
        benchmark::DoNotOptimize(table.GetRowCount());
    }
    state.counters["rows"] = double(kRuns * kPeaksPerRun);
}
BENCHMARK(BM_SpotTable_Fill)->Unit(benchmark::kMillisecond);

/// Sorts the rows of a filled table with compare, from the fill's order each time.
template <class Compare> void SortRows(benchmark::State& state, Compare compare)
{
    PeakWorld& world = World();
    NSpotTable table;
    table.Fill(false, world.raw, world.pairs.get());
    std::vector<int> rows(std::size_t(table.GetRowCount()));
    for (auto _ : state)
    {
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return compare(table, a, b) < 0; });
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_SpotTable_SortByPeakId(benchmark::State& state)
{
    SortRows(state, [](NSpotTable& table, int a, int b) { return table.CompareRows(1, a, b); });
}
BENCHMARK(BM_SpotTable_SortByPeakId)->Unit(benchmark::kMillisecond);

void BM_SpotTable_SortByMatchId(benchmark::State& state)
{
    SortRows(state, [](NSpotTable& table, int a, int b)
             { return table.CompareRows(NSpotTable::kMatchColumn, a, b); });
}
BENCHMARK(BM_SpotTable_SortByMatchId)->Unit(benchmark::kMillisecond);

/// The baseline: the match of both rows looked up in the pair table at each comparison.
void BM_SpotTable_SortByMatchIdLookedUp(benchmark::State& state)
{
    const BasePairTable& pairs = *World().pairs;
    SortRows(state,
             [&pairs](NSpotTable& table, int a, int b)
             {
                 const int ma = pairs.FindPairOfPeak(table.GetPeak(a));
                 const int mb = pairs.FindPairOfPeak(table.GetPeak(b));
                 return ma < mb ? -1 : ma > mb ? 1 : 0;
             });
}
BENCHMARK(BM_SpotTable_SortByMatchIdLookedUp)->Unit(benchmark::kMillisecond);

constexpr int kPageRows = 40;
constexpr int kPages = 10;

/// One MS image file of 600 x 400 shown in a pane of a raw-data sheet, with 400 peaks.
struct PictureWorld
{
    PictureWorld()
    {
        GelPane::InstallFactory();
        SheetObjectsHost::Ensure();
        DisplayColorTables::Table table{};
        for (int m = 0; m < 256; ++m)
            table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(m), std::uint8_t(m), 0};
        DisplayColorTables::Get().SetTables({table});
        WriteIms(folder / "pictures.ims", 600, 400);
        gel = OpenRun(folder / "pictures.ims");
        manager = std::make_unique<SheetsManager>();
        sheet = new RawDataSheet(manager.get(), NStr("Pictures"));
        manager->AddSheet(sheet);
        (void)manager->SetCurrentSheet(sheet);
        (void)sheet->AddPane(*gel, NStr("A"), 0);
        std::mt19937 random(7);
        NDynamicArray<BaseSpot*> peaks;
        for (int k = 0; k < kPageRows * kPages; ++k)
        {
            auto* peak = new Isotope();
            const QPoint at(int(random() % 600), int(random() % 400));
            const int r = 2 + int(random() % 6);
            peak->SetPositionAndBox(at, QRect(at.x - r, at.y - r, at.x + r, at.y + r));
            (void)peaks.Add(peak);
        }
        gel->GetSpotsManager()->AddSpots(peaks, false);
    }
    ~PictureWorld()
    {
        pump.Pump();
        delete sheet;
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    FakeRootPanePeerFactory rootPeers;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    std::unique_ptr<SheetsManager> manager;
    Sheet* sheet = nullptr;
};

/// Draws the pictures of every page once; seconds taken.
double PicturePass(Gel& gel)
{
    const auto start = std::chrono::steady_clock::now();
    const NDynamicArray<BaseSpot*>& peaks = gel.GetSpotsManager()->GetSpots();
    for (int k = 0; k < peaks.GetCount(); ++k)
        benchmark::DoNotOptimize(
            DrawSpotPane::GetPicture(*peaks[k], QPoint(DrawSpotPane::kSize, DrawSpotPane::kSize)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DrawSpotPane_Pages(benchmark::State& state)
{
    PictureWorld world;
    double first = 0.0;
    double second = 0.0;
    for (auto _ : state)
    {
        DrawSpotPane::ClearCache();
        first += PicturePass(*world.gel);
        second += PicturePass(*world.gel);
    }
    state.counters["first_ms"] =
        benchmark::Counter(first * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["second_ms"] =
        benchmark::Counter(second * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["speedup"] = second > 0.0 ? first / second : 0.0;
}
BENCHMARK(BM_DrawSpotPane_Pages)->Unit(benchmark::kMillisecond);
} // namespace
