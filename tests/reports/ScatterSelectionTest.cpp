#include "reports/NGroupReport.h"
#include "ui/QTableControl.h"

#include "AnalysisSheetWorld.h"

#include "msrun/GelObjects.h"
#include "statistics/ScatterData.h"
#include "statistics/ScatterDatas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The scatter data of a real match-set sheet: the points' selections name the peaks of their
// matches in the two MS-Runs of the cell, tagged with the point.
namespace
{
using namespace analysis_world;

class ScatterSelection : public ::testing::Test, public AnalysisSheet
{
protected:
    /// "r2:1@0": a peak of r2 at position 1, tagged with point 0; sorted.
    std::vector<std::string> Describe(const GelObjects& selection) const
    {
        std::vector<std::string> out;
        for (int e = 0; e < selection.GetCount(); ++e)
        {
            const GelObjects::GelObject& entry = selection.GetEntry(e);
            std::string run = "?";
            for (const auto& [name, leaf] : leaves)
                if (leaf->GetOpenGel() == &entry.GetGel())
                    run = name;
            NDynamicArray<BaseSpot*> peaks;
            NDynamicArray<int> tags;
            entry.GetPeaks(peaks, &tags);
            const auto& all = entry.GetGel().GetSpotsManager()->GetSpots();
            for (int p = 0; p < peaks.GetCount(); ++p)
            {
                int position = -1;
                for (int i = 0; i < all.GetCount(); ++i)
                    if (all[i] == peaks[p])
                        position = i;
                out.push_back(run + ":" + std::to_string(position) + "@" + std::to_string(tags[p]));
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    /// The cell whose x MS-Run is run; null when none.
    static const ScatterData* CellOf(const ScatterDatas& datas, const Gel& run)
    {
        for (int i = 0; i < datas.GetCellCount(); ++i)
            if (datas.GetCell(i).GetXRun() == &run)
                return &datas.GetCell(i);
        return nullptr;
    }
};
} // namespace

TEST_F(ScatterSelection, PointsSelectThePeaksOfTheirMatchesInBothMSRuns)
{
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(GetCurrentSheet(), sheet);
    // The matches: r1 r2 r3 at peak 0; r1 r2 at peak 1; r1 r3 at peak 2. Against r1, the
    // sheet's reference, r2 has points of the first two and r3 of the first and the third.
    ScatterDatas datas;
    datas.SetValueSource(0);
    datas.Build(sheet);
    ASSERT_EQ(datas.GetReference(), &GelOf("r1"));
    ASSERT_EQ(datas.GetCellCount(), 2);
    const ScatterData* r2 = CellOf(datas, GelOf("r2"));
    const ScatterData* r3 = CellOf(datas, GelOf("r3"));
    ASSERT_NE(r2, nullptr);
    ASSERT_NE(r3, nullptr);
    ASSERT_EQ(r2->GetCount(), 2);
    ASSERT_EQ(r3->GetCount(), 2);

    const struct
    {
        const char* name;
        const ScatterData* cell;
        std::vector<int> points;
        std::vector<std::string> selected;
    } cases[] = {
        {"both points of r2", r2, {0, 1}, {"r1:0@0", "r1:1@1", "r2:0@0", "r2:1@1"}},
        {"the second point of r3", r3, {1}, {"r1:2@1", "r3:2@1"}},
        {"points out of range", r3, {-1, 2, 7}, {}},
        {"no point", r2, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GelObjects selection;
        // What a selection held before goes.
        (void)selection.FindOrAddGel(GelOf("r3"), -1).AddObject(*Peaks("r3:3").front(), 9);
        c.cell->SelectObjects(c.points, selection);
        EXPECT_EQ(Describe(selection), c.selected);
    }
}
