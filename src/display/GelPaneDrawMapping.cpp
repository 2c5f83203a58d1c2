#include "display/GelPaneDrawMapping.h"

#include "display/GelPaneMS.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"

GelPaneDrawMapping::GelPaneDrawMapping(const GelPaneMS& pane)
    : m_pane(pane), m_zoom(pane.GetZoom()), m_extraction(pane.GetExtractionRect()),
      m_framed(pane.GetFrameMapper() != nullptr), m_warped(pane.GetWarp() != nullptr),
      m_unit(pane.GetZoom().x == 1.0f && pane.GetZoom().y == 1.0f), m_columnsToRows(false)
{
    if (!m_framed)
        return;
    const MSImageAxes* axes = pane.GetGel().GetAxes();
    m_columnsToRows =
        (axes != nullptr && axes->IsTransposed()) != pane.GetFrameMapper()->IsTransposed();
    const QRect image = pane.GetGel().GetImageRect();
    if (!image.IsEmpty())
    {
        m_columns.assign(std::size_t(image.right + 1), kUnknown);
        m_rows.assign(std::size_t(image.bottom + 1), kUnknown);
    }
}

int GelPaneDrawMapping::LookUpFrame(std::vector<int>& memo, int at, bool column) const
{
    const QPoint frame = m_pane.GelToPanePixel(column ? QPoint(at, 0) : QPoint(0, at));
    const int value = column == m_columnsToRows ? frame.y : frame.x;
    if (at >= 0 && std::size_t(at) < memo.size())
        std::atomic_ref<int>(memo[std::size_t(at)]).store(value, std::memory_order_relaxed);
    return value;
}

QRect GelPaneDrawMapping::ZoomedArea(const QRect& rect) const
{
    QRect frame = rect;
    if (m_framed)
    {
        const QRect cut = rect.Intersected(m_extraction);
        frame.SetFromPoints(Frame(QPoint(cut.right, cut.bottom)), Frame(QPoint(cut.left, cut.top)));
    }
    if (m_warped)
        frame = m_pane.WarpRect(frame);
    return m_zoom.Area(frame);
}

QPoint GelPaneDrawMapping::Point(const QPoint& point) const
{
    const QPoint frame = Frame(point);
    return m_zoom.Point(m_warped ? m_pane.WarpPoint(frame) : frame);
}
