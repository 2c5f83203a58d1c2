#include "statistics/OutlierManager.h"

#include <algorithm>
#include <cmath>

void OutlierManager::SetValues(std::span<const float> values)
{
    m_entries.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        m_entries[i] = Entry{values[i], int(i)};
    // A plain < on a NaN is no strict weak ordering; std::sort may then run out of range.
    if (std::any_of(values.begin(), values.end(), [](float v) { return std::isnan(v); }))
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b)
                  { return !std::isnan(a.value) && (std::isnan(b.value) || a.value < b.value); });
    else
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.value < b.value; });
}

void OutlierManager::SetValuesInOrder(std::span<const float> values, std::span<const int> order,
                                      bool reversed)
{
    const std::size_t n = order.size();
    m_entries.resize(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const int index = order[reversed ? n - 1 - k : k];
        m_entries[k] = Entry{values[std::size_t(index)], index};
    }
}
