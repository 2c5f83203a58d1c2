#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>
#include <memory>

template <class T> class NImage;
class WarpZoomPane;

/// The warp of an aligned pane onto its reference pane, as the panes use it: two monotone point
/// mappings between the pane's image coordinates and the reference's (warped) coordinates, and
/// the range of warped coordinates the warp covers. The matching subsystem makes the warps.
class Warping1DManager
{
public:
    virtual ~Warping1DManager() = default;

    [[nodiscard]] virtual QPoint ImageToReference(const QPoint& point) const = 0;
    [[nodiscard]] virtual QPoint ReferenceToImage(const QPoint& point) const = 0;
    /// The warped coordinates the warp covers: left and top the first mapped values, right and
    /// bottom the last.
    [[nodiscard]] virtual QRect GetCoveredRange() const = 0;
    /// The pane's frame image warped onto the reference, into out; false when it cannot be.
    [[nodiscard]] virtual bool WarpImage(const NImage<std::uint16_t>& frame,
                                         NImage<std::uint16_t>& out) const = 0;
    /// The triangles of the warp's mesh that fold over; 0 for none.
    [[nodiscard]] virtual int GetFoldoverCount() const { return 0; }

    /// Makes the warp of pane onto reference; null when it cannot.
    using Maker = std::unique_ptr<Warping1DManager> (*)(WarpZoomPane& reference,
                                                         WarpZoomPane& pane);
    /// Installs the maker of the matching subsystem (null: none) and answers the previous one.
    static Maker InstallMaker(Maker maker);
    /// Whether warps can be made (a maker is installed).
    [[nodiscard]] static bool HasMaker();
    /// The installed maker's warp; null without a maker.
    [[nodiscard]] static std::unique_ptr<Warping1DManager> Make(WarpZoomPane& reference,
                                                                WarpZoomPane& pane);
};
