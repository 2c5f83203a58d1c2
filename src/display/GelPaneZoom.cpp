// The MS-Run pane's zoom by a factor and the synchronisation of other panes on one of its points.

#include "display/GelPane.h"

#include "display/MapPointCmd.h"
#include "view/NMouseEvent.h"

namespace
{
/// The smallest extent a zoom-out leaves to a pane.
constexpr int kMinZoomedExtent = 4;
} // namespace

void GelPane::ZoomBy(const QPoint& imagePoint, const QPoint& viewPoint, float factor, bool multiply)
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
    // Where the point stands in the parent, from the zoom and offset just asked for.
    const ZoomScale zoom = GetPaneZoom();
    // An aligned pane's zoom and offset place the reference grid.
    const QPoint onGrid = ToReference(imagePoint);
    const QPoint p = IsTransposed() ? QPoint(onGrid.y, onGrid.x) : onGrid;
    const QPoint viewPoint(
        NearestInt(GetOffset().x + (static_cast<long double>(p.x) + 0.49999L) * zoom.x),
        NearestInt(GetOffset().y + (static_cast<long double>(p.y) + 0.49999L) * zoom.y));
    MapPointCmd command(*this, imagePoint, viewPoint);
    command.ApplyToPanes(panes, this);
}

void GelPane::SynchronizeOnCenter(const NDynamicArray<GelPaneMS*>& panes)
{
    NDynamicArray<GelPane*> gelPanes;
    for (GelPaneMS* pane : panes)
        if (auto* gelPane = static_cast<GelPane*>(pane->RuntimeCast(GelPane::s_runtimeInfo)))
            (void)gelPanes.Add(gelPane);
    SynchronizeOnPoint(gelPanes, GetVisibleCenter());
}
