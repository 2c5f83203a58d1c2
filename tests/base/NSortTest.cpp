/*
 * Covers three ways of ordering data: looking up the positions of values among unsorted keys,
 * sorting raw elements of a given size with a comparison function, and an array that remembers
 * whether it is in order. That array compares on adding and marks itself changed when a smaller
 * key follows a larger one. Sort relies on this mark, so writes that go around Add have to be
 * reported with MarkChanged.
 */
#include "base/NSort.h"

#include "base/NSortedArray.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{
NDynamicArray<int> MakeArray(std::initializer_list<int> items)
{
    NDynamicArray<int> array;
    for (int item : items)
        array.Add(item);
    return array;
}

std::vector<int> ToVector(const NDynamicArray<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

struct FindCase
{
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> values;
    // Indices into keys as they were given, listed by ascending key and not in the order of
    // values.
    std::vector<int> positions;
};

TEST(FindIndicesOfKeys, ListsPositionsInKeyOrder)
{
    // In the first case the keys in order are 10, 20, 30 at positions 1, 2, 0. Of the values, 20
    // gives 2, 30 gives 0 and 40 has no key, so the result is 2, 0. A value given twice is listed
    // twice.
    const FindCase cases[] = {
        {"UnsortedKeys", {30, 10, 20}, {20, 40, 30}, {2, 0}},
        {"ValueTwice", {30, 10, 20}, {10, 30, 10}, {1, 1, 0}},
        {"MissingValueBetween", {10, 20, 30, 40}, {40, 25, 5}, {3}},
        {"ValuesPastTheLastKey", {10, 20}, {50, 60, 20}, {1}},
        {"NoValues", {10, 20}, {}, {}},
        {"NoKeys", {}, {10}, {}},
        {"NegativeKeys", {-5, 7, -100}, {-100, 7}, {2, 1}},
    };
    for (const FindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that the call replaces the old contents, also when nothing is
        // found.
        NDynamicArray<int> out = MakeArray({99, 98});
        FindIndicesOfKeys(MakeArray(c.keys), MakeArray(c.values), out);
        EXPECT_EQ(ToVector(out), c.positions);
    }
}

TEST(FindIndicesOfKeys, FindsOneOfSeveralEqualKeys)
{
    NDynamicArray<int> out;
    FindIndicesOfKeys(MakeArray({7, 3, 7, 7}), MakeArray({7}), out);
    ASSERT_EQ(out.GetCount(), 1);
    // Positions 0, 2 and 3 all hold 7 and any of them will do; position 1 holds the 3.
    EXPECT_NE(out[0], 1);
}

TEST(SortElements, SortsElementsOfTheGivenSize)
{
    struct Pair
    {
        short key;
        // Holds the position before the sort, which shows that whole elements were moved and not
        // just their keys.
        short tag;
    };
    Pair items[] = {{3, 0}, {-1, 1}, {2, 2}, {-7, 3}};
    SortElements(items, 4, sizeof(Pair),
                 [](const void* a, const void* b)
                 { return static_cast<const Pair*>(a)->key - static_cast<const Pair*>(b)->key; });
    EXPECT_EQ(items[0].tag, 3);
    EXPECT_EQ(items[1].tag, 1);
    EXPECT_EQ(items[2].tag, 2);
    EXPECT_EQ(items[3].tag, 0);
}

class NSortedArrayTest : public ::testing::Test
{
protected:
    std::vector<int> Items() const { return std::vector<int>(array.begin(), array.end()); }

    NSortedArray<int> array;
};

TEST_F(NSortedArrayTest, NewArrayCountsAsSorted)
{
    EXPECT_TRUE(array.IsSorted());
}

TEST_F(NSortedArrayTest, AscendingAddsNeedNoSort)
{
    for (int value : {-3, 1, 1, 8})
        array.Add(value);
    EXPECT_TRUE(array.IsSorted());
}

TEST_F(NSortedArrayTest, SmallerKeyMarksChangedUntilSorted)
{
    // The 2 after the 9 sets the mark, and the 9 that follows in order must not clear it.
    for (int value : {5, 9, 2, 9})
        array.Add(value);
    EXPECT_FALSE(array.IsSorted());
    array.Sort();
    EXPECT_TRUE(array.IsSorted());
    EXPECT_EQ(Items(), (std::vector<int>{2, 5, 9, 9}));
    // A change right after a sort is never taken for sorted.
    array.Add(1);
    EXPECT_FALSE(array.IsSorted());
}

TEST_F(NSortedArrayTest, SortTrustsTheMarksAndMarkChangedForcesIt)
{
    array.Add(1);
    array.Add(2);
    array[0] = 7; // changed behind the array's back
    // The adds were in order and the write through the index was not noticed, so this call leaves
    // 7, 2 as it is.
    array.Sort();
    EXPECT_EQ(Items(), (std::vector<int>{7, 2}));
    array.MarkChanged();
    EXPECT_FALSE(array.IsSorted());
    array.Sort();
    EXPECT_EQ(Items(), (std::vector<int>{2, 7}));
}

TEST_F(NSortedArrayTest, CopyKeepsTheState)
{
    array.Add(4);
    array.Add(3);
    // Copies the changed mark with the elements; from then on the two are separate, and sorting
    // the copy leaves the original unsorted.
    NSortedArray<int> copy(array);
    EXPECT_FALSE(copy.IsSorted());
    copy.Sort();
    EXPECT_TRUE(copy.IsSorted());
    EXPECT_FALSE(array.IsSorted());
}
} // namespace
