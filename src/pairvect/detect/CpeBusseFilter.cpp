/*
 * Supplies a CpeFilter with its name and weights, mirroring one stored quadrant around the centre
 * so that the kernel is symmetric in both directions.
 */
#include "pairvect/detect/CpeBusseFilter.h"

#include <cstdlib>

namespace
{
// By absolute row offset, then absolute column offset.
constexpr double kQuadrant[5][5] = {
    {0.0970721756153, 0.08349661023594, 0.04890186746754, 0.00792429902498, -0.02469893200988},
    {0.08349661023594, 0.07098949840923, 0.03919248358804, 0.00174924336688, -0.02765779261829},
    {0.04890186746754, 0.03919248358804, 0.01470923933003, -0.01352905066835, -0.03461863406666},
    {0.00792429902498, 0.00174924336688, -0.01352905066835, -0.03028085029134, -0.04116094363454},
    {-0.02469893200988, -0.02765779261829, -0.03461863406666, -0.04116094363454,
     -0.04326038807659}};
} // namespace

CpeBusseFilter::CpeBusseFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner)
    : CpeFilter(source, destination, owner)
{
    m_name = "Laplace Filter";
    // Offsets (-2, 3) and (2, -3) both take kQuadrant[2][3], -0.01352905066835. The table ends at
    // offset 4, so kHalfWidth must not exceed 4.
    for (int i = -kHalfWidth; i <= kHalfWidth; ++i)
    {
        for (int j = -kHalfWidth; j <= kHalfWidth; ++j)
            m_kernel[std::size_t((i + kHalfWidth) * kSize + j + kHalfWidth)] =
                kQuadrant[std::abs(i)][std::abs(j)];
    }
}
