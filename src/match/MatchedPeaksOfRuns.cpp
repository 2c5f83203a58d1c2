/*
 * Collects the peaks that a node's stored matches link between the branches holding the given
 * runs. The runs' ancestors are stamped first, the stamped children of the node give the columns
 * to look at, and each row with entries in at least two of them adds its peaks to the output. A
 * cell of a leaf column is resolved through the open gel's spot list, a cell of an inner node
 * through the rows of that child.
 */
#include "match/MatchedPeaksOfRuns.h"

#include "match/BasePairTable.h"
#include "match/MatchPartners.h"
#include "match/PopulationPairTable.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <cstdint>

namespace
{
/// The peaks below one cell of a column.
void CollectCellPeaks(NPopulation* child, const PopulationPairTable::Cell& cell,
                      std::vector<BaseSpot*>& out)
{
    if (child->IsLeaf())
    {
        Gel* gel = static_cast<NPopulationLeaf*>(child)->GetOpenGel();
        if (gel == nullptr || gel->AreTemporarySpotsInstalled())
            return;
        const NDynamicArray<BaseSpot*>& peaks = gel->GetSpotsManager()->GetSpots();
        // Entries are positions in the spot list; negative ones and those past its end name no
        // peak and are skipped.
        for (std::int32_t v : cell)
            if (v >= 0 && v < peaks.GetCount())
                out.push_back(peaks[v]);
        return;
    }
    for (std::int32_t v : cell)
        CollectRowPeaks(child, v, out);
}
} // namespace

void CollectMatchedPeaksOfRuns(NPopulation* node, const std::vector<Gel*>& runs,
                               std::vector<BaseSpot*>& out)
{
    StampAncestorsOfGels(runs);
    out.clear();
    PopulationPairTable* table = node != nullptr ? PopulationPairTable::Of(node) : nullptr;
    if (table == nullptr)
        return;
    // The columns are chosen once, straight after the stamping that IsStampedInPass refers to.
    std::vector<int> columns;
    for (int c = 0; c < table->GetColumnCount(); ++c)
        if (IsStampedInPass(table->GetColumns()[std::size_t(c)]))
            columns.push_back(c);
    out.reserve(std::size_t(table->GetRowCount()));
    std::vector<BaseSpot*> gathered;
    for (int r = 0; r < table->GetRowCount(); ++r)
    {
        const PopulationPairTable::PairRow& row = table->GetRow(r);
        gathered.clear();
        int filled = 0;
        for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        {
            const auto& cell = row.cells[std::size_t(*it)];
            if (cell.empty())
                continue;
            ++filled;
            CollectCellPeaks(table->GetColumns()[std::size_t(*it)], cell, gathered);
        }
        // Cells are counted, not peaks: one cell with entries 5 and 7 makes filled 1 and the row
        // is dropped, while cells {3} and {5, 7} make it 2.
        if (filled > 1)
            out.insert(out.end(), gathered.begin(), gathered.end());
    }
}
