/*
 * Exercises a pool of fixed-size memory blocks: block layout, reuse and release of chunks, use
 * from several threads, and classes that take their storage from it. TakeFilled writes each
 * block's index into all its bytes and HoldsItsNumber reads them back later, so blocks that
 * overlap, or a stray write into a live block, show up as a wrong byte. Each test hands back what
 * it took before its own pool goes out of scope.
 */
#include "annotation/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{
/// Takes count blocks, each filled with its number.
std::vector<void*> TakeFilled(BlockPool& pool, int count)
{
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i)
    {
        void* block = pool.Take();
        // Only the low byte of the index is kept, so block 300 holds 44 and blocks 256 apart look
        // alike. The whole rounded block size is written, not just the size asked for.
        std::memset(block, i & 0xFF, pool.GetBlockSize());
        blocks.push_back(block);
    }
    return blocks;
}

// The index must be the position at which TakeFilled returned the block.
bool HoldsItsNumber(const BlockPool& pool, void* block, int i)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t k = 0; k < pool.GetBlockSize(); ++k)
        if (bytes[k] != (i & 0xFF))
            return false;
    return true;
}

struct Small : BlockPooled<Small>
{
    virtual ~Small() = default;
    std::int64_t value = 1;
};
// Inherits the pooling from Small but is bigger, so its size no longer matches the pool for
// sizeof(Small).
struct Larger : Small
{
    std::int64_t more[9] = {};
};
} // namespace

TEST(BlockPool, BlocksAreDistinctAlignedAndKeepTheirContents)
{
    // 8 and 56 are not multiples of 16 and must be rounded up; 208 is 13 times 16 already.
    for (const std::size_t size : {std::size_t(8), std::size_t(56), std::size_t(208)})
    {
        SCOPED_TRACE(size);
        BlockPool pool(size);
        EXPECT_EQ(pool.GetBlockSize() % 16, 0u);
        EXPECT_GE(pool.GetBlockSize(), size);
        // Past several chunks.
        const int count = int((std::size_t(3) << 20) / pool.GetBlockSize());
        // Three MiB in total: blocks of 208 bytes would make 15123 of them.
        const std::vector<void*> blocks = TakeFilled(pool, count);
        const std::set<void*> distinct(blocks.begin(), blocks.end());
        EXPECT_EQ(distinct.size(), blocks.size());
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[std::size_t(i)]) % 16, 0u);
            // Checked only once all blocks are filled, so a later fill that spills into an earlier
            // block is caught.
            ASSERT_TRUE(HoldsItsNumber(pool, blocks[std::size_t(i)], i)) << i;
        }
        EXPECT_GT(pool.GetChunkCount(), 1u);
        for (void* block : blocks)
            pool.Give(block);
    }
}

TEST(BlockPool, GivenBlocksServeAgainAndFewEmptyChunksStay)
{
    BlockPool pool(64);
    const std::vector<void*> blocks = TakeFilled(pool, 200000); // about 50 chunks
    const std::size_t chunks = pool.GetChunkCount();
    EXPECT_GT(chunks, 40u);
    // Every other block back: none of the chunks empties, and the next takes reuse them.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        pool.Give(blocks[i]);
    EXPECT_EQ(pool.GetChunkCount(), chunks);
    // Asks for exactly the 100000 blocks just given back. This overwrites the even-numbered ones,
    // which is why only odd indices are checked below.
    const std::vector<void*> again = TakeFilled(pool, 100000);
    EXPECT_EQ(pool.GetChunkCount(), chunks);
    const std::set<void*> before(blocks.begin(), blocks.end());
    for (void* block : again)
        EXPECT_TRUE(before.contains(block));
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        EXPECT_TRUE(HoldsItsNumber(pool, blocks[i], int(i)));
    // All back: the chunks go but for a few kept for the next blocks.
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        pool.Give(blocks[i]);
    // The even-numbered blocks are now owned through this list; giving them back from the first
    // list as well would return them twice.
    for (void* block : again)
        pool.Give(block);
    EXPECT_GT(pool.GetChunkCount(), 0u);
    EXPECT_LE(pool.GetChunkCount(), 9u);
    const std::vector<void*> after = TakeFilled(pool, 1000);
    EXPECT_LE(pool.GetChunkCount(), 9u);
    for (void* block : after)
        pool.Give(block);
}

TEST(BlockPool, ThreadsTakeAndGiveTogether)
{
    BlockPool pool(48);
    std::vector<std::thread> threads;
    std::vector<bool> intact(4, true);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, &intact, t] {
            for (int round = 0; round < 20; ++round)
            {
                // A block handed to two threads at once would carry the number of whichever filled
                // it last.
                const std::vector<void*> blocks = TakeFilled(pool, 5000 + t);
                for (std::size_t i = 0; i < blocks.size(); ++i)
                    if (!HoldsItsNumber(pool, blocks[i], int(i)))
                        intact[std::size_t(t)] = false;
                for (void* block : blocks)
                    pool.Give(block);
            }
        });
    // The join must come before the flags are read and before the pool is destroyed.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(intact[std::size_t(t)]) << t;
}

TEST(BlockPool, PooledClassesOfTheirOwnSizeUseThePoolOthersTheHeap)
{
    BlockPool& pool = BlockPool::Of<sizeof(Small)>();
    // This pool is not local to the test, so growth is measured against the count found here.
    const std::size_t chunks = pool.GetChunkCount();
    std::vector<Small*> objects;
    for (int i = 0; i < 20000; ++i)
        objects.push_back(i % 2 == 0 ? new Small() : new Larger());
    EXPECT_GT(pool.GetChunkCount(), chunks);
    for (Small* object : objects)
    {
        EXPECT_EQ(object->value, 1);
        delete object; // Larger goes back to the heap through its own size
    }
}
