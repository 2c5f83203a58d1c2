/*
 * Keeps temporary preview peaks in the MS-Runs of panes that have a selection box. Each record
 * owns a listener that swaps the MS-Run's own peaks for temporary ones when it is created and puts
 * them back on release. RefreshPreviewSet keeps rescheduling itself, drops records whose pane no
 * longer qualifies and adds records for newly selected panes. A change of the selection box either
 * queues an automatic run or enables the preview button. ClearPreview has to run before a set is
 * destroyed, because the scheduled callback holds the set's address.
 */
#include "detection/DelegateDrawingManager.h"

#include "base/NException.h"
#include "command/CommandHost.h"
#include "detection/BaseDetectDialog.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "sheets/Sheet.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>

using Data = DelegateDrawingManager::Data;
using PreviewListener = DelegateDrawingManager::Data::Listener;

namespace
{
// Shared by all listeners and not owning them; a listener takes itself out in its destructor.
std::vector<PreviewListener*>& PendingListeners()
{
    static std::vector<PreviewListener*> listeners;
    return listeners;
}

void RefreshLater(void* set)
{
    RefreshPreviewSet(*static_cast<DelegateDrawingManager::DataSet*>(set));
}

void RunPendingPreview(void*)
{
    // A copy: the run may delete listeners.
    const std::vector<PreviewListener*> pending = PendingListeners();
    // Cleared before the run, so that changes arriving during it are queued anew. A callback that
    // finds the list empty runs nothing.
    PendingListeners().clear();
    RunPreviewForListeners(pending);
}

// A box of zero width or height passes; one whose right edge is left of its left edge does not.
bool IsProper(const QRect& box)
{
    return box.right >= box.left && box.bottom >= box.top;
}

/// The panes of the open window's sheet that show msRun; pane alone without a sheet.
void PanesShowing(Gel& msRun, GelPane& pane, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
    BaseDetectDialog* window = FindOpenDetectPeaksWindow();
    if (window != nullptr && window->GetSheet() != nullptr)
        window->GetSheet()->FindPanesOfGel(msRun, out);
    bool listed = false;
    for (GelPane* p : out)
        listed = listed || p == &pane;
    // Makes sure that pane itself is handled even if the sheet does not list it.
    if (!listed)
        out.Add(&pane);
}
} // namespace

// In detection mode the preview starts without peaks; otherwise it works on clones, so that the
// originals stay as they were. Either way the originals are kept in m_savedPeaks, detached from
// the MS-Run, until Release.
PreviewListener::Listener(GelPane& pane, Data& record, bool detectionMode)
    : NModificationNotifier::Listener(&pane.GetSelectionBoxNotifier()), m_pane(&pane),
      m_record(record)
{
    Gel& msRun = pane.GetGel();
    // Taken before the overlays are changed below, since Release restores this state.
    m_visibilitySnapshot.Capture(pane, false);
    SpotsManager& spots = *msRun.GetSpotsManager();
    if (detectionMode)
    {
        NDynamicArray<GelPane*> panes;
        PanesShowing(msRun, pane, panes);
        for (GelPane* shown : panes)
            shown->GetSpotOverlays().DeleteAllOverlays();
        for (BaseSpot* peak : spots.GetSpots())
            m_savedPeaks.Add(peak);
        for (BaseSpot* peak : m_savedPeaks)
            peak->SetGel(nullptr);
        msRun.InstallTemporarySpots(NDynamicArray<BaseSpot*>(), false);
    }
    else
    {
        for (BaseSpot* peak : spots.GetSpots())
            m_savedPeaks.Add(peak);
        pane.GetSpotOverlays().SetPeaksVisibility(NVisualObject::kClearVisible);
        NDynamicArray<BaseSpot*> copies;
        for (BaseSpot* peak : m_savedPeaks)
        {
            copies.Add(peak->Clone(&msRun));
            peak->SetGel(nullptr);
        }
        msRun.InstallTemporarySpots(copies, false);
    }
}

PreviewListener::~Listener()
{
    Release();
    auto& pending = PendingListeners();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
}

// m_pane alone does not tell whether the pane still exists; the link to its notifier does.
GelPane* PreviewListener::GetPane() const
{
    return GetObject() != nullptr ? m_pane : nullptr;
}

// The destructor calls this too. The saved peaks are attached to the MS-Run again before it takes
// them back, and the list is emptied at the end so that a second call cannot hand over or delete
// them again.
void PreviewListener::Release()
{
    Gel* msRun = m_record.FindOpenGel();
    if (msRun != nullptr)
        for (BaseSpot* peak : m_savedPeaks)
            peak->SetGel(msRun);
    if (GelPane* pane = GetPane())
    {
        // From here on, changes of the selection box no longer reach OnNotify.
        Unlink();
        NDynamicArray<GelPane*> panes;
        if (msRun != nullptr)
        {
            // The overlays of the preview peaks go with them.
            PanesShowing(*msRun, *pane, panes);
            for (GelPane* shown : panes)
                shown->GetSpotOverlays().DeleteAllOverlays();
            msRun->RemoveTemporarySpots(m_savedPeaks);
            for (GelPane* shown : panes)
                shown->GetSpotOverlays().SyncOverlays();
        }
        // Comes after the overlays have been rebuilt for the original peaks, so that the
        // visibility applies to those.
        m_visibilitySnapshot.Restore(*pane, true, true);
        pane->Invalidate();
    }
    else if (msRun != nullptr && msRun->AreTemporarySpotsInstalled())
    {
        // The pane is gone but its MS-Run is still open: it takes its own peaks back, so that
        // preview peaks never stay as its peaks.
        msRun->RemoveTemporarySpots(m_savedPeaks);
    }
    else
    {
        // Neither branch above handed the saved peaks over, so they still belong to this listener
        // and are deleted here.
        for (int i = m_savedPeaks.GetCount() - 1; i >= 0; --i)
            delete m_savedPeaks[i];
    }
    m_savedPeaks.RemoveLast(m_savedPeaks.GetCount());
}

