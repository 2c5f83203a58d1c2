// The MS-Run pane's wheel zoom and the synchronisation of other panes on one of its points.

#include "display/GelPane.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "msrun/Gel.h"
#include "ui/ShowProgress.h"
#include "view/NMouseEvent.h"

namespace
{
/// The smallest extent a zoom-out leaves to a pane.
constexpr int kMinZoomedExtent = 4;
} // namespace

bool GelPane::OnMouseWheel(const NMouseEvent& event)
{
    const QPoint inPane = event.GetPositionIn(*this);
    const QPoint imagePoint = ViewToModelPoint(inPane);
    RecordMoveAndZoomUndo();
    ZoomBy(imagePoint, inPane, 2.0f, event.GetNotches() > 0);
    NDynamicArray<GelPane*> followers;
    GetFollowers(followers, event.keys, false);
    for (GelPane* follower : followers)
        follower->RecordMoveAndZoomUndo();
    SynchronizeOnPoint(followers, imagePoint);
    return true;
}

void GelPane::ZoomBy(const QPoint& imagePoint, const QPoint& viewPoint, float factor,
                     bool multiply)
{
    const float f = multiply ? factor : 1.0f / factor;
    if (f <= 1.0f)
    {
        const QPoint size = GetSize();
        if (float(size.x) * f < float(kMinZoomedExtent) ||
            float(size.y) * f < float(kMinZoomedExtent))
            return;
    }
    const ZoomScale& zoom = GetPaneZoom();
    ShowImagePointAt(imagePoint, MapPointTo(viewPoint, GetParentView()),
                     ZoomScale{zoom.x * f, zoom.y * f});
}

void GelPane::SynchronizeOnPoint(const NDynamicArray<GelPane*>& panes, const QPoint& imagePoint)
{
    if (panes.GetCount() == 0 || (panes.GetCount() == 1 && panes[0] == this))
        return;
    // Where the point stands in the parent, from the zoom and offset just asked for.
    const ZoomScale zoom = GetPaneZoom();
    const QPoint p = IsTransposed() ? QPoint(imagePoint.y, imagePoint.x) : imagePoint;
    const QPoint viewPoint(NearestInt(GetOffset().x + (static_cast<long double>(p.x) + 0.49999L) *
                                                          zoom.x),
                           NearestInt(GetOffset().y + (static_cast<long double>(p.y) + 0.49999L) *
                                                          zoom.y));
    const std::int32_t kind = GetGel().GetId().GetKind();
    const double step = GetGel().GetMzStepPerPixel();
    const QBusyState busy;
    ShowProgress progress(NStr("Synchronize images"), NStr("Synchronizing images. Please wait..."),
                          panes.GetCount(), true, 0.1, true, false, -1,
                          ShowProgress::kProgressWindow);
    for (GelPane* pane : panes)
    {
        if (pane != this && pane->GetGel().GetId().GetKind() == kind)
        {
            // No landmarks map one MS-Run onto another: the point is the same image point.
            const double targetStep = pane->GetGel().GetMzStepPerPixel();
            const float x = step > 0.0 && targetStep > 0.0
                                ? float(double(zoom.x) * targetStep / step)
                                : zoom.x;
            pane->ShowImagePointAt(imagePoint, viewPoint, ZoomScale{x, zoom.y});
        }
        progress.Step();
        if (progress.EscapePressed())
            break;
    }
}

void GelPane::SynchronizeOnCenter(const NDynamicArray<GelPaneMS*>& panes)
{
    NDynamicArray<GelPane*> gelPanes;
    for (GelPaneMS* pane : panes)
        if (auto* gelPane = static_cast<GelPane*>(pane->RuntimeCast(GelPane::s_runtimeInfo)))
            (void)gelPanes.Add(gelPane);
    SynchronizeOnPoint(gelPanes, GetVisibleCenter());
}
