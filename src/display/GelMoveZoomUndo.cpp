/*
 * Keeps one view of a pane, its offset and zoom, and swaps it with the pane's current view on each
 * Apply. SaveState must run before the view changes; after that the same record serves undo and
 * redo in turn.
 */
#include "display/GelMoveZoomUndo.h"

#include "display/GelPane.h"

#include <new>

const NRuntimeInfo GelMoveZoomUndo::s_runtimeInfo("GelMoveZoomUndo");

int GelMoveZoomUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GelMoveZoomUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GelMoveZoomUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GelMoveZoomUndo::GelMoveZoomUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> GelMoveZoomUndo::Create(NCmd* command)
{
    return std::unique_ptr<NUndo>(new (std::nothrow) GelMoveZoomUndo(command));
}

GelPane* GelMoveZoomUndo::GetPane() const
{
    return GetOwner();
}

// Without a pane the record keeps its initial zoom of 0.
void GelMoveZoomUndo::SaveState()
{
    if (const GelPane* pane = GetPane())
    {
        m_savedOrigin = pane->GetOffset();
        m_savedZoom = pane->GetPaneZoom();
    }
}

void GelMoveZoomUndo::Apply()
{
    GelPane* pane = GetPane();
    if (pane == nullptr)
        return;
    // The current view must be read before it is replaced, or the record would only get its own
    // values back and could not redo.
    const QPoint origin = pane->GetOffset();
    const ZoomScale zoom = pane->GetPaneZoom();
    pane->SetZoomAndOffset(m_savedZoom, m_savedOrigin);
    m_savedOrigin = origin;
    m_savedZoom = zoom;
}
