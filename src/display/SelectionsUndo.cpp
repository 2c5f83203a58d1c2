/*
 * Keeps a pane's selected peaks and annotations for undo, on top of the state the base record
 * holds. Apply is an exchange: it gathers the current selection, selects the stored identifiers
 * and keeps the gathered ones, so applying again goes the other way. The push functions put such
 * records on the panes' undo lists, and two of them clear the selection afterwards.
 */
#include "display/SelectionsUndo.h"

#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/PaneAnnotationLayer.h"
#include "display/SpotOverlayManager.h"

#include <memory>
#include <new>

namespace
{
/// The command "Unselect All", under which a cleared selection is recorded.
constexpr int kUnselectAllCommand = 5441;

NCmd* OrNewUserSelection(NCmd* command)
{
    return command != nullptr ? command : &GetClickCommand(ClickAction::NewUserSelection);
}
} // namespace

const NRuntimeInfo SelectionsUndo::s_runtimeInfo("SelectionsUndo");

int SelectionsUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SelectionsUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SelectionsUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SelectionsUndo::SelectionsUndo(NCmd* command, bool keep)
    : GelMoveZoomUndo(OrNewUserSelection(command))
{
    SetFlags(GetFlags() | kSelectionFlag | (keep ? kKeepFlag : 0));
}

void SelectionsUndo::Gather(const GelPane& pane, NDynamicArray<std::int32_t>& peaks,
                            NDynamicArray<std::int32_t>& annotations)
{
    // The arrays are emptied first, so a caller may pass used ones.
    peaks.RemoveLast(peaks.GetCount());
    annotations.RemoveLast(annotations.GetCount());
    const PaneAnnotationLayer& layer = pane.GetAnnotationOverlays();
    layer.GetSelectedAnnotationIds(annotations);
    pane.GetSpotOverlays().GetSelectedPeakIds(peaks);
    if (annotations.GetCount() == 0)
        return;
    // A peak selected through its annotation comes back with the annotation.
    int kept = 0;
    // Compacts in place: from 3, 7, 9 with 7 shown through its annotation, 3 and 9 move to the
    // front and one entry is dropped.
    for (int i = 0; i < peaks.GetCount(); ++i)
        if (!layer.IsPeakShownSelected(peaks[i]))
            peaks[kept++] = peaks[i];
    peaks.RemoveLast(peaks.GetCount() - kept);
}

void SelectionsUndo::SaveState()
{
    // A second save would overwrite the state to go back to.
    if (m_captured)
        return;
    GelMoveZoomUndo::SaveState();
    if (const GelPane* pane = GetPane())
        Gather(*pane, m_peaks, m_annotations);
    SetObjectCount(m_peaks.GetCount() + m_annotations.GetCount());
    m_captured = true;
}

void SelectionsUndo::Apply()
{
    GelMoveZoomUndo::Apply();
    GelPane* pane = GetPane();
    if (pane == nullptr)
        return;
    NDynamicArray<std::int32_t> peaks;
    NDynamicArray<std::int32_t> annotations;
    // This has to come before the unselect, or the record would have nothing to exchange.
    Gather(*pane, peaks, annotations);
    pane->UnselectAllObjects();
    // Identifiers that no longer exist are skipped.
    for (const std::int32_t id : m_annotations)
        (void)pane->GetAnnotationOverlays().SelectAnnotation(id);
    for (const std::int32_t id : m_peaks)
        (void)pane->GetSpotOverlays().SelectPeak(id);
    m_peaks.Swap(peaks);
    m_annotations.Swap(annotations);
    SetObjectCount(m_peaks.GetCount() + m_annotations.GetCount());
}

void PushSelectionsUndo(GelPane& pane, NCmd* command, bool keep)
{
    // When memory runs out no record is pushed and the caller carries on without one.
    if (auto* record = new (std::nothrow) SelectionsUndo(command, keep))
        pane.GetUndoList().Push(std::unique_ptr<NUndo>(record));
}

void PushSelectionsUndos(const NDynamicArray<GelPane*>& panes, NCmd* command, bool keep)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        PushSelectionsUndo(*panes[i], command, keep);
}

bool PushSelectionsUndoOfPane(GelPane& pane, NCmd* command, bool forced, bool keep)
{
    if (command == nullptr)
        command = NCommandManager::Instance().FindCommand(kUnselectAllCommand);
    if (!forced && !pane.HasSelectedObjects())
        return false;
    // The push comes first, since a selection saved after the unselect would be empty.
    PushSelectionsUndo(pane, command, keep);
    pane.UnselectAllObjects();
    return true;
}

void PushSelectionsUndoOfPanes(const NDynamicArray<GelPane*>& panes, NCmd* command, bool forced,
                               bool keep)
{
    if (command == nullptr)
        NUndoList::OpenBatch();
    // A null command is passed on as null, and the call for each pane looks up its replacement.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        (void)PushSelectionsUndoOfPane(*panes[i], command, forced, keep);
}
