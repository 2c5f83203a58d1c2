#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

/// The size of a large page where the system has them.
inline constexpr std::size_t kLargePageSize = std::size_t(2) << 20;

/// Asks for large pages over the whole large pages inside [data, data + bytes): fresh memory
/// then faults in a fraction of the steps. Advice only; a refusal changes nothing.
void AdviseLargePages(void* data, std::size_t bytes);
/// AdviseLargePages, then has the system provide every page of [data, data + bytes) in one call:
/// for memory about to be written in full, where a fault per page costs more than the writing
/// (in a virtual machine above all). The contents stay as they were; false when the system
/// refused, which changes nothing.
bool PrepareLargePages(void* data, std::size_t bytes);

/// Blocks of a large page or more start on a large page and are advised; smaller ones come
/// from the ordinary heap. For containers filled once in full, such as undo snapshots.
template <typename T> class LargePageAllocator
{
public:
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargePageSize)
            return std::allocator<T>().allocate(count);
        const std::size_t rounded = (bytes + kLargePageSize - 1) & ~(kLargePageSize - 1);
        void* block = std::aligned_alloc(kLargePageSize, rounded);
        if (block == nullptr)
            throw std::bad_alloc();
        AdviseLargePages(block, rounded);
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        if (count * sizeof(T) < kLargePageSize)
            std::allocator<T>().deallocate(block, count);
        else
            std::free(block);
    }

    template <typename U> bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