void PreviewListener::OnNotify()
{
    if (GetObject() == nullptr)
        return; // the pane is going
    BaseDetectDialog* window = FindOpenDetectPeaksWindow();
    if (window == nullptr)
        return;
    if (BaseDetectDialog::IsAutoPreview())
    {
        window->EnablePreviewButton(false);
        auto& pending = PendingListeners();
        // Several changes before the callback runs queue the listener only once.
        if (std::find(pending.begin(), pending.end(), this) == pending.end())
            pending.push_back(this);
        // Scheduled instead of run here, because a run may delete listeners, this one included.
        QDelayedCallbackManager::Get().Schedule(0.0, &RunPendingPreview, nullptr);
    }
    else
    {
        window->EnablePreviewButton(true);
    }
}

// The listener gets a reference to a record still under construction; its constructor only stores
// it. The MS-Run is remembered by its entry, not by pointer, so it can be looked up after it has
// been closed.
Data::Data(GelPane& pane, bool detectionMode)
    : m_gelEntry(pane.GetGel().GetId().GetEntry()),
      m_listener(std::make_unique<PreviewListener>(pane, *this, detectionMode))
{
}

Data::~Data()
{
    // Reset explicitly while the record is still whole, because Release calls FindOpenGel on it.
    m_listener.reset();
}

Gel* Data::FindOpenGel() const
{
    for (Gel* gel : GetOpenGels())
        if (gel != nullptr && gel->GetId().GetEntry() == m_gelEntry)
            return gel;
    return nullptr;
}

void RefreshPreviewSet(DelegateDrawingManager::DataSet& set)
{
    // Scheduled before the early returns, so that refreshing goes on while there is no window or
    // sheet. ClearPreview stops it.
    QDelayedCallbackManager::Get().Schedule(1.0, &RefreshLater, &set);
    BaseDetectDialog* window = FindOpenDetectPeaksWindow();
    if (window == nullptr)
        return;
    // Erasing a record gives the MS-Run its own peaks back. Going backwards keeps the indices
    // still to be checked valid.
    for (int i = int(set.size()) - 1; i >= 0; --i)
    {
        PreviewListener* listener = set[std::size_t(i)]->GetListener();
        GelPane* pane = listener != nullptr ? listener->GetPane() : nullptr;
        if (pane == nullptr || !pane->HasSelectionBox() || !pane->IsVisible())
            set.erase(set.begin() + i);
    }
    Sheet* sheet = CommandHost::Get().GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> selected;
    sheet->GetSelectedPanes(selected);
    std::vector<Data*> made;
    for (int i = selected.GetCount() - 1; i >= 0; --i)
    {
        GelPane* pane = selected[i];
        if (!pane->HasSelectionBox())
            continue;
        // One record per MS-Run: a second pane showing the same one is skipped, since its peaks
        // are already swapped.
        bool recorded = false;
        for (const auto& record : set)
            recorded = recorded || record->FindOpenGel() == &pane->GetGel();
        if (recorded)
            continue;
        set.push_back(std::make_unique<Data>(*pane, window->IsDetectionChecked()));
        // These pointers stay valid when set grows, because the vector moves only the owning
        // pointers.
        made.push_back(set.back().get());
    }
    if (made.empty())
        return;
    if (BaseDetectDialog::IsAutoPreview())
        RunPreview(made);
    else
        window->EnablePreviewButton(true);
}

void ClearPreview(DelegateDrawingManager::DataSet& set)
{
    // Each removed record restores its peaks, the newest record first.
    while (!set.empty())
        set.pop_back();
    QDelayedCallbackManager::Get().RemoveAll(&set);
}

void RunPreview(const DelegateDrawingManager::DataSet& records)
{
    std::vector<Data*> list;
    for (const auto& record : records)
        list.push_back(record.get());
    RunPreview(list);
}

// Shows a failure to the user instead of passing it on to the caller.
void RunPreview(const std::vector<DelegateDrawingManager::Data*>& records)
{
    std::vector<PreviewListener*> listeners;
    for (Data* record : records)
        if (record != nullptr && record->GetListener() != nullptr)
            listeners.push_back(record->GetListener());
    try
    {
        RunPreviewForListeners(listeners);
    }
    catch (const NException& exception)
    {
        NException::Show(exception);
    }
}

void RunPreviewForListeners(const std::vector<PreviewListener*>& listeners)
{
    BaseDetectDialog* window = FindOpenDetectPeaksWindow();
    if (window == nullptr)
        return;
    // The panes are gathered before the run, so listeners deleted during it are not touched
    // afterwards.
    NDynamicArray<GelPane*> panes;
    for (PreviewListener* listener : listeners)
    {
        GelPane* pane = listener->GetPane();
        if (pane != nullptr && IsProper(pane->GetSelectionBox().GetRect()))
            panes.Add(pane);
    }
    if (panes.GetCount() == 0)
        return;
    try
    {
        window->PreviewPanes(panes);
    }
    catch (const NException&)
    {
        // After a failure the button is enabled so that the preview can be started again by hand;
        // the exception then goes on to the caller.
        window->EnablePreviewButton(true);
        window->Activate();
        throw;
    }
    window->Activate();
}

const std::vector<PreviewListener*>& GetPendingPreviewListeners()
{
    return PendingListeners();
}
