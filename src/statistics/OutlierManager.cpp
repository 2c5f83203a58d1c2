#include "statistics/OutlierManager.h"

#include <algorithm>
#include <cmath>

void OutlierManager::SetValues(std::span<const float> values)
{
    m_entries.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        m_entries[i] = Entry{values[i], int(i)};
    // A plain < on a NaN is no strict weak ordering; std::sort may then run out of range.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return !std::isnan(a.value) && (std::isnan(b.value) || a.value < b.value);
    });
}
