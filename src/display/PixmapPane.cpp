/*
 * Shows one grey pixmap in a view whose size follows the zoom times the pixmap size: a new zoom or
 * a new pixmap ends in UpdateSize, while a new fixed-position scale just repaints. Painting runs
 * from Draw over DrawAll to DrawPixmapIn, which picks either the pane's zoom or the fixed position
 * with its own scale, and on to the virtual DrawPixmap, which widens the area, clips and fills the
 * background as needed. Rectangles have inclusive edges, so a width of n ends at n - 1.
 */
#include "display/PixmapPane.h"

#include "native/QGrayPixmap.h"
#include "numeric/NImage.h"
#include "view/QDrawContext.h"

#include <cmath>

namespace
{
/// Above this fraction a zoom counts as not whole.
constexpr float kWholeZoomTolerance = 0.0001f;

bool IsFractional(float zoom)
{
    // The fraction is taken from the integer towards zero: 2.00005 counts as whole, 1.5 and
    // 1.99995 as fractional.
    return std::fabs(zoom - std::trunc(zoom)) > kWholeZoomTolerance;
}

bool LiesInside(const QRect& inner, const QRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
} // namespace

PixmapPane::PixmapPane(NBaseView* parent) : NView(parent) {}

PixmapPane::~PixmapPane()
{
    m_pixmap.reset();
}

void PixmapPane::SetZoom(const ZoomScale& zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    UpdateSize();
}

void PixmapPane::SetFixedPositionScale(const ZoomScale& scale)
{
    if (scale == m_fixedPositionScale)
        return;
    m_fixedPositionScale = scale;
    Invalidate();
}

QPoint PixmapPane::GelToPanePixel(const QPoint& point) const
{
    return point;
}

QPoint PixmapPane::PaneToGelPixel(const QPoint& point) const
{
    return point;
}

QRect PixmapPane::ModelToViewRect(const QRect& rect) const
{
    return ZoomRectCenters(rect, m_zoom);
}

QPoint PixmapPane::ModelToViewPoint(const QPoint& point) const
{
    return ZoomPixelCenter(point, m_zoom);
}

QRect PixmapPane::ModelToViewArea(const QRect& rect) const
{
    return ZoomRectOuter(rect, m_zoom);
}

QRect PixmapPane::ViewToModelRect(const QRect& rect) const
{
    return UnzoomRect(rect, m_zoom);
}

QPoint PixmapPane::ViewToModelPoint(const QPoint& point) const
{
    return UnzoomPoint(point, m_zoom);
}

QRect PixmapPane::ViewToModelArea(const QRect& rect) const
{
    return UnzoomRectOuter(rect, m_zoom);
}

void PixmapPane::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    DrawAll(context, nullptr);
}

QPoint PixmapPane::GetPixmapSize() const
{
    return m_pixmap != nullptr ? m_pixmap->GetSize() : QPoint(0, 0);
}

void PixmapPane::SetPixmapBlend(int rasterOperation, int alpha)
{
    // The blend is kept in the pixmap, not in the pane: SetImage resets it and SetBlankImage
    // replaces the pixmap, so it has to be set again after either.
    if (m_pixmap == nullptr)
        return;
    m_pixmap->rasterOperation = rasterOperation;
    m_pixmap->alpha = alpha;
}

void PixmapPane::UpdateSize()
{
    const QPoint size = GetPixmapSize();
    // The product is formed in long double before rounding; a pixmap 101 wide at zoom 1.25 gives
    // 126.25 and so a view 126 wide.
    SetSize(QPoint(NearestInt((long double)m_zoom.x * size.x),
                   NearestInt((long double)m_zoom.y * size.y)));
}

bool PixmapPane::SetImage(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping)
{
    // The pixmap before gives its buffer to the next one: a new one would be mapped page by
    // page on every frame.
    std::unique_ptr<QGrayPixmap> pixmap = std::move(m_spare);
    // The spare is null on the first two calls; from the third on two pixmaps take turns, one
    // shown and one waiting.
    if (pixmap == nullptr)
        pixmap = std::make_unique<QGrayPixmap>();
    // A reused pixmap may still carry the blend that SetPixmapBlend gave it when it was shown.
    pixmap->rasterOperation = QPixmap::kSrcCopy;
    pixmap->alpha = 255;
    if (!pixmap->Build(image, mapping, kEmptyRect))
        return false;
    // Reached after a successful Build, so a failure leaves the shown pixmap alone and costs no
    // more than the spare. The shown one must move to the spare before it is overwritten.
    m_spare = std::move(m_pixmap);
    m_pixmap = std::move(pixmap);
    UpdateSize();
    return true;
}

