#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

/// A zoom factor per axis: view pixels per warped-image pixel.
struct ZoomScale
{
    float x = 1.0f;
    float y = 1.0f;

    constexpr bool operator==(const ZoomScale&) const = default;
};

/// The nearest integer, halves away from zero.
[[nodiscard]] int NearestInt(long double value);
/// Truncated toward zero.
[[nodiscard]] int TruncInt(long double value);

// The zoom conversions between warped-image and view coordinates that the pane chain, the zoom
// window and the pixmap drawing share. Products are formed in long double from the integer
// coordinates and the float factors.

/// (nint(x sx), nint(y sy)).
[[nodiscard]] QPoint ZoomPoint(const QPoint& point, const ZoomScale& scale);
/// The view pixel of the pixel's centre: (nint((x + 0.49999) sx), nint((y + 0.49999) sy)).
[[nodiscard]] QPoint ZoomPixelCenter(const QPoint& point, const ZoomScale& scale);
/// ZoomPoint of the left-top corner.
[[nodiscard]] QPoint ZoomCorner(const QRect& rect, const ZoomScale& scale);
/// (x / sx, y / sy), truncated toward zero.
[[nodiscard]] QPoint UnzoomPoint(const QPoint& point, const ZoomScale& scale);
/// The normalised rectangle of ZoomPixelCenter of the two corners.
[[nodiscard]] QRect ZoomRectCenters(const QRect& rect, const ZoomScale& scale);
/// The normalised rectangle of UnzoomPoint of the two corners.
[[nodiscard]] QRect UnzoomRect(const QRect& rect, const ZoomScale& scale);
/// The view pixels covering the rectangle in full: the zoomed corner plus nint(s x extent) - 1;
/// an empty rectangle gives an empty one at the zoomed corner.
[[nodiscard]] QRect ZoomRectOuter(const QRect& rect, const ZoomScale& scale);
/// Every pixel that a view pixel of the rectangle touches: left and top truncated, right and
/// bottom from (v + 0.99999) / s truncated.
[[nodiscard]] QRect UnzoomRectOuter(const QRect& rect, const ZoomScale& scale);

/// ZoomRectOuter and ZoomPixelCenter of one scale for mapping many rectangles in one draw.
/// Rectangles are mapped in double: the products of coordinates under 2^24 and a float factor
/// are exact there and round to the same pixels as the long-double forms; other rectangles and
/// factors go through ZoomRectOuter.
class ZoomTransform
{
public:
    explicit ZoomTransform(const ZoomScale& scale);

    /// ZoomRectOuter(rect, scale).
    [[nodiscard]] QRect Area(const QRect& rect) const;
    /// ZoomPixelCenter(point, scale).
    [[nodiscard]] QPoint Point(const QPoint& point) const { return ZoomPixelCenter(point, m_scale); }
    /// The left (x) or top edge Area gives a rectangle that starts at value on that axis; false
    /// when Area would take ZoomRectOuter for it.
    [[nodiscard]] bool QuickEdge(int value, bool x, int& edge) const;
    /// The number of view pixels Area gives a rectangle of that extent on that axis; false when
    /// Area would take ZoomRectOuter for it.
    [[nodiscard]] bool QuickSize(int extent, bool x, int& size) const;
    [[nodiscard]] const ZoomScale& GetScale() const { return m_scale; }

private:
    ZoomScale m_scale;
    double m_x;
    double m_y;
    bool m_exact;
};
