/*
 * Fills the 9 x 9 kernel in the constructor; the filtering itself is inherited from CpeFilter.
 */
#include "pairvect/detect/CpeGaussianFilter.h"

#include "pairvect/detect/IPairvectJob.h"

#include <cmath>

CpeGaussianFilter::CpeGaussianFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner)
    : CpeFilter(source, destination, owner)
{
    m_name = "Gaussian Filter";
    // Without an owner 60 stands in, which is not 50 and so selects the box.
    const int algorithm = owner ? owner->GetAlgorithmNumber() : 60;
    if (algorithm != 50)
    {
        m_kernel.fill(1.0 / 81.0);
        return;
    }
    // Sum of the nine one-dimensional weights; dividing both factors by it makes the 81 products
    // add up to 1 before rounding.
    double total = 0.0;
    for (int m = -kHalfWidth; m <= kHalfWidth; ++m)
        total += std::exp(-double(m * m) / 18.0);
    for (int i = -kHalfWidth; i <= kHalfWidth; ++i)
    {
        for (int j = -kHalfWidth; j <= kHalfWidth; ++j)
        {
            const double weight =
                std::exp(-double(i * i) / 18.0) / total * (std::exp(-double(j * j) / 18.0) / total);
            m_kernel[std::size_t((i + kHalfWidth) * kSize + j + kHalfWidth)] =
                std::round(weight * 1e14) / 1e14;
        }
    }
}
