/*
 * Records how peak overlays are shown and puts that back on undo. A snapshot holds one state per
 * overlay, keyed by peak id rather than by pointer, so a record can cope with overlays that have
 * gone since. The undo classes fill it in SaveState, or one overlay at a time through the creator,
 * before the command changes anything. Restore swaps the held states with the present ones, so
 * applying the record again is the redo.
 */
#include "sheets/SpotsVisibilityUndo.h"

#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "sheets/SpotShapeUndo.h"

#include <utility>

SpotVisibilitySnapShot SpotVisibilitySnapShot::Of(const BaseSpotOverlay& overlay)
{
    SpotVisibilitySnapShot state;
    state.id = overlay.GetSpot().GetId();
    state.visible = overlay.IsVisible();
    state.peakLabel = overlay.IsLabelShown(1);
    state.groupLabel = overlay.IsLabelShown(0);
    state.selected = overlay.IsSelected();
    return state;
}

void SpotVisibilitySnapShot::Apply(BaseSpotOverlay& overlay, bool withSelection) const
{
    if (overlay.IsVisible() != visible)
        overlay.ChangeState(visible ? NVisualObject::kSetVisible : NVisualObject::kClearVisible);
    if (overlay.IsLabelShown(1) != peakLabel)
        overlay.SetLabel(1, peakLabel);
    if (overlay.IsLabelShown(0) != groupLabel)
        overlay.SetLabel(0, groupLabel);
    if (withSelection && overlay.IsSelected() != selected)
        overlay.ChangeState(selected ? NVisualObject::kSetSelected
                                     : NVisualObject::kClearSelected);
}

void SpotsVisibilitySnapShot::Capture(GelPane& pane, bool selectedOnly)
{
    m_items.clear();
    const SpotOverlayManager& layer = pane.GetSpotOverlays();
    for (int i = 0; i < layer.GetOverlayCount(); ++i)
    {
        const BaseSpotOverlay* overlay = layer.GetOverlay(i);
        if (overlay != nullptr && (!selectedOnly || overlay->IsSelected()))
            Add(*overlay);
    }
}

void SpotsVisibilitySnapShot::Add(const BaseSpotOverlay& overlay)
{
    m_items.push_back(SpotVisibilitySnapShot::Of(overlay));
}

void SpotsVisibilitySnapShot::Restore(GelPane& pane, bool withSelection, bool setLayer)
{
    pane.UnselectAllObjects();
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    // The states left are taken before anything changes, so that applying the record again
    // (redo) finds them whole, also after the layer was shown or hidden.
    std::vector<SpotVisibilitySnapShot> replaced;
    // The second pointer of each pair points into m_items, so that list must stay unchanged until
    // the states have been applied.
    std::vector<std::pair<BaseSpotOverlay*, const SpotVisibilitySnapShot*>> targets;
    replaced.reserve(m_items.size());
    targets.reserve(m_items.size());
    // Walking backwards lets the earliest state win when an overlay was added twice: with visible
    // held first and hidden second, hidden is applied and then visible. It also reverses the held
    // order, so ids 5, 7, 9 are kept as 9, 7, 5 for the next Restore.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        BaseSpotOverlay* overlay = layer.GetOverlayOfPeakId(it->id);
        if (overlay == nullptr)
            continue;
        replaced.push_back(SpotVisibilitySnapShot::Of(*overlay));
        targets.emplace_back(overlay, &*it);
    }
    // The layer goes first, so that the single states applied below have the last word.
    if (setLayer && !m_items.empty())
        layer.SetPeaksVisibility(m_items.front().visible ? NVisualObject::kSetVisible
                                                         : NVisualObject::kClearVisible);
    for (const auto& [overlay, state] : targets)
        state->Apply(*overlay, withSelection);
    // This ends the life of the states that targets points to, so it has to be the last step.
    m_items = std::move(replaced);
}

SpotsVisibilityUndo::SpotsVisibilityUndo(NCmd* command) : NUndo(command) {}

void SpotsVisibilityUndo::SaveState()
{
    if (GelPane* pane = GetOwner())
        m_snapshot.Capture(*pane, true);
    // Without an owner pane nothing is captured and the count is that of the snapshot as it
    // stands.
    SetObjectCount(m_snapshot.GetCount());
    SetObjectWord(NStr("spots"));
}

void SpotsVisibilityUndo::Apply()
{
    if (GelPane* pane = GetOwner())
        m_snapshot.Restore(*pane, false);
}

std::unique_ptr<NUndo> SpotsVisibilityUndo::Create(NCmd* command)
{
    return std::make_unique<SpotsVisibilityUndo>(command);
}

void AllSpotsVisibilityUndo::SaveState()
{
    if (GelPane* pane = GetOwner())
        GetSnapShot().Capture(*pane, false);
    SetObjectCount(GetSnapShot().GetCount());
}

void AllSpotsVisibilityUndo::Apply()
{
    GelPane* pane = GetOwner();
    if (pane == nullptr)
        return;
    // The default for runs opened later follows the layer, as the command itself set it.
    if (GetSnapShot().GetCount() > 0)
        StoreDefaultPeakVisibility(GetSnapShot().Get(0).visible);
    // Restore replaces the held states by the present ones, so the default above has to be read
    // from item 0 before this call.
    GetSnapShot().Restore(*pane, false, true);
}

std::unique_ptr<NUndo> AllSpotsVisibilityUndo::Create(NCmd* command)
{
    return std::make_unique<AllSpotsVisibilityUndo>(command);
}

void SpotsVisibilityUndoCreator::Record(const BaseSpotOverlay& overlay)
{
    if (m_record == nullptr)
    {
        auto record = std::make_unique<Undo>(m_command);
        // The plain pointer is taken before the move empties record. It is valid while the undo
        // list keeps the record, so the creator must not be used beyond that.
        m_record = record.get();
        CommandHost::Get().GetPaneUndoList(m_pane).Push(std::move(record));
    }
    m_record->GetSnapShot().Add(overlay);
    // The record was pushed while still empty, so its count is brought up to date after each
    // overlay.
    m_record->SetObjectCount(m_record->GetSnapShot().GetCount());
}

void RecordSelectedSpotsVisibilityUndos(const NDynamicArray<GelPane*>& panes, NCmd* command)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (panes[i]->GetSpotOverlays().HasSelectedOverlays())
            RecordUndo(*panes[i], command, SpotsVisibilityUndo::Create);
}
