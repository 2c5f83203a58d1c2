/*
 * Works out a zoom and an image point for one target pane, then has the pane show that point at
 * m_viewPoint. Panes whose gel is of another kind than the source's are left alone. An axis takes
 * over the source zoom only where both gels report the same unit for it, and otherwise keeps its
 * own.
 */
#include "display/MapPointCmd.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"

namespace
{
// The unit of one axis of gel's image; 0 without axes.
int UnitOf(const Gel& gel, bool x)
{
    const MSImageAxes* axes = gel.GetAxes();
    // A missing axis counts as unit 0 too, so two gels that both lack it compare as equal.
    if (axes == nullptr || (x ? axes->GetXAxis() : axes->GetYAxis()) == nullptr)
        return 0;
    return x ? axes->GetXUnit() : axes->GetYUnit();
}
} // namespace

MapPointCmd::MapPointCmd(GelPane& sourcePane, const QPoint& sourcePoint, const QPoint& viewPoint)
    : BaseAlignCmd(sourcePane), m_sourcePoint(sourcePoint), m_viewPoint(viewPoint)
{
}

void MapPointCmd::Apply(GelPane& pane)
{
    const GelPane& source = GetSourcePane();
    const Gel& from = source.GetGel();
    const Gel& to = pane.GetGel();
    if (to.GetId().GetKind() != from.GetId().GetKind())
        return;
    const ZoomScale& sourceZoom = source.GetPaneZoom();
    const ZoomScale& ownZoom = pane.GetPaneZoom();
    ZoomScale zoom = ownZoom;
    if (UnitOf(from, true) == UnitOf(to, true))
    {
        const double step = from.GetMzStepPerPixel();
        const double targetStep = to.GetMzStepPerPixel();
        // Keeps the m/z span per screen pixel: source zoom 2 at step 0.01 with target step 0.02
        // gives 2 * 0.02 / 0.01 = 4.
        zoom.x = step > 0.0 && targetStep > 0.0 ? float(double(sourceZoom.x) * targetStep / step)
                                                : sourceZoom.x;
    }
    if (UnitOf(from, false) == UnitOf(to, false))
        zoom.y = sourceZoom.y;
    const QPoint mapped = MapPoint(m_sourcePoint, nullptr);
    // A point the warp does not reach leaves the pane where it is.
    if (mapped.x == kNoPixel || mapped.y == kNoPixel)
        return;
    pane.ShowImagePointAt(mapped, m_viewPoint, zoom);
}
