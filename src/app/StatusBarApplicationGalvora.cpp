/*
 * Fills the main status bar from the current sheet: counts of the selection go into panes 0 to 3,
 * and panes 4 and 5 take texts from callers. Every pane text passes through SetPaneText, which
 * checks the index and decides whether the pane shows. SetStale only sets a flag, so several
 * selection changes in a row cost one recount when UpdateIfStale next runs. Tooltips take a
 * separate path: the bar's hover handler has them built from all panes of the sheet, selected or
 * not.
 */
#include "app/StatusBarApplicationGalvora.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "ui/QStatusBarPeer.h"

namespace
{
constexpr int kFirstCursorPane = 4;
/// Isotopes and peaks: the kinds the peak counters count.
constexpr int kCountedPeakKinds = 6;

int CountPeaksOfRun(Gel* gel)
{
    SpotsManager* spots = gel != nullptr ? gel->GetSpotsManager() : nullptr;
    if (spots == nullptr)
        return 0;
    NDynamicArray<BaseSpot*> counted;
    SpotsManager::GetSpotsOfKind(spots->GetSpots(), kCountedPeakKinds, counted);
    return counted.GetCount();
}
} // namespace

StatusBarApplicationGalvora::StatusBarApplicationGalvora(QStatusBarPeer& bar) : m_bar(bar)
{
    m_bar.SetHoverHandler([this] { UpdateTooltips(); });
    ClearAllPanes();
}

void StatusBarApplicationGalvora::SetPaneText(int index, const NBaseString& text)
{
    // The bar can have fewer panes than kPaneCount, so its own count is checked as well.
    if (index < 0 || index >= kPaneCount || index >= m_bar.GetPaneCount())
        return;
    m_bar.SetPane(index, text, index == kPaneCount - 1 || !text.IsEmpty());
}

void StatusBarApplicationGalvora::ClearPane(int index)
{
    SetPaneText(index, NString());
}

void StatusBarApplicationGalvora::ClearAllPanes()
{
    for (int i = 0; i < kPaneCount; ++i)
        ClearPane(i);
}

void StatusBarApplicationGalvora::ClearCursorPanes()
{
    ClearPane(kFirstCursorPane);
    ClearPane(kFirstCursorPane + 1);
}

void StatusBarApplicationGalvora::SetCounters(int runs, int peaks, int matches, int annotations)
{
    SetPaneText(0, NString(NStr("MS-Runs "), NNumberStr(runs, 0)));
    SetPaneText(1, NString(NStr("Peaks "), NNumberStr(peaks, 0)));
    SetPaneText(2, NString(NStr("Matches "), NNumberStr(matches, 0)));
    SetPaneText(3, NString(NStr("Annotations "), NNumberStr(annotations, 0)));
}

void StatusBarApplicationGalvora::UpdateCounters()
{
    // Cleared before the early return, so that a missing sheet does not cause a recount at each
    // idle pass.
    m_stale = false;
    CommandHost& host = CommandHost::Get();
    Sheet* sheet = host.GetCurrentSheet();
    if (sheet == nullptr)
    {
        ClearAllPanes();
        return;
    }
    NDynamicArray<GelPane*> panes;
    host.GetSelectedPanes(*sheet, panes);
    NDynamicArray<Gel*> runs;
    // Two panes that show the same run count as one run; peaks and annotations are counted over
    // the pane list itself.
    CollectDistinctGels(panes, runs);
    // No sheet has a match set yet.
    SetCounters(runs.GetCount(), host.CountSelectedPeaks(panes), 0,
                host.CountSelectedAnnotations(panes));
}

void StatusBarApplicationGalvora::UpdateTooltips()
{
    NString texts[4];
    CommandHost& host = CommandHost::Get();
    if (Sheet* sheet = host.GetCurrentSheet())
    {
        NDynamicArray<GelPane*> panes;
        host.GetAllPanes(*sheet, panes);
        for (int i = 0; i < panes.GetCount(); ++i)
        {
            const NString name = panes[i]->GetName();
            const int peaks = CountPeaksOfRun(host.GetPaneGel(*panes[i]));
            // CountSelectedPeaks takes a list, so a list of one pane gives the count of that pane
            // alone.
            NDynamicArray<GelPane*> one;
            (void)one.Add(panes[i]);
            const int selected = host.CountSelectedPeaks(one);
            texts[0].Append(name);
            // A pane named A with 3 of its run's 120 peaks selected gives "A : 3 / 120".
            texts[1].Append(name, NStr(" : "), NNumberStr(selected, 0), NStr(" / "),
                            NNumberStr(peaks, 0));
            // No sheet has a match set yet: the matches text keeps only the line breaks.
            texts[3].Append(name, NStr(" : 0 / 0"));
            // Breaks go between panes, not after the last: three panes give two breaks in each of
            // the four texts.
            if (i + 1 < panes.GetCount())
            {
                for (NString& text : texts)
                    text.Append(NStr("\n"));
            }
        }
    }
    // Without a sheet the four texts are empty and replace the former tooltips.
    for (int i = 0; i < 4; ++i)
        m_bar.SetPaneTooltip(i, texts[i]);
}

void StatusBarApplicationGalvora::UpdateIfStale()
{
    if (m_stale)
        UpdateCounters();
}
