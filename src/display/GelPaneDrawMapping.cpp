/*
 * Turns image coordinates into view pixels in the order frame, warp, zoom. The constructor fixes
 * the pane's state and decides whether the header's quick path applies. The tables start unknown
 * and fill on demand: a quick miss falls to GeneralArea, whose Frame calls reach LookUpEntry, so a
 * later rectangle on the same edges is answered from the tables.
 */
#include "display/GelPaneDrawMapping.h"

#include "display/GelPaneMS.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"

// Readers on several threads load the entries without a lock.
static_assert(std::atomic_ref<std::int64_t>::is_always_lock_free);

void GelPaneDrawMapping::Table::Reset(unsigned size)
{
    entries = std::make_unique_for_overwrite<std::int64_t[]>(size);
    // The array comes uninitialised, and a stray value would pass for a looked-up entry.
    std::fill_n(entries.get(), size, kUnknown);
    count = size;
}

GelPaneDrawMapping::GelPaneDrawMapping(const GelPaneMS& pane)
    : m_pane(pane), m_zoom(pane.GetZoom()), m_extraction(pane.GetExtractionRect()),
      m_framed(pane.GetFrameMapper() != nullptr), m_warped(pane.GetWarp() != nullptr),
      m_unit(pane.GetZoom().x == 1.0f && pane.GetZoom().y == 1.0f), m_columnsToRows(false)
{
    if (!m_framed)
        return;
    const MSImageAxes* axes = pane.GetGel().GetAxes();
    // Two transpositions cancel out, so columns give rows only when exactly one side is
    // transposed.
    m_columnsToRows =
        (axes != nullptr && axes->IsTransposed()) != pane.GetFrameMapper()->IsTransposed();
    const QRect image = pane.GetGel().GetImageRect();
    if (image.IsEmpty())
        return;
    // The right edge is inclusive: a right of 99 needs 100 entries, 0 to 99.
    m_columns.Reset(unsigned(image.right) + 1);
    m_rows.Reset(unsigned(image.bottom) + 1);
    // The quick path reads the entries of the extraction rectangle's columns and rows; its
    // edges rise with the frame coordinates.
    int width = 0;
    // Extent 1 must be quick on both axes because PixelArea reads the first width unchecked.
    m_quick = !m_warped && pane.GetZoom().x > 0.0f && pane.GetZoom().y > 0.0f &&
              m_zoom.QuickSize(1, true, width) && m_zoom.QuickSize(1, false, width) &&
              !m_extraction.IsEmpty() && m_columns.Holds(m_extraction.left) &&
              m_columns.Holds(m_extraction.right) && m_rows.Holds(m_extraction.top) &&
              m_rows.Holds(m_extraction.bottom);
    if (!m_quick)
        return;
    for (std::size_t axis = 0; axis < 2; ++axis)
    {
        std::int64_t& steps = m_quickSteps[axis];
        // Index 0 holds the size of extent 1. The count stops at the first extent without a quick
        // size, and Span refuses longer ones.
        for (steps = 0; steps < kQuickExtents; ++steps)
            if (!m_zoom.QuickSize(int(steps) + 1, axis == 0, m_widths[axis][std::size_t(steps)]))
                break;
    }
}

std::int64_t GelPaneDrawMapping::LookUpEntry(const Table& table, int at, bool column) const
{
    // The other coordinate can be 0, since only the result that depends on this one is read.
    const QPoint frame = m_pane.GelToPanePixel(column ? QPoint(at, 0) : QPoint(0, at));
    const bool toX = column != m_columnsToRows;
    const int value = toX ? frame.x : frame.y;
    std::int64_t entry = std::int64_t(value) * (std::int64_t(1) << 32);
    if (m_quick)
    {
        int edge = 0;
        // Without a quick edge the coordinate is looked up again each time.
        if (!m_zoom.QuickEdge(value, toX, edge))
            return entry;
        // The bias keeps the low half positive, so a negative edge can't borrow from the frame
        // coordinate: frame 3 with edge -5 stores 1073741819 below the 3 and reads back as both.
        entry += edge + kEdgeBias;
    }
    // Every thread that looks the coordinate up stores the same entry.
    if (table.Holds(at))
        table.At(at).store(entry, std::memory_order_relaxed);
    return entry;
}

QRect GelPaneDrawMapping::GeneralArea(const QRect& rect) const
{
    if (!m_framed)
        return m_unit && !m_warped ? UnitArea(rect) : ZoomedArea(rect);
    if (!m_unit || m_warped)
        return ZoomedArea(rect);
    // Through the frame, of the part of rect the frame shows.
    const QRect cut = rect.Intersected(m_extraction);
    // A mapper may reverse an axis, so the corners are put in order again below.
    const QPoint a = Frame(QPoint(cut.right, cut.bottom));
    const QPoint b = Frame(QPoint(cut.left, cut.top));
    return UnitArea(QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                          std::max(a.y, b.y)));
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
