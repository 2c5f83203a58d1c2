#include "base/LargePages.h"

#include <gtest/gtest.h>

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
