#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "display/ZoomScale.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class GelPaneMS;

/// A pane's image-to-view mapping fixed for one draw of many peaks: the same pixels as the
/// pane's ModelToViewArea and ModelToViewPoint, with the zoom applied in double and, through a
/// frame mapper, each image column and row looked up once (the mapper maps the two image axes
/// separately) together with its zoomed edge. Valid while the pane's frame, zoom and warp stay.
/// Several threads may map at once: a lookup is stored with a relaxed atomic, every thread
/// storing the same value.
class GelPaneDrawMapping
{
public:
    explicit GelPaneDrawMapping(const GelPaneMS& pane);

    /// pane.ModelToViewArea(rect).
    [[nodiscard]] QRect Area(const QRect& rect) const
    {
        if (m_quick)
        {
            // Through the frame, of the part of rect the frame shows.
            const int left = std::max(rect.left, m_extraction.left);
            const int top = std::max(rect.top, m_extraction.top);
            const int right = std::min(rect.right, m_extraction.right);
            const int bottom = std::min(rect.bottom, m_extraction.bottom);
            QRect out;
            if (left <= right && top <= bottom &&
                (m_columnsToRows ? Span(m_rows, top, bottom, 0, out.left, out.right) &&
                                       Span(m_columns, left, right, 1, out.top, out.bottom)
                                 : Span(m_columns, left, right, 0, out.left, out.right) &&
                                       Span(m_rows, top, bottom, 1, out.top, out.bottom)))
                return out;
        }
        return GeneralArea(rect);
    }
    /// Whether the frame shows part of rect (Frames), and then its Area into out.
    [[nodiscard]] bool FramedArea(const QRect& rect, QRect& out) const
    {
        if (!m_quick)
        {
            if (!Frames(rect))
                return false;
            out = Area(rect);
            return true;
        }
        // Quick mappings are framed: the part the frame shows is the part mapped.
        const int left = std::max(rect.left, m_extraction.left);
        const int top = std::max(rect.top, m_extraction.top);
        const int right = std::min(rect.right, m_extraction.right);
        const int bottom = std::min(rect.bottom, m_extraction.bottom);
        if (left > right || top > bottom)
            return false;
        if (!(m_columnsToRows ? Span(m_rows, top, bottom, 0, out.left, out.right) &&
                                    Span(m_columns, left, right, 1, out.top, out.bottom)
                              : Span(m_columns, left, right, 0, out.left, out.right) &&
                                    Span(m_rows, top, bottom, 1, out.top, out.bottom)))
            out = GeneralArea(rect);
        return true;
    }
    /// Area of the one-pixel rectangle at point.
    [[nodiscard]] QRect PixelArea(const QPoint& point) const
    {
        if (m_quick && m_extraction.Contains(point))
        {
            const std::int64_t column = m_columns.Load(point.x);
            const std::int64_t row = m_rows.Load(point.y);
            if (column != kUnknown && row != kUnknown)
            {
                const int x = EdgeOf(m_columnsToRows ? row : column);
                const int y = EdgeOf(m_columnsToRows ? column : row);
                return QRect(x, y, x + m_widths[0][0] - 1, y + m_widths[1][0] - 1);
            }
        }
        return Area(QRect(point.x, point.y, point.x, point.y));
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
    /// Area of what the quick path does not know.
    [[nodiscard]] QRect GeneralArea(const QRect& rect) const;
    /// Area through the zoom (and warp) in general.
    [[nodiscard]] QRect ZoomedArea(const QRect& rect) const;
    /// The zoom's outer rectangle at 1:1, which keeps a rectangle as it is (an inverted one
    /// becomes empty at its left and top).
    [[nodiscard]] static QRect UnitArea(const QRect& r)
    {
        return QRect(r.left, r.top, r.right >= r.left ? r.right : r.left - 1,
                     r.bottom >= r.top ? r.bottom : r.top - 1);
    }

    // An entry holds an image coordinate's frame coordinate in its high half and, in the quick
    // path, the zoomed edge of that frame coordinate on the view axis it gives plus kEdgeBias in
    // its low half. With a zoom factor above 0 the edges rise with the frame coordinates, so
    // entries compare as their frame coordinates and two entries' difference holds the frame
    // extent in its high half. kUnknown: not looked up yet, or (quick path) no quick edge.
    static constexpr std::int64_t kEdgeBias = std::int64_t(1) << 30;
    static constexpr std::int64_t kUnknown = std::int64_t(1) << 62;
    /// Frame extents under kQuickExtents take their view size from a table.
    static constexpr int kQuickExtents = 1024;

    [[nodiscard]] static int FrameOf(std::int64_t entry) { return int(entry >> 32); }
    [[nodiscard]] static int EdgeOf(std::int64_t entry)
    {
        return int(std::int64_t(std::uint32_t(entry)) - kEdgeBias);
    }

    /// One image axis's entries, by image coordinate.
    struct Table
    {
        std::unique_ptr<std::int64_t[]> entries;
        unsigned count = 0;

        void Reset(unsigned size);
        [[nodiscard]] bool Holds(int at) const { return unsigned(at) < count; }
        [[nodiscard]] std::atomic_ref<std::int64_t> At(int at) const
        {
            return std::atomic_ref<std::int64_t>(entries[std::size_t(at)]);
        }
        [[nodiscard]] std::int64_t Load(int at) const
        {
            return At(at).load(std::memory_order_relaxed);
        }
    };

    /// The view span on view axis (0: x) of the frame span between two image coordinates of
    /// the extraction rectangle; false when either is not known with a quick edge yet, or the
    /// extent is not quick.
    [[nodiscard]] bool Span(const Table& table, int from, int to, std::size_t axis,
                            std::int32_t& first, std::int32_t& last) const
    {
        const std::int64_t a = table.Load(from);
        const std::int64_t b = table.Load(to);
        const std::int64_t low = std::min(a, b);
        const std::int64_t high = std::max(a, b);
        if (high >= kUnknown)
            return false;
        const std::int64_t steps = (high - low) >> 32; // the frame extent less one
        if (steps >= m_quickSteps[axis])
            return false;
        first = EdgeOf(low);
        last = first + m_widths[axis][std::size_t(steps)] - 1;
        return true;
    }

    /// pane.GelToPanePixel(point).
    [[nodiscard]] QPoint Frame(const QPoint& point) const
    {
        if (!m_framed)
            return point;
        const int fromColumn = FrameOf(Entry(m_columns, point.x, true));
        const int fromRow = FrameOf(Entry(m_rows, point.y, false));
        return m_columnsToRows ? QPoint(fromRow, fromColumn) : QPoint(fromColumn, fromRow);
    }
    /// The entry of an image column or row, looked up once per mapping.
    [[nodiscard]] std::int64_t Entry(const Table& table, int at, bool column) const
    {
        if (table.Holds(at))
        {
            const std::int64_t entry = table.Load(at);
            if (entry != kUnknown)
                return entry;
        }
        return LookUpEntry(table, at, column);
    }
    /// Entry when the coordinate is not known yet.
    [[nodiscard]] std::int64_t LookUpEntry(const Table& table, int at, bool column) const;

    const GelPaneMS& m_pane; // not owned
    ZoomTransform m_zoom;
    QRect m_extraction;
    bool m_framed;
    bool m_warped;
    bool m_unit; // the zoom is 1:1 on both axes
    bool m_columnsToRows; // an image column gives a frame row
    bool m_quick = false; // framed, unwarped, the tables hold the extraction rectangle
    /// Of view x and view y: the view sizes of frame extents 1 to m_quickSteps[axis].
    std::array<std::int64_t, 2> m_quickSteps{};
    std::array<std::array<int, kQuickExtents>, 2> m_widths{};
    Table m_columns;
    Table m_rows;
};
