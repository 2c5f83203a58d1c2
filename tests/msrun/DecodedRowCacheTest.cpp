/*
 * Checks the process's shared cache of decoded rows. Each test takes a new file number and stores
 * rows under file, level, entry and first column, then looks them up with Find, which needs a
 * column range, or FindAny, which does not. The tests cover three things: values come back
 * unchanged, a row handed out stays readable after the cache lets go of it, and the byte limits
 * push out the oldest rows first. The budget is shared state, so the fixture resets it around each
 * test.
 */
#include "msrun/DecodedRowCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace
{
/// Empties the process's cache before and after a test, leaving the default budget.
class RowCacheTest : public testing::Test
{
protected:
    // FileLimitDropsOnlyThatFilesOldestRows compares GetBytes() with exact totals, so rows left
    // over from an earlier test would make it fail.
    void SetUp() override { DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget); }
    void TearDown() override
    {
        // Needed after BudgetCountsTheValuesAndDropsTheOldestRows, which leaves a budget of only
        // 8256 bytes behind.
        DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    }
};

// Consecutive values make each position distinct, so a shifted or truncated copy shows up:
// Values(100, 7) holds 7 to 106.
std::vector<std::int32_t> Values(int count, std::int32_t start)
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), start);
    return values;
}

// Rows kept with and without going around the processor's cache, of lengths around the four
// values a streamed store takes, from sources at every offset within 16 bytes.
TEST_F(RowCacheTest, KeepsEveryValueWhetherStreamedOrNot)
{
    DecodedRowCache& cache = DecodedRowCache::Get();
    const std::uint64_t file = DecodedRowCache::NewFileId();
    // The longest read starts at offset 3 and takes 4096 values, so it ends at index 4098, inside
    // the 5000. The values run from -2500 to 2499, so both signs are covered.
    const std::vector<std::int32_t> source = Values(5000, -2500);
    int entry = 0;
    for (const bool stream : {false, true})
        for (const int count : {1, 3, 4, 5, 7, 8, 9, 17, 1023, 4096})
            for (const int offset : {0, 1, 2, 3})
            {
                const std::string what = "stream " + std::to_string(stream) + ", count " +
                                         std::to_string(count) + ", offset " +
                                         std::to_string(offset);
                // The first column differs from the source offset, so mixing up the two would be
                // noticed.
                const int first = 10 + offset;
                cache.Insert(file, 0, entry, first, source.data() + offset, std::size_t(count),
                             stream);
                // The last column is inclusive: offset 3 with count 17 asks for columns 13 to 29,
                // exactly the row stored.
                const DecodedRowCache::Row row = cache.Find(file, 0, entry, first,
                                                            first + count - 1);
                // Must be fatal, since the lines below read through the pointer.
                ASSERT_NE(row.values, nullptr) << what;
                EXPECT_EQ(row.first, first) << what;
                EXPECT_EQ(row.GetLast(), first + count - 1) << what;
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(row.values[std::size_t(i)], source[std::size_t(offset + i)])
                        << what << ", value " << i;
                // Each of the 80 combinations gets an entry of its own, so a lookup can't be
                // answered by a row from an earlier round.
                ++entry;
            }
}

TEST_F(RowCacheTest, FindsOnlyRowsHoldingTheColumnsAskedFor)
{
    DecodedRowCache& cache = DecodedRowCache::Get();
    const std::uint64_t file = DecodedRowCache::NewFileId();
    const std::vector<std::int32_t> values = Values(100, 7);
    // Level 2, entry 5, covering columns 50 to 149.
    cache.Insert(file, 2, 5, 50, values.data(), values.size());
    struct Case
    {
        int level;
        int entry;
        int first;
        int last;
        bool found;
    };
    // In order: the whole row, a part inside it, one column too early, one column too late,
    // another level, another entry. A row that covers the range only partly counts as not found.
    for (const Case& c : {Case{2, 5, 50, 149, true}, Case{2, 5, 60, 70, true},
                          Case{2, 5, 49, 100, false}, Case{2, 5, 60, 150, false},
                          Case{1, 5, 60, 70, false}, Case{2, 4, 60, 70, false}})
    {
        const DecodedRowCache::Row row = cache.Find(file, c.level, c.entry, c.first, c.last);
        EXPECT_EQ(row.values != nullptr, c.found)
            << c.level << " " << c.entry << " " << c.first << " " << c.last;
    }
    // FindAny takes no columns, so the caller learns from the row itself where it starts.
    EXPECT_EQ(cache.FindAny(file, 2, 5).first, 50);
    EXPECT_EQ(cache.FindAny(file + 1, 2, 5).values, nullptr);
}

