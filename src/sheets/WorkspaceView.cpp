/*
 * Holds the one installed workspace view and passes refresh and highlight requests on to it; with
 * no view installed, both requests do nothing.
 */
#include "sheets/WorkspaceView.h"

namespace
{
WorkspaceView* s_view = nullptr; // not owned
}

WorkspaceView* WorkspaceView::Get()
{
    return s_view;
}

WorkspaceView* WorkspaceView::Install(WorkspaceView* view)
{
    WorkspaceView* previous = s_view;
    s_view = view;
    return previous;
}

void RefreshWorkspaceView()
{
    if (s_view != nullptr)
        s_view->Rebuild();
}

void UpdateWorkspaceHighlights()
{
    if (s_view != nullptr)
        s_view->UpdateHighlights();
}
