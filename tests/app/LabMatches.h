#pragma once

// Matches for the match set "M" of LabWorkspace.h, made in the program's own window.

#include "GelWorld.h"
#include "GuiLoop.h"

#include "base/NModificationNotifier.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/SpotsManager.h"
#include "sheets/MatchSetSheet.h"

#include <chrono>
#include <vector>

namespace lab_workspace
{
inline constexpr int kMatches = 25;

/// count peaks in every MS-Run of the sheet, placed in rows of columns, peak i of each run
/// matched with peak i of the others; value(i, p) is peak i's value in the sheet's run p.
template <typename Value>
void AddMatches(MatchSetSheet& sheet, int count, int columns, int rowStep, Value value)
{
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    for (int p = 0; p < panes.GetCount(); ++p)
    {
        NDynamicArray<BaseSpot*> added;
        for (int i = 0; i < count; ++i)
        {
            const float v = value(i, p);
            Isotope* peak = MakeIsotope(2 + 6 * (i % columns), 2 + rowStep * (i / columns), 1, v);
            peak->GetValues().Set(SpotValue::kPercentVol, v);
            peak->GetValues().Set(2, v);
            (void)added.Add(peak);
        }
        panes[p]->GetGel().GetSpotsManager()->AddSpots(added, false);
        panes[p]->GetGel().GetSpotsManager()->Reindex();
        panes[p]->GetSpotOverlays().SyncOverlays();
    }
    NModificationNotifier::DeliverPending();
    RunLoopFor(std::chrono::milliseconds(300));
    NModificationNotifier::DeliverPending();
    BasePairTable& table = MatchSetTables::Of(sheet.GetMatchSet())->GetTable();
    // The match table takes the new peaks at idle time, and may start again from the stored
    // matches: the pairs are made until they stay, however long a loaded machine takes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        if (table.GetPairCount() < count)
            for (int i = 0; i < count; ++i)
            {
                std::vector<BaseSpot*> match;
                for (int p = 0; p < panes.GetCount(); ++p)
                    match.push_back(panes[p]->GetGel().GetSpotsManager()->GetSpots()[i]);
                table.PairPeaks(match);
            }
        NModificationNotifier::DeliverPending();
        RunLoopFor(std::chrono::milliseconds(300));
        if (table.GetPairCount() == count)
            return;
    }
}

/// 25 peaks in every MS-Run of the sheet, peak i of each run matched with peak i of the others.
inline void AddMatches(MatchSetSheet& sheet)
{
    AddMatches(sheet, kMatches, 5, 4,
               [](int i, int p) { return float(1 + i) * float(1 + p); });
}

} // namespace lab_workspace
