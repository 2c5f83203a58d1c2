#pragma once
// A 9 x 9 neighbourhood filter step.

#include "pairvect/detect/CprocessEvent.h"

#include <array>
#include <string>

class CBaseImg;

/// Filters source into destination (of the same size) with a 9 x 9 kernel. Each pixel's sum is
/// accumulated in double over the window, rows outer and columns inner; pixels outside the image
/// contribute nothing (the sum is not renormalised). The destination converts the sum as its
/// SetPixel does. Then the destination's range is updated, "Filtering image" reported and the
/// chain continued.
class CpeFilter : public CprocessEvent
{
public:
    static constexpr int kHalfWidth = 4;
    static constexpr int kSize = 2 * kHalfWidth + 1;

    CpeFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner);

    /// One pixel whose whole window lies inside the image, through GetPixel and SetPixel.
    virtual void FilterInner(int row, int column);
    /// One pixel with the window clipped to the image, through GetPixel and SetPixel.
    virtual void FilterBorder(int row, int column);

    /// The weight of the pixel at (row offset, column offset) from the centre, each -4 .. 4.
    double Kernel(int rowOffset, int columnOffset) const
    {
        return m_kernel[std::size_t((rowOffset + kHalfWidth) * kSize + columnOffset + kHalfWidth)];
    }
    const std::string& GetName() const { return m_name; }

protected:
    Outcome Execute() override;
    void Sum(int row, int column, int rowFrom, int rowTo, int columnFrom, int columnTo);

    std::string m_name;
    CBaseImg* m_source;
    CBaseImg* m_destination;
    std::array<double, kSize * kSize> m_kernel{}; // row-major by row offset + 4, column offset + 4
};
