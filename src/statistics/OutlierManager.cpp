#include "statistics/OutlierManager.h"

#include <algorithm>
#include <cmath>

OutlierManager::OutlierManager(const OutlierManager& other)
    : m_owned(other.m_entries.begin(), other.m_entries.end()), m_entries(m_owned)
{
}

OutlierManager& OutlierManager::operator=(const OutlierManager& other)
{
    if (&other != this)
    {
        // A copy owns its entries: the other's storage belongs to the other's set.
        std::vector<Entry> entries(other.m_entries.begin(), other.m_entries.end());
        m_owned = std::move(entries);
        m_storage = {};
        m_entries = m_owned;
    }
    return *this;
}

void OutlierManager::UseStorage(std::span<Entry> storage)
{
    m_storage = storage;
    if (m_entries.data() != m_owned.data() || m_entries.empty())
        m_entries = {};
}

void OutlierManager::Prepare(std::size_t n)
{
    if (m_storage.data() != nullptr && n == m_storage.size())
    {
        m_entries = m_storage;
        return;
    }
    m_owned.resize(n);
    m_entries = m_owned;
}

void OutlierManager::SetValues(std::span<const float> values)
{
    Prepare(values.size());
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
    Prepare(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const int index = order[reversed ? n - 1 - k : k];
        m_entries[k] = Entry{values[std::size_t(index)], index};
    }
}
