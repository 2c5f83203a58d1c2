/*
 * Fixes the rules of NDynamicArray for growth, removal, duplicates and failure, then its use as a
 * bit set and the resizing of NArray. Capacity is checked as closely as contents: emptying an
 * array with SetCount(0) or DeleteAll keeps its storage, while SetCapacity(0) gives it up.
 * Requests that cannot be met return false and leave the elements as they were.
 */
#include "base/NDynamicArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<int> Items(const NDynamicArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

NDynamicArray<int> Filled(std::initializer_list<int> values)
{
    NDynamicArray<int> a;
    for (int v : values)
        a.Add(v);
    return a;
}
} // namespace

TEST(NDynamicArray, AddGrowsToTwiceCountPlusOne)
{
    NDynamicArray<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(a.Add(i));
        capacities.push_back(a.GetCapacity());
    }
    // A full array grows to 2 * count + 1: from 0 to 1, from 1 to 3, from 3 to 7 and from 7 to 15.
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 3, 7, 7, 7, 7, 15}));

    NDynamicArray<int> given(4);
    for (int i = 0; i < 5; ++i)
        given.Add(i);
    EXPECT_EQ(given.GetCapacity(), 9);
}

TEST(NDynamicArray, ReserveAtLeastDoubles)
{
    NDynamicArray<int> a(4);
    ASSERT_TRUE(a.Reserve(5));
    // Reserve takes the larger of the request and twice the capacity: 8 wins over 5 here, and
    // below 20 wins over 16.
    EXPECT_EQ(a.GetCapacity(), 8);
    ASSERT_TRUE(a.Reserve(20));
    EXPECT_EQ(a.GetCapacity(), 20);
}

TEST(NDynamicArray, SetCountAndCapacity)
{
    NDynamicArray<int> a = Filled({1, 2, 3, 4, 5});
    const int capacity = a.GetCapacity();
    EXPECT_FALSE(a.SetCount(-1));
    EXPECT_EQ(a.GetCount(), 5);
    ASSERT_TRUE(a.SetCount(0));
    EXPECT_EQ(a.GetCapacity(), capacity);

    a = Filled({1, 2, 3, 4, 5});
    // A capacity below the count cuts off the elements at the end, so the count drops to 2 with
    // it.
    ASSERT_TRUE(a.SetCapacity(2, true));
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
    ASSERT_TRUE(a.SetCapacity(0, true));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetItems(), nullptr);
}

TEST(NDynamicArray, RemovalKeepsOrder)
{
    struct Case
    {
        const char* name;
        int index;
        int n;
        bool result;
        std::vector<int> expected;
    };
    // The number to remove is limited to what follows the index, so 10 from index 4 removes one
    // element. An index outside 0 to count - 1 removes nothing.
    const Case cases[] = {
        {"Middle", 1, 2, true, {1, 4, 5}},
        {"LastCutToOne", 4, 10, true, {1, 2, 3, 4}},
        {"AtCount", 5, 1, false, {1, 2, 3, 4, 5}},
        {"Negative", -1, 1, false, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NDynamicArray<int> a = Filled({1, 2, 3, 4, 5});
        EXPECT_EQ(a.RemoveAt(c.index, c.n), c.result);
        EXPECT_EQ(Items(a), c.expected);
    }
}

TEST(NDynamicArray, IndexOfAndRemoveTakeTheLastDuplicate)
{
    int x = 0;
    int y = 0;
    NDynamicArray<int*> a;
    a.Add(&x);
    a.Add(&y);
    a.Add(&x);
    // The search runs from the end, so Remove takes index 2 and the equal pointer at index 0
    // stays.
    EXPECT_EQ(a.IndexOf(&x), 2);
    ASSERT_TRUE(a.Remove(&x));
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a[0], &x);
    EXPECT_EQ(a.IndexOf(nullptr), -1);
}

TEST(NDynamicArray, InsertAppendAndAddUnique)
{
    NDynamicArray<int> a = Filled({1, 3});
    ASSERT_TRUE(a.InsertAt(1, 2));
    ASSERT_TRUE(a.InsertAt(99, 4)); // clamped to the end
    ASSERT_TRUE(a.InsertAt(-5, 0));
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(a.AddUnique(3));
    EXPECT_TRUE(a.AddUnique(5));
    // The source is the array itself, so only the six elements present at the start may be
    // appended, even though the count and the storage change meanwhile.
    ASSERT_TRUE(a.Append(a));
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
}

