#include "base/LargePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

// Large blocks start on a large page; small ones and growth across the threshold keep the
// contents as a plain vector would.
TEST(LargePageAllocator, LargeBlocksAreAlignedAndGrowthKeepsTheContents)
{
    std::vector<std::int64_t, LargePageAllocator<std::int64_t>> values;
    for (std::int64_t i = 0; i < 1'000'000; ++i)
        values.push_back(i);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kLargePageSize, 0u);
    EXPECT_EQ(std::accumulate(values.begin(), values.end(), std::int64_t(0)),
              std::int64_t(999'999) * 1'000'000 / 2);

    std::vector<char, LargePageAllocator<char>> small(100, 'x');
    EXPECT_EQ(small.back(), 'x');
}

// Prepared memory is resident at once, from a block's unaligned start to its end, and keeps
// what it held.
TEST(PrepareLargePages, ProvidesEveryPageAndKeepsTheContents)
{
    const std::size_t bytes = std::size_t(8) << 20;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    auto* data = static_cast<unsigned char*>(block);
    data[12345] = 7;
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(bytes / page);
    const auto count = [&]
    {
        EXPECT_EQ(mincore(block, bytes, resident.data()), 0);
        return std::count_if(resident.begin(), resident.end(),
                             [](unsigned char flags) { return (flags & 1) != 0; });
    };
    EXPECT_LT(count(), std::ptrdiff_t(resident.size()));
    if (!PrepareLargePages(data + 100, bytes - 200))
    {
        (void)munmap(block, bytes);
        GTEST_SKIP() << "the system does not provide pages in advance";
    }
    EXPECT_EQ(count(), std::ptrdiff_t(resident.size()));
    EXPECT_EQ(data[12345], 7);
    EXPECT_EQ(data[bytes / 2], 0);
    EXPECT_EQ(data[bytes - 1], 0);
    (void)munmap(block, bytes);
}
