/*
 * Times how long a table report takes to follow a selection of objects, next to a baseline that
 * merely looks up each peak in that selection. World builds the gel, its peaks, the report and the
 * selection once, and both benchmarks take them from GetWorld, so this work stays outside the
 * timed loops. PeakRows turns a record into a peak by its index, so the order of the shared peak
 * vector ties the rows to the objects.
 */
#include "reports/NTableReport.h"

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"

#include "msrun/GelObjects.h"
#include "ui/NTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// A table report of 100,000 peaks follows a sheet selection of 10,000 of them.
namespace
{
constexpr int kRows = 100000;
constexpr int kSelected = 10000;

/// One row per peak; each object is tagged with its record.
class PeakRows : public NTable
{
public:
    // Keeps references only, so the gel and the vector must outlive the table.
    PeakRows(Gel& gel, const std::vector<BaseSpot*>& peaks) : m_gel(gel), m_peaks(peaks)
    {
        m_columns.emplace_back(36, true);
    }
    NString GetName() const override { return NString("Peak Rows"); }
    void GetObjects(const std::vector<int>& records, GelObjects& out) override
    {
        GelObjects::GelObject& entry = out.FindOrAddGel(m_gel, -1);
        for (const int record : records)
            (void)entry.AddObject(*m_peaks[std::size_t(record)], record);
    }
    int GetRowCount() const override { return int(m_peaks.size()); }
    void GetItemValue(int row, int, ItemValue& out) override
    {
        out.SetNumber(row * 0.5, ItemValue::kReal);
    }

private:
    Gel& m_gel;
    const std::vector<BaseSpot*>& m_peaks;
};

/// The MS-Run, its peaks, a report over them and a selection of every tenth peak, shuffled.
struct World
{
    World()
    {
        gel = MakeGel("follow");
        NDynamicArray<BaseSpot*> spots;
        for (int k = 0; k < kRows; ++k)
        {
            // Spreads the peaks over a grid of 1000 by 100 positions, 10 apart, so that no two
            // coincide: k = 12345 gives 3450 and 120.
            BaseSpot* peak = MakeIsotope(k % 1000 * 10, k / 1000 * 10);
            (void)spots.Add(peak);
            peaks.push_back(peak);
        }
        (void)gel->AddSpots(nullptr, spots, true, false);
        report = new NTableReport(nullptr, NStr("Peaks"), std::make_unique<PeakRows>(*gel, peaks));
        std::vector<int> chosen;
        for (int k = 0; k < kRows; k += kRows / kSelected)
            chosen.push_back(k);
        // Puts the objects in an order unlike that of the rows; the fixed seed repeats it from run
        // to run.
        std::shuffle(chosen.begin(), chosen.end(), std::mt19937(2026));
        GelObjects::GelObject& entry = selection.FindOrAddGel(*gel, -1);
        for (const int k : chosen)
            (void)entry.AddObject(*peaks[std::size_t(k)], -1);
    }
    // The report goes first, while the gel, the peaks and the factories still exist: members are
    // destroyed only after this body has run.
    ~World() { delete report; }

    // Members are destroyed in reverse order, so these hosts and factories, declared first,
    // outlast the gel.
    TestCommandHost commands;
    TestGelHost gels;
    FakePeerFactory windows;
    FakeTableFactory tables;
    Ptr<Gel> gel;
    std::vector<BaseSpot*> peaks;
    NTableReport* report = nullptr;
    GelObjects selection;
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_TableReport_FollowSheetSelection(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        (void)world.report->FollowSheetSelection(world.selection);
        benchmark::DoNotOptimize(world.report->GetTableCtrl().HasSelection());
    }
    // Counted after the loop, so reading the selection back adds nothing to the time.
    std::vector<int> selected;
    world.report->GetTableCtrl().GetSelectedRecords(selected, false);
    state.counters["selected"] = double(selected.size());
}
BENCHMARK(BM_TableReport_FollowSheetSelection)->Unit(benchmark::kMillisecond);

// One plain pass over the rows' objects: the peaks of every record, looked up in the selection.
void BM_TableReport_FollowSheetSelection_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    const GelObjects::GelObject& entry = *world.selection.Find(*world.gel);
    for (auto _ : state)
    {
        int found = 0;
        for (const BaseSpot* peak : world.peaks)
            found += entry.ContainsPeak(peak->GetId()) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TableReport_FollowSheetSelection_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