void PixmapPane::SetBlankImage(const QPoint& size)
{
    m_pixmap = std::make_unique<QGrayPixmap>();
    (void)m_pixmap->Create(size.x, size.y, DibRowWidth(size.x));
    UpdateSize();
}

void PixmapPane::DrawPixmapIn(QDrawContext& context, const QRect& rect, bool inImage, QRect* drawn)
{
    // A fixed position without its scale ((0, 0): none) draws as the unset one.
    if (GetPosition() == kUnsetPoint ||
        (m_fixedPositionScale.x == 0.0f && m_fixedPositionScale.y == 0.0f))
    {
        DrawPixmap(context, rect, inImage, m_zoom, kUnsetPoint, drawn);
        return;
    }
    // The context draws in the pane's own coordinates: the fixed position (window coordinates)
    // is taken relative to the pane's origin.
    const QPoint offset = GetPosition() - GetOrigin();
    const QPoint size = GetPixmapSize();
    // The caller's rect is not used here: a preview covers the whole scaled pixmap. At scale 0.5 a
    // pixmap 200 wide gives columns 0 to 99.
    const QRect whole(0, 0, TruncInt((long double)size.x * m_fixedPositionScale.x) - 1,
                      TruncInt((long double)size.y * m_fixedPositionScale.y) - 1);
    DrawPixmap(context, whole, inImage, m_fixedPositionScale, offset, drawn);
}

void PixmapPane::DrawAll(QDrawContext& context, QRect* drawn)
{
    DrawPixmapIn(context, GetLocalBounds(), false, drawn);
}

void PixmapPane::DrawPixmap(QDrawContext& context, const QRect& rect, bool inImage,
                            const ZoomScale& scale, const QPoint& offset, QRect* drawn)
{
    QRect area = rect;
    const bool fixed = !(GetPosition() == kUnsetPoint) &&
                       !(m_fixedPositionScale.x == 0.0f && m_fixedPositionScale.y == 0.0f);
    bool clipSaved = false;
    QRect savedClip;
    if (context.GetView() == this && offset == kUnsetPoint && !fixed)
    {
        // At a fractional zoom whole rows or columns are drawn under a clip, so that the
        // fractional pixel edges line up with earlier paints.
        const QPoint size = GetSize();
        bool whole = false;
        if (IsFractional(scale.x))
        {
            area.left = 0;
            area.right = size.x - 1;
            whole = true;
        }
        if (IsFractional(scale.y))
        {
            area.top = 0;
            area.bottom = size.y - 1;
            whole = true;
        }
        if (whole)
        {
            // The part really asked for, before widening, moved by the context's origin so that it
            // can be compared with the clip.
            const QRect target =
                QRect::Translated(inImage ? ZoomRectOuter(rect, scale) : rect, context.GetOrigin());
            const QRect clip = context.GetClip();
            // A clip already within the target keeps the widened drawing off the other pixels by
            // itself; otherwise it is narrowed, and the old one is kept for the end.
            if (!LiesInside(clip, target))
            {
                savedClip = clip;
                clipSaved = true;
                context.SetClip(clip.Intersected(target));
            }
        }
    }
    // From here the source is in pixmap pixels, whichever coordinates the caller used.
    const QRect source = inImage ? area : UnzoomRectOuter(area, scale);
    if (m_pixmap != nullptr)
    {
        if (fixed && m_pixmap->rasterOperation == QPixmap::kSrcCopy)
        {
            // The preview may leave part of the pane uncovered: the background shows there.
            const QPoint size = m_pixmap->GetSize();
            QRect image = ZoomRectOuter(source.Intersected(QRect(0, 0, size.x - 1, size.y - 1)),
                                        scale);
            if (!(offset == kUnsetPoint))
                image.MoveTo(offset);
            const QRect bounds = GetLocalBounds();
            // The image must cover the pane's whole bounds, otherwise all of them are filled first
            // and the pixmap is drawn over the fill.
            if (!LiesInside(bounds, image))
                context.FillRectRGB(bounds, GetBackgroundColor());
        }
        context.DrawPixmap(*m_pixmap, source, scale.x, scale.y, offset, drawn);
    }
    else
    {
        context.FillRectRGB(inImage ? ZoomRectOuter(area, scale) : area, GetBackgroundColor());
    }
    // The caller goes on drawing with the same context, so the narrowed clip must not outlast this
    // call.
    if (clipSaved)
        context.SetClip(savedClip);
}
