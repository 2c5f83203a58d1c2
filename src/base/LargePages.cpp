/*
 * Passes memory hints to the kernel, on whole large pages for the advice and on ordinary pages for
 * the filling.
 */
#include "base/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void AdviseLargePages(void* data, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so neighbouring memory isn't advised: 3 MB starting at
    // 1 MB yields just the large page from 2 to 4 MB.
    const std::uintptr_t first = (begin + kLargePageSize - 1) & ~(kLargePageSize - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePageSize - 1);
    if (last > first)
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

bool PrepareLargePages(void* data, std::size_t bytes)
{
    AdviseLargePages(data, bytes);
#if defined(MADV_POPULATE_WRITE)
    if (bytes == 0)
        return true;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Here the range rounds outwards, so partly covered pages at both ends are provided too.
    const std::uintptr_t first = begin & ~(page - 1);
    const std::uintptr_t last = (begin + bytes + page - 1) & ~(page - 1);
    return madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}
