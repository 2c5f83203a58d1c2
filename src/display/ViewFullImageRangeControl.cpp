/*
 * Answers a mouse press by fitting one pane to its whole image and then lining other panes up with
 * it. The press first gives the pane an undo entry and refits it, then gathers the panes to bring
 * along; a double click changes only how that list is gathered. With no pane or an empty list the
 * handler stops early, still reporting the press as handled.
 */
#include "display/ViewFullImageRangeControl.h"

#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/RangeControl.h"

const NRuntimeInfo ViewFullImageRangeControl::s_runtimeInfo("ViewFullImageRangeControl");

int ViewFullImageRangeControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ViewFullImageRangeControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ViewFullImageRangeControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ViewFullImageRangeControl::ViewFullImageRangeControl(NBaseView* parent, GelPane* pane,
                                                     const QPoint& position, const QPoint& size)
    : NView(parent, position, size), m_pane(pane)
{
}

void ViewFullImageRangeControl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    context.FillRectRGB(GetLocalBounds(), RangeControl::kHotColor);
}

bool ViewFullImageRangeControl::OnMouseDown(const NMouseEvent& event)
{
    // The event is const, so double-click detection works on a copy, and it runs even when there
    // is no pane.
    NMouseEvent press = event;
    press.DetectDoubleClick();
    if (m_pane == nullptr)
        return true;
    NCmd* command = NCommandManager::Instance().FindCommand(kFitInScreenCommand);
    const NCommandManager::Record record(command);
    m_pane->GetUndoList().Push(GelMoveZoomUndo::Create(command));
    m_pane->ExtractWholeImage(false);
    NDynamicArray<GelPane*> followers;
    if (press.doubleClick)
    {
        const GelPaneHost::SheetState state = GelPaneHost::Get().GetSheetState(*m_pane);
        if (state.sheet != nullptr)
            GelPaneHost::Get().GetSheetPanes(*state.sheet, followers);
        // The pane leads the centring, so it must not follow itself or get a second undo entry.
        // Without a sheet the list is empty and nothing is removed.
        const int self = followers.IndexOf(m_pane);
        if (self >= 0)
            (void)followers.RemoveAt(self);
    }
    else
    {
        m_pane->GetFollowers(followers, event.keys, false);
    }
    if (followers.GetCount() == 0)
        return true;
    NDynamicArray<GelPaneMS*> linked;
    // Undo entries go in from last to first (2, 1, 0 for three followers), all before
    // SynchronizeOnCenter runs.
    for (int i = followers.GetCount() - 1; i >= 0; --i)
        followers[i]->GetUndoList().Push(GelMoveZoomUndo::Create(command));
    for (GelPane* follower : followers)
        (void)linked.Add(follower);
    m_pane->SynchronizeOnCenter(linked);
    return true;
}
