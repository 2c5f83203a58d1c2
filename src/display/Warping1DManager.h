#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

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
};
