/*
 * Checks that a binary-heap style queue gives back entries by ascending key, through mixed pushes
 * and pops and through reuse after Init.
 */
#include "numeric/MinPriorityHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct Entry
{
    double key = 0.0;
    int id = 0;
};
} // namespace

// Keys come out in order however the heap grew; Init empties it for reuse.
TEST(MinPriorityHeap, PopsInKeyOrder)
{
    std::mt19937 random(5);
    MinPriorityHeap<Entry> heap;
    // 0 and 1 are far below the 1000 pushes, so the heap must grow; 4096 is above them.
    for (const int start : {0, 1, 4096, 3})
    {
        SCOPED_TRACE(start);
        heap.Init(start);
        // Mirrors the keys in the heap. Keys repeat often, so ids are not compared: ties may come
        // out in any order.
        std::vector<double> keys;
        for (int i = 0; i < 1000; ++i)
        {
            const double key = double(random() % 100);
            keys.push_back(key);
            ASSERT_NE(heap.Push(Entry{key, i}), nullptr);
            if (i % 3 == 0)
            {
                // Interleaved pops take the smallest so far.
                Entry out;
                ASSERT_TRUE(heap.PopMin(out));
                const auto smallest = std::min_element(keys.begin(), keys.end());
                EXPECT_EQ(out.key, *smallest);
                keys.erase(smallest);
            }
        }
        std::sort(keys.begin(), keys.end());
        std::vector<double> popped;
        Entry out;
        while (heap.PopMin(out))
            popped.push_back(out.key);
        EXPECT_EQ(popped, keys);
        EXPECT_EQ(heap.GetSize(), 0);
    }
}
