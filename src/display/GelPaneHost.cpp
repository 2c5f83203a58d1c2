/*
 * Supplies the answers a pane gets when no host is installed, and keeps the pointer that decides
 * which host is asked. Get returns a reference to the installed host or to the static base object,
 * so callers need no null check. The base bodies give back defaults, empty lists and false, while
 * the two zoom window methods forward to free functions of the same name.
 */
#include "display/GelPaneHost.h"

#include "base/NString.h"
#include "display/ZoomWindow.h"

namespace
{
// User-interface thread only.
GelPaneHost s_base;
// Null stands for s_base. The pointer is not owned, so an installed host has to be replaced before
// it is destroyed.
GelPaneHost* s_host = nullptr;
} // namespace

GelPaneHost& GelPaneHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

GelPaneHost* GelPaneHost::Install(GelPaneHost* host)
{
    // A null result means the base was in use; passing the result back to Install restores the
    // earlier host either way.
    GelPaneHost* previous = s_host;
    s_host = host;
    return previous;
}

GelPaneHost::SheetState GelPaneHost::GetSheetState(const GelPane&)
{
    return SheetState();
}

void GelPaneHost::GetSheetPanes(Sheet&, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
}

void GelPaneHost::GetStackPanes(const GelPane&, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
}

void GelPaneHost::GetStackTitle(const GelPane&, NString& out)
{
    out.Clear();
}

void GelPaneHost::RemoveFromStack(GelPane&) {}
void GelPaneHost::OnPaneSelectionChanged(GelPane&) {}
void GelPaneHost::ShowPanesInStacks(const NDynamicArray<GelPane*>&) {}

bool GelPaneHost::FindNearestLandmark(GelPane&, const QPoint&, QPoint&)
{
    return false;
}

bool GelPaneHost::OfferLandmarkPress(GelPane&, const NMouseEvent&, bool)
{
    return false;
}

NView* GelPaneHost::GetStackView(const GelPane&)
{
    return nullptr;
}

PaneMatchTable* GelPaneHost::GetMatchTable(const GelPane&)
{
    return nullptr;
}

bool GelPaneHost::ShowsGridLines()
{
    return false;
}

bool GelPaneHost::ShowsProfiles()
{
    return false;
}

bool GelPaneHost::ShowsRunLabels()
{
    return false;
}

bool GelPaneHost::ShowsOverview()
{
    return false;
}

void GelPaneHost::SetPeakEditing(bool) {}

bool GelPaneHost::IsDetectPeaksWindowOpen()
{
    return false;
}

void GelPaneHost::SetCellTexts(GelPane&, const NString&, const NString&, bool) {}
void GelPaneHost::RedrawCellLabel(GelPane&, QDrawContext&) {}
void GelPaneHost::DrawWarp(GelPane&, QDrawContext&, const QRect&) {}
void GelPaneHost::DrawLandmarks(GelPane&, QDrawContext&, const QRect&) {}
void GelPaneHost::DrawProfiles(GelPane&, QDrawContext&) {}
void GelPaneHost::EraseProfiles() {}
// The leading :: in the call picks the free function. Without it the name would find this method
// again and recurse without end.
void GelPaneHost::RedrawZoomWindowsOf(GelPane& pane)
{
    ::RedrawZoomWindowsOf(pane);
}

void GelPaneHost::UpdateZoomWindows(GelPane* pane, const QPoint& imagePoint)
{
    ::UpdateZoomWindows(pane, imagePoint);
}
