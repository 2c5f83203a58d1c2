#pragma once

#include "base/NDynamicArray.h"

#include <algorithm>
#include <cstdint>

/// One-dimensional array of numbers with margin elements before element 0 (left) and after the
/// last element (right), all in one owned block. Element i exists for -left <= i < count + right;
/// no access is checked.
template <class T>
class NVector
{
public:
    explicit NVector(int count = 0) { (void)SetCount(count); }
    NVector(const NVector&) = delete;
    NVector& operator=(const NVector&) = delete;
    ~NVector() = default;

    /// Storage for left + n + right elements; contents survive only when the storage already had
    /// room. False for a negative or oversized count (nothing changes) or when no storage can be
    /// had (the vector is then empty, margins 0: its old storage is gone).
    [[nodiscard]] bool SetCount(int n)
    {
        const std::int64_t total = std::int64_t(m_left) + n + m_right;
        if (n < 0 || total > INT_MAX)
            return false;
        if (!m_storage.SetCount(int(total), false))
        {
            m_count = m_left = m_right = 0;
            m_elements = nullptr;
            return false;
        }
        m_count = n;
        m_elements = total > 0 ? m_storage.GetItems() + m_left : nullptr;
        return true;
    }

    /// Sets both margins, then sizes; on failure the vector is empty with margins 0.
    [[nodiscard]] bool SetCount(int n, int left, int right)
    {
        m_left = std::max(left, 0);
        m_right = std::max(right, 0);
        if (left >= 0 && right >= 0 && SetCount(n))
            return true;
        // The old elements no longer sit behind the margins: nothing stays addressable.
        m_count = m_left = m_right = 0;
        m_elements = nullptr;
        (void)m_storage.SetCount(0, false);
        return false;
    }

    [[nodiscard]] bool SetCount(int n, int margin) { return SetCount(n, margin, margin); }

    /// Sizes to n (keeping the margins) and copies n elements.
    [[nodiscard]] bool CopyFrom(const T* items, int n)
    {
        if (!SetCount(n))
            return false;
        std::copy(items, items + n, m_elements);
        return true;
    }

    /// With withMargins takes other's count and margins and copies its whole storage; without,
    /// takes its count only and copies the elements proper.
    [[nodiscard]] bool Copy(const NVector& other, bool withMargins)
    {
        if (&other == this)
            return true;
        if (withMargins)
        {
            if (!SetCount(other.m_count, other.m_left, other.m_right))
                return false;
            std::copy(other.m_storage.begin(), other.m_storage.end(), m_storage.begin());
            return true;
        }
        if (!SetCount(other.m_count))
            return false;
        std::copy(other.m_elements, other.m_elements + other.m_count, m_elements);
        return true;
    }

    /// The count elements take value; the margins are untouched.
    void Fill(T value) { std::fill(m_elements, m_elements + m_count, value); }

    /// Every margin element takes value; the elements proper are untouched.
    void FillMargins(T value)
    {
        if (m_elements == nullptr)
            return;
        std::fill(m_elements - m_left, m_elements, value);
        std::fill(m_elements + m_count, m_elements + m_count + m_right, value);
    }

    [[nodiscard]] int GetCount() const { return m_count; }
    [[nodiscard]] int GetLeft() const { return m_left; }
    [[nodiscard]] int GetRight() const { return m_right; }
    /// Element 0; null while the storage holds no element.
    [[nodiscard]] T* GetElements() { return m_elements; }
    [[nodiscard]] const T* GetElements() const { return m_elements; }
    /// Start of the storage, that is element -left.
    [[nodiscard]] const T* GetStorage() const { return m_storage.GetItems(); }

    T& operator[](int i) { return m_elements[i]; }
    const T& operator[](int i) const { return m_elements[i]; }

private:
    int m_count = 0;
    int m_left = 0;
    int m_right = 0;
    T* m_elements = nullptr; // storage start + left
    NDynamicArray<T> m_storage;
};

extern template class NVector<int>;
extern template class NVector<float>;
extern template class NVector<double>;
extern template class NVector<std::uint32_t>;
extern template class NVector<std::uint16_t>;
extern template class NVector<std::uint8_t>;
