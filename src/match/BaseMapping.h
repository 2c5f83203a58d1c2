#pragma once

#include <cstdint>

template <class T> class NImage;
class QPoint;

/// A mapping from the pixel grid of one MS-Run onto the grid of another.
class BaseMapping
{
public:
    virtual ~BaseMapping() = default;

    /// The pixel of the other grid for in; a coordinate without one is -32000.
    virtual void Map(const QPoint& in, QPoint& out) const = 0;
    /// Resamples source into target; false when target cannot be sized (it is then unchanged).
    [[nodiscard]] virtual bool ApplyToImage(const NImage<std::uint16_t>& source,
                                            NImage<std::uint16_t>& target) const = 0;
};
