/*
 * Computes the rows of the match statistics. SetMatchSet first gathers the matched peaks of the
 * chosen node, or of the common node and those below it, into one set of peak pointers, then
 * counts for each MS-Run how many of its own peaks are in that set. The finished rows are read by
 * the column functions at the top, which GetItemValue reaches through the shared, unchanging
 * FixedColumns.
 */
#include "reports/NMatchTable.h"

#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSetsOfGels.h"
#include "project/NPopulation.h"
#include "reports/ColumnWithCallback.h"
#include "sheets/Sheet.h"

#include <cmath>
#include <unordered_set>

namespace
{
using Value = NTable::ItemValue;

void GelName(NMatchTable::Data& data, Value& out)
{
    out.SetGelName(data.gel->GetName(), data.gel->GetId().GetPath().GetString());
}

void MatchCount(NMatchTable::Data& data, Value& out)
{
    out.SetInt(data.count);
}

void PercentMatches(NMatchTable::Data& data, Value& out)
{
    // Rounds to whole percent, halves away from zero: 1 of 3 peaks gives 33, 1 of 8 gives 12.5 and
    // so 13.
    out.SetInt(double(std::lround(data.fraction * 100.0)));
}

class FixedMatchColumns : public ColumnWithCallback<NMatchTable, NMatchTable::Data>
{
public:
    FixedMatchColumns()
    {
        AddColumn(21, &GelName, true);
        AddColumn(22, &MatchCount, true);
        AddColumn(23, &PercentMatches, true);
    }
};

/// Built once, never changed afterwards.
const FixedMatchColumns& FixedColumns()
{
    static const FixedMatchColumns columns;
    return columns;
}

/// The matched peaks of node and, with below, of every node under it that is no MS-Run data
/// node, each peak once.
void CollectMatchedPeaks(const BasePairTable& table, NPopulation* node, bool below,
                         std::unordered_set<const BaseSpot*>& out)
{
    // With below false the node is taken as it is, even if it is an MS-Run data node; the filter
    // in the loop applies to the collected nodes only.
    std::vector<NPopulation*> nodes;
    if (below)
        NPopulation::CollectAllNodes(node, nodes);
    else
        nodes.push_back(node);
    std::vector<BaseSpot*> peaks;
    peaks.reserve(1024);
    for (NPopulation* visited : nodes)
    {
        if (below && NPopulation::IsIndividuallyDetected(visited))
            continue;
        // The vector is reused from node to node to save allocations. Peaks left in it from an
        // earlier node would do no harm, since inserting them into the set again changes nothing.
        table.CollectMatchedPeaks(visited, peaks);
        out.insert(peaks.begin(), peaks.end());
    }
}
} // namespace

NMatchTable::NMatchTable()
{
    m_columns = FixedColumns().GetColumns();
}

const NColumnArray& NMatchTable::GetFixedColumns()
{
    return FixedColumns().GetColumns();
}

void NMatchTable::SetMatchSet(const NBaseString& title, Sheet* sheet, NPopulation* node)
{
    m_rows.clear();
    // Done before the sheet test, so a table without a sheet still has its columns, just no rows.
    m_columns = FixedColumns().GetColumns();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    MatchSetTables* tables = MatchSetTablesOfSheet(*sheet);
    // A peak matched at two visited nodes is one matched peak.
    std::unordered_set<const BaseSpot*> matched;
    // Without tables nothing is collected and each row counts 0. The common node is looked up
    // before tables is tested, so its message box can appear in that case too.
    if (node != nullptr)
    {
        if (tables != nullptr)
            CollectMatchedPeaks(tables->GetTable(), node, false, matched);
    }
    else if (NPopulation* common = GetCommonMatchSetNode(gels, title))
    {
        if (tables != nullptr)
            CollectMatchedPeaks(tables->GetTable(), common, true, matched);
    }
    for (Gel* gel : gels)
    {
        // Each row lives in its own allocation, so a Data reference from GetData survives growth
        // of m_rows, but not the next SetMatchSet.
        auto row = std::make_unique<Data>();
        row->gel = gel;
        const SpotsManager* spots = gel->GetSpotsManager();
        const int total = spots != nullptr ? spots->GetSpots().GetCount() : 0;
        // Peaks are recognised by address, and count adds 0 or 1 for each. An MS-Run with 200
        // peaks, 50 of them in the set, gets count 50 and fraction 0.25.
        if (spots != nullptr && !matched.empty())
            for (const BaseSpot* peak : spots->GetSpots())
                row->count += int(matched.count(peak));
        // An MS-Run without peaks gets 0 instead of a division by zero.
        row->fraction = total > 0 ? double(row->count) / double(total) : 0.0;
        m_rows.push_back(std::move(row));
    }
}

NString NMatchTable::GetName() const
{
    return NString("Match Statistics Table");
}

void NMatchTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    out.RemoveAll();
    for (const int row : records)
        if (row >= 0 && row < GetRowCount())
            (void)out.FindOrAddGel(*m_rows[std::size_t(row)]->gel, row);
}

void NMatchTable::GetItemValue(int row, int column, ItemValue& out)
{
    // The range test must stay in front, as it guards the access to m_rows. A column for which
    // GetValue returns false gives an undefined text value.
    if (row < 0 || row >= GetRowCount() ||
        !FixedColumns().GetValue(column, *m_rows[std::size_t(row)], out))
        out.SetUndefined(ItemValue::kText);
}
