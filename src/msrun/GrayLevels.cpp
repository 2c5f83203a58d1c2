/*
 * Keeps grey levels sorted as they are inserted; upper_bound places a duplicate level behind its
 * equals.
 */
#include "msrun/GrayLevels.h"

#include <algorithm>

void GrayLevels::Add(int level, double intensity)
{
    const auto at = std::upper_bound(m_levels.begin(), m_levels.end(), level,
                                     [](int l, const GrayLevel& g) { return l < g.level; });
    m_levels.insert(at, GrayLevel{level, intensity});
}
