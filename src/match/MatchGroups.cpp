/*
 * Gathers the matches an analysis of a sheet works on, reduces a match's peaks in one column to a
 * single value, and carries peak selection over to matched peaks. The setters that start from
 * peaks take the match set from the sheet and ask its flat table for the match indices. GetValues
 * goes through the stored match set again, so the indices only have meaning together with the set
 * they were taken from. The selection functions go back from match indices to peaks and change the
 * overlays in the panes.
 */
#include "match/MatchGroups.h"

#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "view/NVisualObject.h"

#include <algorithm>

namespace
{
// Accepts null, because MatchSetTables::Of does; callers therefore need one null test, which
// covers no sheet, no match set and no loaded tables.
BasePairTable* TableOf(MatchSet* set)
{
    MatchSetTables* tables = MatchSetTables::Of(set);
    return tables != nullptr ? &tables->GetTable() : nullptr;
}

MatchSet* MatchSetOf(Sheet* sheet)
{
    return sheet != nullptr ? sheet->GetMatchSet() : nullptr;
}

/// The event to the peak's overlays; only the panes of its MS-Run hold them.
void SetStateInPanesOfGel(BaseSpot& peak, const NDynamicArray<GelPane*>& panes, int event)
{
    NDynamicArray<GelPane*> shown;
    for (GelPane* pane : panes)
        if (&pane->GetGel() == peak.GetGel())
            (void)shown.Add(pane);
    peak.SetOverlaysState(shown, event);
}
} // namespace

void GroupsManager::Init(Sheet* sheet)
{
    if (const NUserPreferences* preferences = Sheet::GetUserPreferences())
        SetValueKind(ValueKind{preferences->defaultValueType.GetType()},
                     preferences->defaultValueType.GetName());
    SetFromEnabledPeaks(sheet);
}

void GroupsManager::SetFromEnabledPeaks(Sheet* sheet)
{
    // Clearing comes before the table test, so a sheet without tables does not keep the groups of
    // the previous one.
    m_groups.clear();
    m_matchSet = MatchSetOf(sheet);
    BasePairTable* table = TableOf(m_matchSet);
    if (table == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    // The sheet cannot be null here: a table was found, and MatchSetOf yields no set for a null
    // sheet.
    sheet->GetAllGels(gels);
    std::vector<BaseSpot*> enabled;
    for (Gel* gel : gels)
    {
        const NDynamicArray<BaseSpot*>& peaks = gel->GetSpotsManager()->GetSpots();
        for (BaseSpot* peak : peaks)
            if (peak->IsEnabled())
                enabled.push_back(peak);
    }
    table->GetPairsOfPeaks(enabled, m_groups);
}

void GroupsManager::SetFromPeaks(Sheet* sheet, const std::vector<BaseSpot*>& peaks)
{
    m_groups.clear();
    m_matchSet = MatchSetOf(sheet);
    if (BasePairTable* table = TableOf(m_matchSet))
        table->GetPairsOfPeaks(peaks, m_groups);
}

void GroupsManager::SetGroups(Sheet* sheet, const std::vector<int>& matches)
{
    // The indices are stored unchecked, so they must belong to the flat table of this sheet's
    // match set.
    m_matchSet = MatchSetOf(sheet);
    m_groups = matches;
}

void GroupsManager::GetValues(int match, const std::vector<int>& columns,
                              std::vector<float>& out) const
{
    // Sized and zeroed before the table test, so the caller gets one value per column even when
    // there is no table.
    out.assign(columns.size(), 0.0f);
    const BasePairTable* table = TableOf(m_matchSet);
    if (table == nullptr)
        return;
    std::vector<BaseSpot*> cell;
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        table->GetCellSpots(match, columns[i], cell);
        out[i] = ComputeCellValue(cell, m_valueKind.kind);
    }
}

float ComputeCellValue(const std::vector<BaseSpot*>& cell, int kind)
{
    double s = 0.0;
    double t = 0.0;
    if (kind == 5)
    {
        // Two peaks with measure 2 of 100 and 300 and measure 5 of 10 and 30 give s = 400 and t =
        // 10 + 10 = 20, so the result is 20, where a plain weighted mean would be 25.
        for (const BaseSpot* peak : cell)
        {
            s += peak->GetValue(2);
            t += double(peak->GetValue(2)) / double(peak->GetValue(5));
        }
        // An empty cell leaves both sums at 0; the test avoids dividing 0 by 0.
        return s > 0.0 ? float(s / t) : 0.0f;
    }
    if (kind == 6)
    {
        // Weights 100 and 300 with measure 6 of 10 and 30 give s = 1000 + 9000 and t = 400, so the
        // result is 25.
        for (const BaseSpot* peak : cell)
        {
            s += double(peak->GetValue(6)) * double(peak->GetValue(2));
            t += peak->GetValue(2);
        }
        return s > 0.0 ? float(s / t) : 0.0f;
    }
    float value = 0.0f;
    for (const BaseSpot* peak : cell)
    {
        const float v = peak->GetValue(kind);
        // Values 4 and 7 give 11 for kind 3 but 7 for kind 4. As the maximum starts from 0, a cell
        // with only negative values gives 0.
        value = kind >= 1 && kind <= 3 ? value + v : std::max(value, v);
    }
    return value;
}

void SelectMatchedPeaks(Sheet* sheet, const std::vector<BaseSpot*>& peaks,
                        const NDynamicArray<GelPane*>& panes)
{
    // A local manager does the lookup, so the groups of an analysis in progress stay as they are.
    // Peaks without a match are not selected here.
    GroupsManager groups;
    groups.SetFromPeaks(sheet, peaks);
    BasePairTable* table = TableOf(groups.GetMatchSet());
    if (table == nullptr)
        return;
    std::vector<BaseSpot*> members;
    for (int match : groups.GetGroups())
    {
        table->GetPairPeaks(match, members);
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            SetStateInPanesOfGel(**it, panes, NVisualObject::kSetSelected);
    }
}

void SelectPeakWithMatches(Sheet* sheet, BaseSpot* peak, bool select)
{
    if (sheet == nullptr || peak == nullptr)
        return;
    const int event = select ? NVisualObject::kSetSelected : NVisualObject::kClearSelected;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    BasePairTable* table = TableOf(sheet->GetMatchSet());
    const int match = table != nullptr ? table->FindPairOfPeak(peak) : -1;
    if (match < 0)
    {
        // An unmatched peak, or a sheet without tables, still gets the event, but for that peak
        // alone.
        SetStateInPanesOfGel(*peak, panes, event);
        return;
    }
    std::vector<BaseSpot*> members;
    table->GetPairPeaks(match, members);
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        SetStateInPanesOfGel(**it, panes, event);
}

void InvalidateMatchOverlays(Sheet* sheet)
{
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    for (GelPane* pane : panes)
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
            if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
                overlay->InvalidateArea();
    }
}
