#pragma once

#include "base/NAllocator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

/// Common root of the array family.
class NArrayIndex
{
};

/// Element storage with a count; used alone as a fixed-size buffer.
template <class T>
class NArray : public NArrayIndex
{
public:
    NArray() = default;
    explicit NArray(int n) { (void)Resize(n, false); }
    NArray(const NArray&) = delete;
    NArray& operator=(const NArray&) = delete;
    ~NArray() { delete[] m_items; }

    /// Storage for exactly n elements (0 for n <= 0); keep retains the first min(old, n).
    [[nodiscard]] bool Resize(int n, bool keep)
    {
        NNewAllocator<T> allocator;
        if (n <= 0)
        {
            delete[] m_items;
            m_items = nullptr;
            m_count = 0;
            return true;
        }
        T* block = static_cast<T*>(allocator.AllocateArray(n));
        if (block == nullptr)
            return false;
        if (keep)
            std::copy(m_items, m_items + std::min(m_count, n), block);
        delete[] m_items;
        m_items = block;
        m_count = n;
        return true;
    }

    [[nodiscard]] int GetCount() const { return m_count; }
    [[nodiscard]] T* GetItems() { return m_items; }
    [[nodiscard]] const T* GetItems() const { return m_items; }
    T& operator[](int i) { return m_items[i]; }
    const T& operator[](int i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

protected:
    int m_count = 0;
    T* m_items = nullptr; // owned, array new
};

/// Growable array: count, capacity and storage through NNewAllocator.
/// Pointer elements are not owned, except through DeleteAll.
template <class T>
class NDynamicArray : public NArray<T>
{
public:
    explicit NDynamicArray(int initialCapacity = 0) { (void)SetCapacity(initialCapacity, false); }
    NDynamicArray(const NDynamicArray& other) : NArray<T>() { (void)CopyFrom(other); }
    NDynamicArray& operator=(const NDynamicArray& other)
    {
        if (this != &other)
            (void)CopyFrom(other);
        return *this;
    }
    virtual ~NDynamicArray() = default;

    [[nodiscard]] int GetCapacity() const { return m_capacity; }

    /// False for n < 0 or when storage cannot be had; new elements are not initialised.
    bool SetCount(int n, bool keep = true)
    {
        if (n < 0 || !Reserve(n, keep))
            return false;
        this->m_count = n;
        return true;
    }

    bool Reserve(int n, bool keep = true)
    {
        if (m_capacity >= n)
            return true;
        return SetCapacity(std::max(n, Twice(m_capacity)), keep);
    }

    /// Storage for exactly n elements; keeping cuts the count to n.
    bool SetCapacity(int n, bool keep)
    {
        if (!keep)
        {
            this->m_count = 0;
            void* storage = this->m_items;
            const bool done = NNewAllocator<T>().Allocate(storage, m_capacity, n);
            this->m_items = static_cast<T*>(storage);
            return done;
        }
        if (!m_reallocate)
            return ReallocateByCopy(n);
        void* storage = this->m_items;
        const bool done = NNewAllocator<T>().Reallocate(storage, m_capacity, n, this->m_count);
        this->m_items = static_cast<T*>(storage);
        return done;
    }

    /// Copies the elements by assignment into fresh storage of n elements.
    bool ReallocateByCopy(int n)
    {
        if (n == m_capacity)
            return true;
        NDynamicArray copy(0);
        copy.m_reallocate = m_reallocate;
        if (!copy.SetCapacity(n, false))
            return false;
        const int kept = std::min(this->m_count, std::max(n, 0));
        for (int i = 0; i < kept; ++i)
            copy.m_items[i] = std::move(this->m_items[i]);
        copy.m_count = kept;
        Swap(copy);
        return true;
    }

    bool CopyFrom(const NDynamicArray& other) { return CopyFrom(other.m_items, other.m_count); }

    bool CopyFrom(const T* items, int count)
    {
        if (items == this->m_items)
            return true;
        if (!SetCount(count, false))
            return false;
        for (int i = count - 1; i >= 0; --i)
            this->m_items[i] = items[i];
        return true;
    }

    /// Appends; false (nothing stored) when the array cannot grow.
    bool Add(const T& element)
    {
        if (this->m_count >= m_capacity)
        {
            // The element may live in this array: copy it before the storage moves.
            T copy = element;
            if (!Reserve(TwicePlusOne(this->m_count), true))
                return false;
            this->m_items[this->m_count++] = std::move(copy);
            return true;
        }
        this->m_items[this->m_count++] = element;
        return true;
    }

