/*
 * Passes each drag-and-drop event on to the referenced pane and returns the pane's answers
 * unchanged to the caller.
 */
#include "view/RootPaneDropTarget.h"

#include "view/QRootPane.h"

int RootPaneDropTarget::OnDragOver(DragAndDrop::Objects* objects, const QPoint& screen)
{
    return m_pane.DragOver(objects, screen);
}

bool RootPaneDropTarget::OnDrop(DragAndDrop::Objects* objects, const QPoint& screen)
{
    return m_pane.DropObjects(objects, screen);
}

void RootPaneDropTarget::OnDragLeave()
{
    m_pane.OnDragLeave();
}
