#pragma once

#include "base/NTime.h"
#include "display/PixmapPane.h"
#include "display/WarpingManager.h"

#include <memory>

/// A pixmap pane that may show its image warped onto the image of a reference pane: image to
/// view is image to frame, warp, then zoom; view to image is unzoom, unwarp, then frame to
/// image. User-interface thread only.
class WarpZoomPane : public PixmapPane
{
public:
    /// No warp and no reference; the warp time is now.
    explicit WarpZoomPane(NBaseView* parent);
    ~WarpZoomPane() override;

    /// Whether x runs along the image rows; false here.
    [[nodiscard]] virtual bool IsAxisInverted() const;
    // Image rectangle to frame rectangle and back; the identity here.
    [[nodiscard]] virtual QRect GelToPaneRect(const QRect& rect) const;
    [[nodiscard]] virtual QRect PaneToGelRect(const QRect& rect) const;

    [[nodiscard]] QRect ModelToViewRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ModelToViewPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ModelToViewArea(const QRect& rect) const override;
    [[nodiscard]] QRect ViewToModelRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ViewToModelPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ViewToModelArea(const QRect& rect) const override;

    /// Frame to display coordinates (the warp's MapInverse): the box of the four mapped corners;
    /// unchanged without a warp.
    [[nodiscard]] QRect WarpRect(const QRect& rect) const;
    /// Display to frame coordinates, the same way through MapForward.
    [[nodiscard]] QRect UnwarpRect(const QRect& rect) const;
    /// The point through the warp's MapInverse (Unwarp: MapForward); unchanged without one.
    [[nodiscard]] QPoint WarpPoint(const QPoint& point) const;
    [[nodiscard]] QPoint UnwarpPoint(const QPoint& point) const;
    /// An MS-Run image point or rectangle onto the reference grid (the warp's ImageToReference)
    /// and back (ReferenceToImage); unchanged without a warp.
    [[nodiscard]] QPoint WarpImagePoint(const QPoint& point) const;
    [[nodiscard]] QRect WarpImageRect(const QRect& rect) const;
    [[nodiscard]] QRect UnwarpImageRect(const QRect& rect) const;
    /// Takes warp (computed against reference, not owned); the warp time becomes now.
    void SetWarp(std::unique_ptr<WarpingManager> warp, WarpZoomPane* reference);
    /// Deletes the warp (the warp time becomes now) and forgets the reference.
    void ClearWarp();
    /// Null when the pane is not aligned.
    [[nodiscard]] WarpingManager* GetWarp() const { return m_warp.get(); }
    [[nodiscard]] WarpZoomPane* GetWarpReference() const { return m_warpReference; }
    [[nodiscard]] const NTime& GetWarpTime() const { return m_warpTime; }
    /// The warp is kept and counts as made now.
    void RenewWarpTime() { m_warpTime.SetNow(); }

private:
    std::unique_ptr<WarpingManager> m_warp; // null when not aligned
    NTime m_warpTime;
    WarpZoomPane* m_warpReference = nullptr; // not owned
};

/// A stand-alone view that reproduces a pane's mapping at another zoom, with an origin (warped
/// coordinates, subtracted before zooming) and an offset (view coordinates, added after);
/// built on the stack as the mapping view of one drawing pass. Its size is (0, 0).
class WarpZoomMapping : public NBaseView
{
public:
    WarpZoomMapping(const WarpZoomPane& pane, const ZoomScale& scale, const QPoint& origin,
                    const QPoint& offset);

    [[nodiscard]] QRect ModelToViewRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ModelToViewPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ModelToViewArea(const QRect& rect) const override;
    [[nodiscard]] QRect ViewToModelRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ViewToModelPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ViewToModelArea(const QRect& rect) const override;

private:
    /// The image rectangle in warped coordinates less the origin.
    [[nodiscard]] QRect ToWarpedLessOrigin(const QRect& rect) const;
    /// The warped rectangle plus the origin, back in image coordinates.
    [[nodiscard]] QRect FromWarpedLessOrigin(const QRect& rect) const;

    const WarpZoomPane& m_pane; // not owned
    QPoint m_origin;
    QPoint m_offset;
    ZoomScale m_scale;
};