// A row found stays readable when the cache drops it, or replaces it with another.
TEST_F(RowCacheTest, RowFoundOutlivesItsPlaceInTheCache)
{
    DecodedRowCache& cache = DecodedRowCache::Get();
    const std::uint64_t file = DecodedRowCache::NewFileId();
    const std::vector<std::int32_t> values = Values(64, 1000);
    cache.Insert(file, 0, 1, 0, values.data(), values.size(), true);
    const DecodedRowCache::Row held = cache.FindAny(file, 0, 1);
    const std::vector<std::int32_t> other = Values(64, -5);
    // Same file, level, entry and first column as the held row, so this replaces it.
    cache.Insert(file, 0, 1, 0, other.data(), other.size());
    EXPECT_EQ(cache.FindAny(file, 0, 1).values[0], -5);
    cache.Forget(file);
    EXPECT_EQ(cache.FindAny(file, 0, 1).values, nullptr);
    // Checked only after both the replacement and Forget, when the cache no longer gives out these
    // values.
    ASSERT_NE(held.values, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(held.values[std::size_t(i)], 1000 + i);
}

TEST_F(RowCacheTest, BudgetCountsTheValuesAndDropsTheOldestRows)
{
    DecodedRowCache& cache = DecodedRowCache::Get();
    const std::uint64_t file = DecodedRowCache::NewFileId();
    const std::vector<std::int32_t> values = Values(1000, 0);
    // Room for two rows of 1000 values with their overhead, not three.
    cache.SetBudget(2 * (1000 * sizeof(std::int32_t) + 128));
    // Entry 1 is stored by streaming and the others are not, so both ways must count the same
    // bytes.
    for (int entry = 0; entry < 3; ++entry)
        cache.Insert(file, 0, entry, 0, values.data(), values.size(), entry == 1);
    // Two rows of 4000 + 128 bytes each make 8256; the third insert pushed out entry 0.
    EXPECT_EQ(cache.GetBytes(), 2 * (1000 * sizeof(std::int32_t) + 128));
    EXPECT_EQ(cache.FindAny(file, 0, 0).values, nullptr);
    EXPECT_NE(cache.FindAny(file, 0, 1).values, nullptr);
    EXPECT_NE(cache.FindAny(file, 0, 2).values, nullptr);
    // A row larger than the whole budget is not kept.
    const std::vector<std::int32_t> large = Values(3000, 0);
    // 3000 values take 12000 bytes, already above the budget of 8256 without the overhead.
    cache.Insert(file, 0, 3, 0, large.data(), large.size());
    EXPECT_EQ(cache.FindAny(file, 0, 3).values, nullptr);
}
TEST_F(RowCacheTest, FileLimitDropsOnlyThatFilesOldestRows)
{
    DecodedRowCache& cache = DecodedRowCache::Get();
    const std::uint64_t capped = DecodedRowCache::NewFileId();
    const std::uint64_t other = DecodedRowCache::NewFileId();
    const std::vector<std::int32_t> values = Values(1000, 0);
    // 4128 bytes, the unit in which the totals below are counted.
    const std::size_t rowBytes = 1000 * sizeof(std::int32_t) + 128;
    // The other file's rows are the least recently used: a global trim would take them.
    for (int entry = 0; entry < 3; ++entry)
        cache.Insert(other, 0, entry, 0, values.data(), values.size());
    cache.SetFileLimit(capped, 2 * rowBytes);
    for (int entry = 0; entry < 4; ++entry)
        cache.Insert(capped, 0, entry, 0, values.data(), values.size());
    // Three rows of the other file and the last two of the four capped ones remain.
    EXPECT_EQ(cache.GetBytes(), 5 * rowBytes);
    EXPECT_EQ(cache.FindAny(capped, 0, 0).values, nullptr);
    EXPECT_EQ(cache.FindAny(capped, 0, 1).values, nullptr);
    EXPECT_NE(cache.FindAny(capped, 0, 2).values, nullptr);
    EXPECT_NE(cache.FindAny(capped, 0, 3).values, nullptr);
    for (int entry = 0; entry < 3; ++entry)
        EXPECT_NE(cache.FindAny(other, 0, entry).values, nullptr) << entry;
    // Replacing a row counts it once; lowering the limit trims what is held.
    cache.Insert(capped, 0, 3, 0, values.data(), values.size());
    EXPECT_EQ(cache.GetBytes(), 5 * rowBytes);
    // The limit now fits a single row, so entry 2 goes and the newer entry 3 stays.
    cache.SetFileLimit(capped, rowBytes);
    EXPECT_EQ(cache.GetBytes(), 4 * rowBytes);
    EXPECT_NE(cache.FindAny(capped, 0, 3).values, nullptr);
    // A row larger than the file's limit is not kept; forgetting the file lifts the limit.
    const std::vector<std::int32_t> large = Values(2000, 0);
    // 2000 values need 8128 bytes with the overhead, against a limit of 4128.
    cache.Insert(capped, 0, 4, 0, large.data(), large.size());
    EXPECT_EQ(cache.FindAny(capped, 0, 4).values, nullptr);
    cache.Forget(capped);
    // The same insert as the one refused above; only the limit has gone in between.
    cache.Insert(capped, 0, 4, 0, large.data(), large.size());
    EXPECT_NE(cache.FindAny(capped, 0, 4).values, nullptr);
}
} // namespace