TEST(NDynamicArray, AddOfOwnElementSurvivesGrowth)
{
    NDynamicArray<int> a = Filled({7, 8, 9});
    // The argument may refer into the block that growth replaces, so its value has to be taken
    // before that block is released.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(a.Add(a[0]));
    EXPECT_EQ(a.GetLast(), 7);
}

TEST(NDynamicArray, FailedGrowthStoresNothing)
{
    // An element count whose byte size exceeds 32 bits cannot be had.
    NDynamicArray<double> a;
    a.Add(1.5);
    EXPECT_FALSE(a.Reserve(1 << 30));
    EXPECT_FALSE(a.SetCount(1 << 30));
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0], 1.5);
    NDynamicArray<double> b;
    // 2^29 doubles of 8 bytes make 2^32 bytes, one more than 32 bits can express.
    EXPECT_FALSE(b.SetCapacity(1 << 29, false));
    EXPECT_EQ(b.GetCapacity(), 0);
}

TEST(NDynamicArray, ClassElementsMoveByAssignment)
{
    // std::string is not trivially copyable: growth must copy, not move raw bytes.
    NDynamicArray<std::string> a;
    // Forty characters exceed the in-place buffer of the common std::string implementations, so
    // each element owns heap memory.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(a.Add(std::string(40, char('a' + i % 26))));
    ASSERT_TRUE(a.SetCapacity(50, true));
    EXPECT_EQ(a.GetCount(), 50);
    EXPECT_EQ(a[25], std::string(40, 'z'));
    NDynamicArray<std::string> copy(a);
    EXPECT_EQ(copy.GetCapacity(), 50);
    EXPECT_EQ(copy[49], a[49]);
}

TEST(NDynamicArray, DeleteAllSkipsNullsAndSeesEmptyArray)
{
    struct Probe
    {
        NDynamicArray<Probe*>* owner;
        int* seenCount;
        // Reading the owner's count here shows the order inside DeleteAll: seen is 0 only if the
        // array was emptied before its elements were deleted.
        ~Probe() { *seenCount = owner->GetCount(); }
    };
    NDynamicArray<Probe*> a;
    int seen = -1;
    a.Add(new Probe{&a, &seen});
    a.Add(nullptr);
    a.Add(new Probe{&a, &seen});
    const int capacity = a.GetCapacity();
    a.DeleteAll();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), capacity);
    // The storage is kept, so this slot beyond the count can still be read; it must not hold the
    // deleted pointer.
    EXPECT_EQ(a.GetItems()[0], nullptr);
}

TEST(NDynamicArray, BitSets)
{
    NDynamicArray<std::uint32_t> bits;
    // 33 bits need two 32-bit words, and bit 32 is the lowest bit of the second, which is why
    // bits[1] becomes 1.
    ASSERT_TRUE(bits.ResetBits(33));
    EXPECT_EQ(bits.GetCount(), 2);
    EXPECT_EQ(bits[0] | bits[1], 0u);
    bits.SetBit(32);
    EXPECT_EQ(bits[1], 1u);
    EXPECT_TRUE(bits.GetBit(32));
    EXPECT_FALSE(bits.GetBit(31));
    ASSERT_TRUE(bits.ResetBits(0));
    EXPECT_EQ(bits.GetCount(), 0);
}

TEST(NDynamicArray, ClearAndReserveDropsElements)
{
    NDynamicArray<int> a = Filled({1, 2, 3});
    ASSERT_TRUE(a.ClearAndReserve(10));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 10);
}

TEST(NArray, ResizeKeepsPrefix)
{
    NArray<int> a(3);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    ASSERT_TRUE(a.Resize(5, true));
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a[2], 3);
    // Size zero leaves no block at all, so GetItems returns null.
    ASSERT_TRUE(a.Resize(0, true));
    EXPECT_EQ(a.GetItems(), nullptr);
}
