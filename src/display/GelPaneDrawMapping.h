#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "display/ZoomScale.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <vector>

class GelPaneMS;

/// A pane's image-to-view mapping fixed for one draw of many peaks: the same pixels as the
/// pane's ModelToViewArea and ModelToViewPoint, with the zoom applied in double and, through a
/// frame mapper, each image column and row looked up once (the mapper maps the two image axes
/// separately). Valid while the pane's frame, zoom and warp stay; threads may draw through it
/// at once.
class GelPaneDrawMapping
{
public:
    explicit GelPaneDrawMapping(const GelPaneMS& pane);

    /// pane.ModelToViewArea(rect).
    [[nodiscard]] QRect Area(const QRect& rect) const
    {
        if (!m_unit || m_warped)
            return ZoomedArea(rect);
        if (!m_framed)
            return UnitArea(rect);
        // Through the frame, of the part of rect the frame shows.
        const QRect cut(std::max(rect.left, m_extraction.left), std::max(rect.top, m_extraction.top),
                        std::min(rect.right, m_extraction.right),
                        std::min(rect.bottom, m_extraction.bottom));
        const QPoint a = Frame(QPoint(cut.right, cut.bottom));
        const QPoint b = Frame(QPoint(cut.left, cut.top));
        return UnitArea(QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                              std::max(a.y, b.y)));
    }
    /// pane.ModelToViewPoint(point).
    [[nodiscard]] QPoint Point(const QPoint& point) const;
    /// Whether the pane's frame shows part of rect: through the run's axes only the frame's
    /// image rectangle maps to pane pixels.
    [[nodiscard]] bool Frames(const QRect& rect) const
    {
        return !m_framed ||
               (std::max(rect.left, m_extraction.left) <= std::min(rect.right, m_extraction.right) &&
                std::max(rect.top, m_extraction.top) <= std::min(rect.bottom, m_extraction.bottom));
    }

private:
    /// Area through the zoom (and warp) in general.
    [[nodiscard]] QRect ZoomedArea(const QRect& rect) const;
    /// The zoom's outer rectangle at 1:1, which keeps a rectangle as it is (an inverted one
    /// becomes empty at its left and top).
    [[nodiscard]] static QRect UnitArea(const QRect& r)
    {
        return QRect(r.left, r.top, r.right >= r.left ? r.right : r.left - 1,
                     r.bottom >= r.top ? r.bottom : r.top - 1);
    }

    static constexpr int kUnknown = INT_MIN;

    /// pane.GelToPanePixel(point).
    [[nodiscard]] QPoint Frame(const QPoint& point) const
    {
        if (!m_framed)
            return point;
        const int fromColumn = Lookup(m_columns, point.x, true);
        const int fromRow = Lookup(m_rows, point.y, false);
        return m_columnsToRows ? QPoint(fromRow, fromColumn) : QPoint(fromColumn, fromRow);
    }
    /// The frame coordinate an image coordinate gives, looked up once per draw. Threads that
    /// draw at once may look the same coordinate up together: they store the same value.
    [[nodiscard]] int Lookup(std::vector<int>& memo, int at, bool column) const
    {
        if (at >= 0 && std::size_t(at) < memo.size())
        {
            const int known =
                std::atomic_ref<int>(memo[std::size_t(at)]).load(std::memory_order_relaxed);
            if (known != kUnknown)
                return known;
        }
        return LookUpFrame(memo, at, column);
    }
    /// Lookup when the coordinate is not known yet.
    [[nodiscard]] int LookUpFrame(std::vector<int>& memo, int at, bool column) const;

    const GelPaneMS& m_pane; // not owned
    ZoomTransform m_zoom;
    QRect m_extraction;
    bool m_framed;
    bool m_warped;
    bool m_unit; // the zoom is 1:1 on both axes
    bool m_columnsToRows; // an image column gives a frame row
    mutable std::vector<int> m_columns;
    mutable std::vector<int> m_rows;
};
