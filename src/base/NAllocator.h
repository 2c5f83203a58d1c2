#pragma once

#include <cstdint>
#include <new>

/// Storage policy of the growable arrays: allocates, frees and sizes element blocks.
class NAllocator
{
public:
    virtual ~NAllocator() = default;
    /// New storage for n elements; null when none is available.
    virtual void* AllocateArray(int n) = 0;
    virtual void FreeArray(void* storage) = 0;
    [[nodiscard]] virtual int GetElementSize() const = 0;

    /// Fresh storage of n elements; old elements are never kept. False when none is available.
    [[nodiscard]] bool Allocate(void*& storage, int& capacity, int n);
    /// Storage of n elements keeping the first min(count, n) as raw bytes; false leaves all as is.
    [[nodiscard]] bool Reallocate(void*& storage, int& capacity, int n, int& count);
    void Free(void*& storage, int& capacity);
};

/// Allocator over array new and delete of T.
template <class T>
class NNewAllocator : public NAllocator
{
public:
    void* AllocateArray(int n) override
    {
        // Byte sizes are kept within 32 bits, as every stored size is.
        if (n <= 0 || std::uint64_t(n) * sizeof(T) > UINT32_MAX)
            return nullptr;
        return new (std::nothrow) T[n];
    }
    void FreeArray(void* storage) override { delete[] static_cast<T*>(storage); }
    [[nodiscard]] int GetElementSize() const override { return int(sizeof(T)); }
};
