/*
 * Resizes an element block held in a caller's pointer and capacity, through the virtual
 * AllocateArray and FreeArray. Allocate frees the old block before asking for a new one, so a
 * failure leaves null and capacity 0, while Reallocate asks first.
 */
#include "base/NAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

bool NAllocator::Allocate(void*& storage, int& capacity, int n)
{
    if (n == capacity)
        return true;
    Free(storage, capacity);
    if (n <= 0)
        return true;
    void* block = AllocateArray(n);
    if (block == nullptr)
        return false;
    storage = block;
    capacity = n;
    return true;
}

bool NAllocator::Reallocate(void*& storage, int& capacity, int n, int& count)
{
    if (n == capacity)
        return true;
    if (n <= 0)
    {
        Free(storage, capacity);
        count = 0;
        return true;
    }
    void* block = AllocateArray(n);
    if (block == nullptr)
        return false;
    if (storage != nullptr)
    {
        // Shrinking cuts count too: count 10 with n 4 copies 4 elements and leaves count 4.
        count = std::min(count, n);
        std::memcpy(block, storage, std::size_t(count) * std::size_t(GetElementSize()));
        FreeArray(storage);
    }
    storage = block;
    capacity = n;
    return true;
}

void NAllocator::Free(void*& storage, int& capacity)
{
    if (storage != nullptr)
        FreeArray(storage);
    storage = nullptr;
    capacity = 0;
}
