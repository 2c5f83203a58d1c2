#include "match/PairCell.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<int> Entries(const PairCell& cell)
{
    return {cell.begin(), cell.end()};
}
} // namespace

// A cell keeps two entries in place and moves to the heap beyond; copies and moves keep the
// entries whichever way they are held.
TEST(PairCell, KeepsItsEntriesInPlaceOrOnTheHeapThroughCopiesAndMoves)
{
    for (int count : {0, 1, 2, 3, 9})
    {
        PairCell cell;
        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
        {
            cell.push_back(10 * i);
            expected.push_back(10 * i);
        }
        EXPECT_EQ(Entries(cell), expected) << count;
        PairCell copy(cell);
        PairCell assigned{7, 8, 9, 10, 11};
        assigned = cell;
        EXPECT_EQ(Entries(copy), expected) << count;
        EXPECT_EQ(Entries(assigned), expected) << count;
        PairCell moved(std::move(copy));
        EXPECT_EQ(Entries(moved), expected) << count;
        EXPECT_TRUE(copy.empty());
        PairCell target{1};
        target = std::move(moved);
        EXPECT_EQ(Entries(target), expected) << count;
        target.push_back(-1);
        expected.push_back(-1);
        EXPECT_EQ(Entries(target), expected) << count;
        EXPECT_EQ(Entries(cell).size(), std::size_t(count)) << "the source is left alone";
    }
}

TEST(PairCell, ErasesEntriesAndResizes)
{
    PairCell cell{4, 1, 4, 2, 4};
    EXPECT_EQ(cell.Erase(4), 3u);
    EXPECT_EQ(Entries(cell), (std::vector<int>{1, 2}));
    EXPECT_EQ(cell.EraseIf([](std::int32_t v) { return v > 1; }), 1u);
    EXPECT_EQ(Entries(cell), std::vector<int>{1});
    cell.resize(4);
    EXPECT_EQ(Entries(cell), (std::vector<int>{1, 0, 0, 0}));
    cell.resize(1);
    EXPECT_EQ(Entries(cell), std::vector<int>{1});
    cell.clear();
    EXPECT_TRUE(cell.empty());
}
