// The MS-Run pane's region presses: the selection box drawn, moved, resized and cleared with
// the mouse, one undo record per changed pane.

#include "display/GelPane.h"

#include "command/ClickCmd.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/CreateBoxCmd.h"
#include "display/GelPaneHost.h"
#include "display/RegionUndo.h"
#include "display/SelectionBox.h"
#include "display/SelectionBoxAnchorMouseTask.h"
#include "view/NMouseEvent.h"

namespace
{
/// View pixels within which a region drag counts as a click.
constexpr int kRegionTolerance = 10;

/// A record of the pane's box on its own undo list.
void PushRegionUndo(GelPane& pane, NCmd& command)
{
    pane.GetUndoList().Push(RegionUndo::Create(&command));
}

ClickAction ActionOfResult(int result)
{
    // kNothing gets this far only when the press has followers, since RegionPress returns earlier
    // without them; it then counts as a move. Results not listed are resizes.
    switch (result)
    {
    case SelectionBoxAnchorMouseTask::kNewBox:
        return ClickAction::NewSelectionBox;
    case SelectionBoxAnchorMouseTask::kMoved:
    case SelectionBoxAnchorMouseTask::kNothing:
        return ClickAction::MoveSelectionBox;
    case SelectionBoxAnchorMouseTask::kEmptied:
        return ClickAction::DeleteSelectionBox;
    case SelectionBoxAnchorMouseTask::kAnchorSet:
        return ClickAction::NewSelectionBoxAnchor;
    default:
        return ClickAction::ResizeSelectionBox;
    }
}
} // namespace

void GelPane::SelectInSheet(int mode)
{
    // Mode 0 makes this pane the only selected one of its sheet. Other modes add it to the
    // selection. Without a sheet the list stays empty and no pane is deselected.
    if (mode == 0)
    {
        NDynamicArray<GelPane*> panes;
        if (Sheet* sheet = GetSheet())
            GelPaneHost::Get().GetSheetPanes(*sheet, panes);
        for (GelPane* pane : panes)
            if (pane != this && pane->IsSelected())
                pane->SetSelected(false);
    }
    if (!IsSelected())
        SetSelected(true);
}

bool GelPane::RegionPress(const NMouseEvent& event)
{
    const bool anchorMode = (event.keys & NMouseEvent::kAlt) != 0;
    // Double-click detection changes the event, so it works on a copy.
    NMouseEvent press = event;
    press.DetectDoubleClick();
    const bool all = press.doubleClick;
    NDynamicArray<GelPane*> followers;
    GetFollowers(followers, event.keys, all);

    if (event.button == NMouseEvent::kRight)
    {
        NCmd& command = GetClickCommand(anchorMode ? ClickAction::DeleteSelectionBoxAnchor
                                                   : ClickAction::DeleteSelectionBox);
        const NCommandManager::Record record(&command);
        // The undo record is pushed before the change, so that it is made while the old box is
        // still there.
        const auto change = [&](GelPane& pane)
        {
            PushRegionUndo(pane, command);
            // With Alt only the anchor goes; the rectangle is set again unchanged.
            if (anchorMode)
                pane.SetSelectionBox(pane.GetSelectionBox().GetRect(), kUnsetPoint);
            else
                pane.ClearSelectionBox(true);
        };
        change(*this);
        if (!anchorMode)
            ClearDeltaStatus();
        for (GelPane* follower : followers)
        {
            const SelectionBox& box = follower->GetSelectionBox();
            // This pane is changed in any case, but a follower only if it has an anchor or box to
            // lose, which spares it an empty undo record.
            if (anchorMode ? box.HasAnchor() : !box.GetRect().IsEmpty())
                change(*follower);
        }
        return true;
    }
    if (event.button != NMouseEvent::kLeft)
        return true;

    // What the drag will do is not known yet, so the record starts out as a new box and is renamed
    // once the task has a result.
    NCmd* pending = &GetClickCommand(ClickAction::NewSelectionBox);
    const NCommandManager::Record record(pending);
    // Must come before the task runs, because the task changes the box.
    PushRegionUndo(*this, *pending);
    NAction* own = m_undo->GetLast();
    SelectionBoxAnchorMouseTask task(*this, anchorMode, kRegionTolerance);
    // A double click skips the drag: the box stays as it is and is only handed to the followers.
    if (!all)
        task.Run(press.GetPositionIn(*this));
    const int result = task.GetResult();
    // Nothing changed here and there is no pane to copy to, so the record pushed above is taken
    // off again.
    if (result == SelectionBoxAnchorMouseTask::kNothing && followers.GetCount() == 0)
    {
        DropPressUndo();
        return true;
    }
    NCmd& command = GetClickCommand(ActionOfResult(result));
    // Renamed only while it is still the last entry; if the list changed during the task, the
    // pointer may no longer belong to this press.
    if (own != nullptr && own == m_undo->GetLast())
        own->SetCommandName(command.GetName().GetName());
    if (!IsSelected())
        SelectInSheet(0);
    if (followers.GetCount() > 0)
    {
        // Each follower gets its record before the copy below overwrites its box.
        for (GelPane* follower : followers)
            PushRegionUndo(*follower, command);
        const SelectionBox& box = GetSelectionBox();
        CreateBoxCmd copy(*this, box.GetRect(), box.GetAnchor());
        copy.ApplyToPanes(followers, this);
        // Mode 2 adds the followers to the selection; mode 0 would deselect this pane and the
        // other followers in the sheet.
        for (GelPane* follower : followers)
            if (!follower->IsSelected())
                follower->SelectInSheet(2);
    }
    return true;
}
