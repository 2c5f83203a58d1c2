/*
 * Converts points and rectangles between model coordinates and the zoomed view, bending them
 * through an optional warp on the way. Towards the view the order is gel to pane, warp, zoom; the
 * way back undoes these steps in reverse. Without a warp that step hands its input back unchanged.
 * The mapping class runs the same chain through a given pane's warp, but with its own scale, an
 * origin taken off before the zoom and an offset added after it.
 */
#include "display/WarpZoomPane.h"

namespace
{
/// The normalised rectangle of the first two mapped corners, extended by the other two; the
/// corners go right-bottom, left-top, right-top, left-bottom.
template <class Map> QRect MapCorners(const QRect& rect, Map map)
{
    // Two opposite corners are not enough once the map turns the rectangle. For (0, 0) to (10, 10)
    // under (x - y, x + y) they give x from 0 to 0 and y from 0 to 20; the other two widen x to
    // -10 to 10.
    QRect result;
    result.SetFromPoints(map(QPoint(rect.right, rect.bottom)), map(QPoint(rect.left, rect.top)));
    result.Include(map(QPoint(rect.right, rect.top)));
    result.Include(map(QPoint(rect.left, rect.bottom)));
    return result;
}

QRect Translated(const QRect& rect, const QPoint& offset)
{
    return QRect::Translated(rect, offset);
}
} // namespace

WarpZoomPane::WarpZoomPane(NBaseView* parent) : PixmapPane(parent)
{
    m_warpTime.SetNow();
}

WarpZoomPane::~WarpZoomPane() = default;

bool WarpZoomPane::IsAxisInverted() const
{
    return false;
}

QRect WarpZoomPane::GelToPaneRect(const QRect& rect) const
{
    return rect;
}

QRect WarpZoomPane::PaneToGelRect(const QRect& rect) const
{
    return rect;
}

QRect WarpZoomPane::ModelToViewRect(const QRect& rect) const
{
    return ZoomRectCenters(WarpRect(GelToPaneRect(rect)), GetZoom());
}

QPoint WarpZoomPane::ModelToViewPoint(const QPoint& point) const
{
    return ZoomPixelCenter(WarpPoint(GelToPanePixel(point)), GetZoom());
}

QRect WarpZoomPane::ModelToViewArea(const QRect& rect) const
{
    return ZoomRectOuter(WarpRect(GelToPaneRect(rect)), GetZoom());
}

QRect WarpZoomPane::ViewToModelRect(const QRect& rect) const
{
    return PaneToGelRect(UnwarpRect(UnzoomRect(rect, GetZoom())));
}

QPoint WarpZoomPane::ViewToModelPoint(const QPoint& point) const
{
    return PaneToGelPixel(UnwarpPoint(UnzoomPoint(point, GetZoom())));
}

QRect WarpZoomPane::ViewToModelArea(const QRect& rect) const
{
    return PaneToGelRect(UnwarpRect(UnzoomRectOuter(rect, GetZoom())));
}

QPoint WarpZoomPane::WarpPoint(const QPoint& point) const
{
    // Towards the view the warp is applied with MapInverse, and UnwarpPoint goes back with
    // MapForward; the rectangle versions must keep the same directions.
    return m_warp != nullptr ? m_warp->MapInverse(point) : point;
}

QPoint WarpZoomPane::UnwarpPoint(const QPoint& point) const
{
    return m_warp != nullptr ? m_warp->MapForward(point) : point;
}

QRect WarpZoomPane::WarpRect(const QRect& rect) const
{
    if (m_warp == nullptr)
        return rect;
    return MapCorners(rect, [this](const QPoint& p) { return m_warp->MapInverse(p); });
}

QRect WarpZoomPane::UnwarpRect(const QRect& rect) const
{
    if (m_warp == nullptr)
        return rect;
    // Undoing WarpRect need not give the first rectangle back, since each pass takes the bounds of
    // four mapped corners and can grow the result.
    return MapCorners(rect, [this](const QPoint& p) { return m_warp->MapForward(p); });
}

QPoint WarpZoomPane::WarpImagePoint(const QPoint& point) const
{
    return m_warp != nullptr ? m_warp->ImageToReference(point) : point;
}

QRect WarpZoomPane::WarpImageRect(const QRect& rect) const
{
    if (m_warp == nullptr)
        return rect;
    return MapCorners(rect, [this](const QPoint& p) { return m_warp->ImageToReference(p); });
}

QRect WarpZoomPane::UnwarpImageRect(const QRect& rect) const
{
    if (m_warp == nullptr)
        return rect;
    return MapCorners(rect, [this](const QPoint& p) { return m_warp->ReferenceToImage(p); });
}

void WarpZoomPane::SetWarp(std::unique_ptr<WarpingManager> warp, WarpZoomPane* reference)
{
    m_warp = std::move(warp);
    m_warpReference = reference;
    // The time is stamped on every call, even when warp is null.
    m_warpTime.SetNow();
}

void WarpZoomPane::ClearWarp()
{
    // Only dropping an actual warp stamps the time, so clearing twice leaves it alone; the
    // reference is forgotten either way.
    if (m_warp != nullptr)
    {
        m_warp.reset();
        m_warpTime.SetNow();
    }
    m_warpReference = nullptr;
}

WarpZoomMapping::WarpZoomMapping(const WarpZoomPane& pane, const ZoomScale& scale,
                                 const QPoint& origin, const QPoint& offset)
    : NBaseView(nullptr), m_pane(pane), m_origin(origin), m_offset(offset), m_scale(scale)
{
}

QRect WarpZoomMapping::ToWarpedLessOrigin(const QRect& rect) const
{
    // The origin is in warped, unzoomed pixels, so it must come off between warp and zoom: with an
    // origin x of 100, a warped x of 120 becomes 20.
    return Translated(m_pane.WarpRect(m_pane.GelToPaneRect(rect)), QPoint(0, 0) - m_origin);
}

QRect WarpZoomMapping::FromWarpedLessOrigin(const QRect& rect) const
{
    return m_pane.PaneToGelRect(m_pane.UnwarpRect(Translated(rect, m_origin)));
}

QRect WarpZoomMapping::ModelToViewRect(const QRect& rect) const
{
    return Translated(ZoomRectCenters(ToWarpedLessOrigin(rect), m_scale), m_offset);
}

QPoint WarpZoomMapping::ModelToViewPoint(const QPoint& point) const
{
    const QPoint warped = m_pane.WarpPoint(m_pane.GelToPanePixel(point)) - m_origin;
    return ZoomPixelCenter(warped, m_scale) + m_offset;
}

QRect WarpZoomMapping::ModelToViewArea(const QRect& rect) const
{
    return Translated(ZoomRectOuter(ToWarpedLessOrigin(rect), m_scale), m_offset);
}

QRect WarpZoomMapping::ViewToModelRect(const QRect& rect) const
{
    // The offset was added last, in view pixels, so it is removed before unzooming;
    // FromWarpedLessOrigin then restores the origin and undoes the warp.
    return FromWarpedLessOrigin(UnzoomRect(Translated(rect, QPoint(0, 0) - m_offset), m_scale));
}

QPoint WarpZoomMapping::ViewToModelPoint(const QPoint& point) const
{
    const QPoint warped = UnzoomPoint(point - m_offset, m_scale) + m_origin;
    return m_pane.PaneToGelPixel(m_pane.UnwarpPoint(warped));
}

QRect WarpZoomMapping::ViewToModelArea(const QRect& rect) const
{
    return FromWarpedLessOrigin(
        UnzoomRectOuter(Translated(rect, QPoint(0, 0) - m_offset), m_scale));
}
