#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>
#include <memory>

template <class T> class NImage;
class WarpZoomPane;

class QDrawContext;

/// The warp of an aligned pane onto its reference pane, as the panes use it: two monotone point
/// mappings between the pane's MS-Run image and the reference's grid, the same between the
/// pane's frame pixels and its display grid, and the range of reference coordinates the warp
/// covers. The matching subsystem makes the warps.
class WarpingManager
{
public:
    virtual ~WarpingManager() = default;

    // The pane's MS-Run image pixel to the reference grid and back.
    [[nodiscard]] virtual QPoint ImageToReference(const QPoint& point) const = 0;
    [[nodiscard]] virtual QPoint ReferenceToImage(const QPoint& point) const = 0;
    /// A point of the pane's display grid to a pixel of its frame; through ReferenceToImage here.
    [[nodiscard]] virtual QPoint MapForward(const QPoint& point) const
    {
        return ReferenceToImage(point);
    }
    /// A pixel of the pane's frame to its display grid; through ImageToReference here.
    [[nodiscard]] virtual QPoint MapInverse(const QPoint& point) const
    {
        return ImageToReference(point);
    }
    /// The warped coordinates the warp covers: left and top the first mapped values, right and
    /// bottom the last.
    [[nodiscard]] virtual QRect GetCoveredRange() const = 0;
    /// The pane's frame image warped onto the reference, into out; false when it cannot be.
    [[nodiscard]] virtual bool WarpImage(const NImage<std::uint16_t>& frame,
                                         NImage<std::uint16_t>& out) = 0;
    /// The landmark anchors the last warp dropped because they ran backwards; 0 for none.
    [[nodiscard]] virtual int GetFoldoverCount() const { return 0; }
    /// The warp's own drawing over the pane, in its view coordinates; none here.
    virtual void Draw(QDrawContext& /*context*/, const QRect& /*rect*/) {}

    /// Makes the warp of pane onto reference; null when it cannot.
    using Maker = std::unique_ptr<WarpingManager> (*)(WarpZoomPane& reference, WarpZoomPane& pane);
    /// Installs the maker of the matching subsystem (null: none) and answers the previous one.
    static Maker InstallMaker(Maker maker);
    /// Whether warps can be made (a maker is installed).
    [[nodiscard]] static bool HasMaker();
    /// The installed maker's warp; null without a maker.
    [[nodiscard]] static std::unique_ptr<WarpingManager> Make(WarpZoomPane& reference,
                                                              WarpZoomPane& pane);
};