    bool InsertAt(int index, const T& element)
    {
        T copy = element;
        index = std::clamp(index, 0, this->m_count);
        if (!OpenGap(index, 1))
            return false;
        this->m_items[index] = std::move(copy);
        return true;
    }

    /// Moves the elements from index up by n; the n opened slots are for the caller to fill.
    bool OpenGap(int index, int n)
    {
        if (n < 0 || this->m_count > INT_MAX - n || !Reserve(this->m_count + n, true))
            return false;
        index = std::clamp(index, 0, this->m_count);
        for (int i = this->m_count - 1; i >= index; --i)
            this->m_items[i + n] = std::move(this->m_items[i]);
        this->m_count += n;
        return true;
    }

    bool AddUnique(const T& element)
    {
        if (IndexOf(element) >= 0)
            return false;
        return Add(element);
    }

    bool Append(const NDynamicArray& other)
    {
        const int otherCount = other.m_count;
        if (this->m_count > INT_MAX - otherCount || !Reserve(this->m_count + otherCount, true))
            return false;
        // other may be this array: its count was taken before the loop.
        for (int i = 0; i < otherCount; ++i)
            this->m_items[this->m_count++] = other.m_items[i];
        return true;
    }

    /// Index of the last element equal to element; -1 when absent.
    [[nodiscard]] int IndexOf(const T& element) const
    {
        for (int i = this->m_count - 1; i >= 0; --i)
            if (this->m_items[i] == element)
                return i;
        return -1;
    }

    bool RemoveAt(int index, int n = 1)
    {
        if (index < 0 || index >= this->m_count)
            return false;
        n = std::clamp(n, 0, this->m_count - index);
        std::move(this->m_items + index + n, this->m_items + this->m_count, this->m_items + index);
        this->m_count -= n;
        return true;
    }

    bool Remove(const T& element) { return RemoveAt(IndexOf(element), 1); }

    void RemoveLast(int n = 1) { this->m_count = std::max(this->m_count - n, 0); }

    bool ClearAndReserve(int n)
    {
        this->m_count = 0;
        if (m_capacity >= n)
            return true;
        return SetCapacity(std::max(n, Twice(m_capacity)), false);
    }

    void Swap(NDynamicArray& other)
    {
        std::swap(this->m_items, other.m_items);
        std::swap(this->m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

    /// Deletes every non-null pointer element, highest index first; the storage is kept.
    void DeleteAll()
        requires std::is_pointer_v<T>
    {
        const int former = this->m_count;
        this->m_count = 0;
        for (int i = former - 1; i >= 0; --i)
        {
            delete this->m_items[i];
            this->m_items[i] = nullptr;
        }
    }

    /// Bit sets keep 32 bits per word: bit i is word i / 32, value 1 << (i mod 32).
    bool ResetBits(int bitCount)
        requires std::is_same_v<T, std::uint32_t>
    {
        if (!SetCount((std::max(bitCount, 0) + 31) / 32, true))
            return false;
        ClearAllBits();
        return true;
    }
    void ClearAllBits()
        requires std::is_same_v<T, std::uint32_t>
    {
        std::fill(this->m_items, this->m_items + this->m_count, 0u);
    }
    void SetBit(int i, bool on = true)
        requires std::is_same_v<T, std::uint32_t>
    {
        const std::uint32_t mask = std::uint32_t(1) << (i % 32);
        this->m_items[i / 32] = on ? (this->m_items[i / 32] | mask) : (this->m_items[i / 32] & ~mask);
    }
    [[nodiscard]] bool GetBit(int i) const
        requires std::is_same_v<T, std::uint32_t>
    {
        return (this->m_items[i / 32] >> (i % 32)) & 1u;
    }

    T& GetLast() { return this->m_items[this->m_count - 1]; }
    const T& GetLast() const { return this->m_items[this->m_count - 1]; }

private:
    // Growth sizes saturate instead of overflowing.
    static int Twice(int n) { return int(std::min<std::int64_t>(2 * std::int64_t(n), INT_MAX)); }
    static int TwicePlusOne(int n)
    {
        return int(std::min<std::int64_t>(2 * std::int64_t(n) + 1, INT_MAX));
    }

    int m_capacity = 0;
    // Raw-byte moves are only sound for trivially copyable elements.
    bool m_reallocate = std::is_trivially_copyable_v<T>;
};
