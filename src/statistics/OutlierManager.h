#pragma once

#include <span>
#include <vector>

/// The values of one value set sorted ascending, each with its input index.
class OutlierManager
{
public:
    struct Entry
    {
        float value;
        int index;
    };

    OutlierManager() = default;
    OutlierManager(const OutlierManager& other);
    OutlierManager& operator=(const OutlierManager& other);
    virtual ~OutlierManager() = default;

    /// Replaces the entries by (values[i], i) sorted ascending by value; equal values keep no
    /// particular order. A NaN sorts after every number.
    void SetValues(std::span<const float> values);
    /// Replaces the entries by (values[order[k]], order[k]): order must list the input indexes
    /// by ascending value (reversed: by descending value).
    void SetValuesInOrder(std::span<const float> values, std::span<const int> order, bool reversed);
    /// Entries of as many values as storage holds go there (a slice of a set's flat arrays, which
    /// must outlive this manager); other counts use the manager's own array.
    void UseStorage(std::span<Entry> storage);

    [[nodiscard]] int GetCount() const { return int(m_entries.size()); }
    /// The i-th smallest value.
    [[nodiscard]] float GetSorted(int i) const { return m_entries[std::size_t(i)].value; }
    /// The input index of the i-th smallest value.
    [[nodiscard]] int GetSortedIndex(int i) const { return m_entries[std::size_t(i)].index; }

private:
    /// Points the entries at n places in the storage or the own array.
    void Prepare(std::size_t n);

    std::vector<Entry> m_owned;
    std::span<Entry> m_storage;
    std::span<Entry> m_entries;
};
