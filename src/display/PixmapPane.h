#pragma once

#include "display/ZoomScale.h"
#include "view/NView.h"

#include <cstdint>
#include <memory>

class MappingImageToPixmap;
class QGrayPixmap;
template <class T> class NImage;

/// A view that shows one pixmap at a zoom factor per axis; the base of the MS-Run pane chain.
/// Its model coordinates are the pixmap's pixels: the six mappings are the zoom conversions.
/// User-interface thread only.
class PixmapPane : public NView
{
public:
    /// Zoom (1, 1), no pixmap, fixed-position scale (0, 0).
    explicit PixmapPane(NBaseView* parent);
    ~PixmapPane() override;

    /// Stores the zoom and resizes the view; nothing when it is the current one.
    virtual void SetZoom(const ZoomScale& zoom);
    /// The scale at which the pixmap is drawn while the pane has a fixed position ((0, 0):
    /// none); a change invalidates the pane.
    virtual void SetFixedPositionScale(const ZoomScale& scale);
    /// Draws the part rect of the pixmap (image coordinates when inImage, else view ones) at
    /// scale, at offset unless it is kUnsetPoint; drawn, when given, receives the destination.
    virtual void DrawPixmap(QDrawContext& context, const QRect& rect, bool inImage,
                            const ZoomScale& scale, const QPoint& offset, QRect* drawn);

    // Image pixel to frame (pixmap) pixel and back; the identity here.
    [[nodiscard]] virtual QPoint GelToPanePixel(const QPoint& point) const;
    [[nodiscard]] virtual QPoint PaneToGelPixel(const QPoint& point) const;

    [[nodiscard]] QRect ModelToViewRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ModelToViewPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ModelToViewArea(const QRect& rect) const override;
    [[nodiscard]] QRect ViewToModelRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ViewToModelPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ViewToModelArea(const QRect& rect) const override;
    /// DrawAll.
    void Draw(QDrawContext& context, const QRect& rect) override;

    [[nodiscard]] const ZoomScale& GetZoom() const { return m_zoom; }
    [[nodiscard]] const ZoomScale& GetFixedPositionScale() const { return m_fixedPositionScale; }
    /// The pixmap's temporary scale while the pane previews a new frame: SetFixedPositionScale.
    void SetImageOffset(const ZoomScale& scale) { SetFixedPositionScale(scale); }
    /// Null when the pane has none.
    [[nodiscard]] const QGrayPixmap* GetPixmap() const { return m_pixmap.get(); }
    /// (0, 0) without a pixmap.
    [[nodiscard]] QPoint GetPixmapSize() const;
    /// How the pixmap is drawn: its raster operation (QPixmap's) and constant alpha.
    void SetPixmapBlend(int rasterOperation, int alpha);
    /// The view size becomes the zoomed pixmap size.
    void UpdateSize();
    /// Renders the whole image through mapping into a new pixmap that replaces the old one;
    /// false, the old pixmap kept, when it cannot be rendered.
    bool SetImage(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping);
    /// A new empty pixmap of size replaces the old one.
    void SetBlankImage(const QPoint& size);
    /// The entry of drawing code: at the zoom without a fixed position, else the whole pixmap at
    /// the fixed position and its scale.
    void DrawPixmapIn(QDrawContext& context, const QRect& rect, bool inImage, QRect* drawn);
    /// DrawPixmapIn over the local bounds.
    void DrawAll(QDrawContext& context, QRect* drawn);

private:
    ZoomScale m_zoom;
    std::unique_ptr<QGrayPixmap> m_pixmap; // may be null
    std::unique_ptr<QGrayPixmap> m_spare;  // the pixmap before, whose buffer the next takes
    ZoomScale m_fixedPositionScale{0.0f, 0.0f};
};
