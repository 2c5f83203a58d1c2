#include "statistics/OutlierManager.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Up to this many values std::sort does a plain insertion sort, which keeps equal values in
/// input order; a count of the values before each one does the same without a branch.
constexpr std::size_t kRankLimit = 16;

template <class Less>
void SortByRank(std::span<const float> values, std::span<OutlierManager::Entry> entries,
                Less less)
{
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const float v = values[i];
        std::size_t rank = 0;
        for (std::size_t j = 0; j < i; ++j)
            rank += !less(v, values[j]);
        for (std::size_t j = i + 1; j < n; ++j)
            rank += less(values[j], v);
        entries[rank] = OutlierManager::Entry{v, int(i)};
    }
}
} // namespace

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
    // A plain < on a NaN is no strict weak ordering; std::sort may then run out of range.
    const bool nan = std::any_of(values.begin(), values.end(), [](float v) { return std::isnan(v); });
    const auto less = [](float a, float b) { return a < b; };
    const auto lessNan = [](float a, float b)
    { return !std::isnan(a) && (std::isnan(b) || a < b); };
    if (values.size() <= kRankLimit)
    {
        if (nan)
            SortByRank(values, m_entries, lessNan);
        else
            SortByRank(values, m_entries, less);
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        m_entries[i] = Entry{values[i], int(i)};
    if (nan)
        std::sort(m_entries.begin(), m_entries.end(),
                  [&](const Entry& a, const Entry& b) { return lessNan(a.value, b.value); });
    else
        std::sort(m_entries.begin(), m_entries.end(),
                  [&](const Entry& a, const Entry& b) { return less(a.value, b.value); });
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
