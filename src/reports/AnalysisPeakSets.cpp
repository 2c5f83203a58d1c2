/*
 * Works out, for each peak-set column, which table rows have a match that holds a peak of the set,
 * and keeps the answers as bits. Build turns the peaks into match groups through GroupsManager and
 * maps the groups back to rows. Get and Set address the bits by the column's position among the
 * peak-set columns, not in the whole column list. SetMatchInPeakSet edits the sets themselves and
 * leaves the bits alone.
 */
#include "reports/AnalysisPeakSets.h"

#include "base/NDynamicArray.h"
#include "command/NUndoList.h"
#include "match/BasePairTable.h"
#include "match/MatchGroups.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/SpotsSet.h"
#include "sheets/Sheet.h"
#include "ui/PropertyCatalogue.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>

namespace
{
void OpenBatchOnIdle(void*)
{
    NUndoList::OpenBatch();
}
} // namespace

AnalysisPeakSets::~AnalysisPeakSets()
{
    QDelayedCallbackManager::Get().Remove(&OpenBatchOnIdle, nullptr);
}

void AnalysisPeakSets::Build(Sheet* sheet, NColumnArray& columns,
                             const std::vector<int>& rowMatches)
{
    m_bits.clear();
    if (sheet == nullptr)
        return;
    GroupsManager manager;
    manager.Init(sheet);
    if (manager.GetGroups().size() != rowMatches.size())
        return;
    int largest = -1;
    for (const int match : rowMatches)
        largest = std::max(largest, match);
    // The inverse of rowMatches, with -1 for a match that no row shows: rows {3, -1, 0} give {2,
    // -1, -1, 0}. If two rows name the same match, the later row wins.
    std::vector<int> rowOfMatch(std::size_t(largest + 1), -1);
    for (std::size_t row = 0; row < rowMatches.size(); ++row)
        if (rowMatches[row] >= 0)
            rowOfMatch[std::size_t(rowMatches[row])] = int(row);

    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    for (NColumn& column : columns)
    {
        if (column.propertyId != kSpotsSetProperty)
            continue;
        column.editable = true;
        std::vector<BaseSpot*> peaks;
        for (Gel* gel : gels)
        {
            NDynamicArray<BaseSpot*> members;
            gel->GetSpotsSetManager().GetSetPeaks(column.caption, members);
            peaks.insert(peaks.end(), members.begin(), members.end());
        }
        manager.SetFromPeaks(sheet, peaks);
        std::vector<bool>& bits = m_bits.emplace_back(rowMatches.size(), false);
        // A match beyond the table's largest, or one without a row, has no bit to set and is
        // passed over.
        for (const int match : manager.GetGroups())
            if (match >= 0 && match < int(rowOfMatch.size()) && rowOfMatch[std::size_t(match)] >= 0)
                bits[std::size_t(rowOfMatch[std::size_t(match)])] = true;
    }
}

bool AnalysisPeakSets::Get(int setIndex, int row, bool& member) const
{
    if (setIndex < 0 || setIndex >= int(m_bits.size()) || row < 0 ||
        row >= int(m_bits[std::size_t(setIndex)].size()))
        return false;
    member = m_bits[std::size_t(setIndex)][std::size_t(row)];
    return true;
}

void AnalysisPeakSets::Set(int setIndex, int row, bool member)
{
    // Get serves as the range check here; the old value itself is not used.
    bool old = false;
    if (Get(setIndex, row, old))
        m_bits[std::size_t(setIndex)][std::size_t(row)] = member;
}

void AnalysisPeakSets::SetMatchInPeakSet(Sheet& sheet, int match, const NBaseString& name,
                                         bool add)
{
    MatchSetTables* tables = MatchSetTables::Of(sheet.GetMatchSet());
    if (tables != nullptr && match >= 0)
    {
        NDynamicArray<Gel*> gels;
        sheet.GetAllGels(gels);
        std::vector<BaseSpot*> peaks;
        for (Gel* gel : gels)
        {
            tables->GetTable().GetMatchesInGel(match, gel, peaks);
            for (BaseSpot* peak : peaks)
                SetPeakMembership(*peak, name, add);
        }
    }
    // Opened by a callback and not at once, so the edit just made stays in the batch that is open
    // now.
    QDelayedCallbackManager::Get().Schedule(0, &OpenBatchOnIdle, nullptr);
}
