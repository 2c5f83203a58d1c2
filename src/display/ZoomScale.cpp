/*
 * Converts coordinates between the warped image and the zoomed view with one factor per axis.
 * Zooming rounds to the nearest integer and unzooming truncates, so a round trip need not return
 * the same point. The free functions compute in long double; ZoomTransform does the edge and size
 * arithmetic in double while its range tests hold, and otherwise falls back to ZoomRectOuter or
 * answers false.
 */
#include "display/ZoomScale.h"

namespace
{
using Wide = long double;

/// The extent of an inclusive span; 0 when negative.
int Extent(int first, int last)
{
    return last >= first ? last - first + 1 : 0;
}

bool IsUnitScale(const ZoomScale& scale)
{
    return scale.x == 1.0f && scale.y == 1.0f;
}
} // namespace

int NearestInt(long double value)
{
    // The half takes the sign of the value because the cast cuts toward zero: 2.5 gives 3 and -2.5
    // gives -3. The result must fit an int.
    return int(value >= 0 ? value + 0.5L : value - 0.5L);
}

int TruncInt(long double value)
{
    return int(value);
}

QPoint ZoomPoint(const QPoint& point, const ZoomScale& scale)
{
    // 1:1 maps every point to itself (and spares the long double conversions).
    if (IsUnitScale(scale))
        return point;
    return QPoint(NearestInt(Wide(point.x) * Wide(scale.x)),
                  NearestInt(Wide(point.y) * Wide(scale.y)));
}

QPoint ZoomPixelCenter(const QPoint& point, const ZoomScale& scale)
{
    // At 1:1 a pixel's centre rounds back to the pixel.
    if (IsUnitScale(scale))
        return point;
    // Just short of a half, so that odd factors hit the middle: at factor 3, pixel 0 gives 1.49997
    // and so 1, the middle of 0 to 2, where a full half would give 2.
    return QPoint(NearestInt((Wide(point.x) + 0.49999L) * Wide(scale.x)),
                  NearestInt((Wide(point.y) + 0.49999L) * Wide(scale.y)));
}

QPoint ZoomCorner(const QRect& rect, const ZoomScale& scale)
{
    return ZoomPoint(QPoint(rect.left, rect.top), scale);
}

QPoint UnzoomPoint(const QPoint& point, const ZoomScale& scale)
{
    if (IsUnitScale(scale))
        return point;
    // The factors must not be 0. At factor 2, view 5 gives 2, and view -1 gives 0, not -1.
    return QPoint(TruncInt(Wide(point.x) / Wide(scale.x)), TruncInt(Wide(point.y) / Wide(scale.y)));
}

QRect ZoomRectCenters(const QRect& rect, const ZoomScale& scale)
{
    QRect result;
    result.SetFromPoints(ZoomPixelCenter(QPoint(rect.left, rect.top), scale),
                         ZoomPixelCenter(QPoint(rect.right, rect.bottom), scale));
    return result;
}

QRect UnzoomRect(const QRect& rect, const ZoomScale& scale)
{
    QRect result;
    result.SetFromPoints(UnzoomPoint(QPoint(rect.left, rect.top), scale),
                         UnzoomPoint(QPoint(rect.right, rect.bottom), scale));
    return result;
}

QRect ZoomRectOuter(const QRect& rect, const ZoomScale& scale)
{
    const QPoint corner = ZoomCorner(rect, scale);
    // Position and size are rounded apart, so equal extents get equal sizes wherever they start.
    // At 1.5, pixels 1 to 2 start at 2 and are 3 wide: 2 to 4.
    const int width = NearestInt(Wide(scale.x) * Wide(Extent(rect.left, rect.right)));
    const int height = NearestInt(Wide(scale.y) * Wide(Extent(rect.top, rect.bottom)));
    return QRect(corner.x, corner.y, corner.x + width - 1, corner.y + height - 1);
}

QRect UnzoomRectOuter(const QRect& rect, const ZoomScale& scale)
{
    // At factor 0.5, view pixel 3 runs from 3 / 0.5 = 6 to 3.99999 / 0.5 = 7.99998, cut to 7.
    return QRect(TruncInt(Wide(rect.left) / Wide(scale.x)), TruncInt(Wide(rect.top) / Wide(scale.y)),
                 TruncInt((Wide(rect.right) + 0.99999L) / Wide(scale.x)),
                 TruncInt((Wide(rect.bottom) + 0.99999L) / Wide(scale.y)));
}

namespace
{
// 24 bits of coordinate times the 24 bits of a float fit the 53 bits of a double. An extent
// between two such edges stays under 2^25, so its product fits too.
constexpr int kExactLimit = 1 << 24;
// Products beyond this go the long double way, so each rounded one below fits an int.
constexpr double kIntLimit = 1 << 30;

bool InExactRange(int value)
{
    return value > -kExactLimit && value < kExactLimit;
}

/// NearestInt of an exactly represented product.
int NearestOfExact(double value)
{
    const auto whole = static_cast<long long>(value);
    const double rest = value - double(whole);
    return int(whole + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0));
}

bool ExactFactor(float factor)
{
    // Keeps each product, and the product with its half added in long double, exact.
    const float magnitude = factor < 0 ? -factor : factor;
    // A factor of 0 or NaN fails here and leaves the work to ZoomRectOuter.
    return magnitude >= 1e-9f && magnitude <= 1e4f;
}
} // namespace

ZoomTransform::ZoomTransform(const ZoomScale& scale)
    : m_scale(scale), m_x(scale.x), m_y(scale.y), m_exact(ExactFactor(scale.x) && ExactFactor(scale.y))
{
}

QRect ZoomTransform::Area(const QRect& rect) const
{
    if (!m_exact || !InExactRange(rect.left) || !InExactRange(rect.right) ||
        !InExactRange(rect.top) || !InExactRange(rect.bottom))
        return ZoomRectOuter(rect, m_scale);
    const double products[4] = {rect.left * m_x, rect.top * m_y,
                                m_x * Extent(rect.left, rect.right),
                                m_y * Extent(rect.top, rect.bottom)};
    for (const double product : products)
        if (product <= -kIntLimit || product >= kIntLimit)
            return ZoomRectOuter(rect, m_scale);
    const int left = NearestOfExact(products[0]);
    const int top = NearestOfExact(products[1]);
    return QRect(left, top, left + NearestOfExact(products[2]) - 1,
                 top + NearestOfExact(products[3]) - 1);
}

bool ZoomTransform::QuickEdge(int value, bool x, int& edge) const
{
    if (!m_exact || !InExactRange(value))
        return false;
    const double product = value * (x ? m_x : m_y);
    if (product <= -kIntLimit || product >= kIntLimit)
        return false;
    // Set only on success; after false the caller must not use edge.
    edge = NearestOfExact(product);
    return true;
}

bool ZoomTransform::QuickSize(int extent, bool x, int& size) const
{
    if (!m_exact)
        return false;
    // The extent is a pixel count, last - first + 1; unlike Area, this does not turn a negative
    // one into 0.
    const double product = (x ? m_x : m_y) * extent;
    if (product <= -kIntLimit || product >= kIntLimit)
        return false;
    size = NearestOfExact(product);
    return true;
}
