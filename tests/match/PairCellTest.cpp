/*
 * Checks a small list of ints and the sparse row built from such lists. The cell is tested at
 * sizes around the point where it moves to the heap. The row is driven side by side with a plain
 * vector of cells: every change is made to both, and ExpectSame then reads the two through
 * iteration, indexing and lookup and demands the same result.
 */
#include "match/PairCell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
    // Covers empty, below and at the two entries held in place, the first size beyond them, and
    // one well past it.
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
        // Starts with five entries, already on the heap, so the assignment also has to replace a
        // longer list with a shorter or empty one.
        PairCell assigned{7, 8, 9, 10, 11};
        assigned = cell;
        EXPECT_EQ(Entries(copy), expected) << count;
        EXPECT_EQ(Entries(assigned), expected) << count;
        PairCell moved(std::move(copy));
        EXPECT_EQ(Entries(moved), expected) << count;
        // A moved-from cell has to read as empty, not merely be fit for destruction.
        EXPECT_TRUE(copy.empty());
        PairCell target{1};
        target = std::move(moved);
        EXPECT_EQ(Entries(target), expected) << count;
        // The moved-to cell must still be able to grow. With a count of 2 this is the push that
        // takes it from its place in the cell to the heap.
        target.push_back(-1);
        expected.push_back(-1);
        EXPECT_EQ(Entries(target), expected) << count;
        EXPECT_EQ(Entries(cell).size(), std::size_t(count)) << "the source is left alone";
    }
}

TEST(PairCell, ErasesEntriesAndResizes)
{
    PairCell cell{4, 1, 4, 2, 4};
    // Removes every entry equal to 4, not just the first, and returns how many went: 3 of the 5.
    // The others keep their order.
    EXPECT_EQ(cell.Erase(4), 3u);
    EXPECT_EQ(Entries(cell), (std::vector<int>{1, 2}));
    EXPECT_EQ(cell.EraseIf([](std::int32_t v) { return v > 1; }), 1u);
    EXPECT_EQ(Entries(cell), std::vector<int>{1});
    cell.resize(4);
    // Growing fills up with zeros; shrinking afterwards keeps the front.
    EXPECT_EQ(Entries(cell), (std::vector<int>{1, 0, 0, 0}));
    cell.resize(1);
    EXPECT_EQ(Entries(cell), std::vector<int>{1});
    cell.clear();
    EXPECT_TRUE(cell.empty());
}

namespace
{
/// The row as a plain vector of cells, read through the dense view.
std::vector<std::vector<int>> Dense(const PairCells& cells)
{
    std::vector<std::vector<int>> out;
    for (const PairCell& cell : cells)
        out.push_back(Entries(cell));
    return out;
}

std::vector<std::vector<int>> Dense(const std::vector<PairCell>& cells)
{
    std::vector<std::vector<int>> out;
    for (const PairCell& cell : cells)
        out.push_back(Entries(cell));
    return out;
}

/// Every way of reading the row gives what the vector of cells gives.
void ExpectSame(const PairCells& cells, const std::vector<PairCell>& model, const std::string& step)
{
    // Stops here on a mismatch, as the loop below indexes both rows by the model's size.
    ASSERT_EQ(cells.size(), model.size()) << step;
    EXPECT_EQ(cells.empty(), model.empty()) << step;
    EXPECT_EQ(Dense(cells), Dense(model)) << step;
    for (std::size_t c = 0; c < model.size(); ++c)
    {
        EXPECT_EQ(Entries(cells[c]), Entries(model[c])) << step << " column " << c;
        // For an empty cell Find may return null or a kept cell without entries; both count as the
        // same.
        const PairCell* kept = cells.Find(c);
        if (!model[c].empty())
            EXPECT_TRUE(kept != nullptr && *kept == model[c]) << step << " column " << c;
        else
            EXPECT_TRUE(kept == nullptr || kept->empty()) << step << " column " << c;
    }
    // One below the first column, so an entry at column 0 passes. The strict comparison also rules
    // out two entries for one column.
    int previous = -1;
    for (const PairCells::Entry& entry : cells.Entries())
    {
        EXPECT_GT(entry.column, previous) << step << ": kept by rising column";
        EXPECT_LT(std::size_t(entry.column), model.size()) << step;
        previous = entry.column;
    }
}
} // namespace

// The row keeps only the cells written to, yet reads, writes, drops and resizes its columns as a
// vector of cells does: scripted steps, then a long seeded run of random ones.
TEST(PairCells, BehaveAsAVectorOfCells)
{
    PairCells cells(6);
    std::vector<PairCell> model(6);
    ExpectSame(cells, model, "new");
    // Written out of column order, a cell past the last kept one, one before the first.
    const auto write = [&](std::size_t c, int v)
    {
        cells[c].push_back(v);
        model[c].push_back(v);
    };
    write(3, 30);
    write(1, 10);
    write(5, 50);
    write(3, 31);
    write(0, 0);
    write(3, 32); // to the heap
    ExpectSame(cells, model, "written");
    // Later columns move down by one: the cell of column 3 is now read at column 2 and that of 5
    // at 4. The next drop hits the former column 2, which was never written, and still has to
    // shift the rest.
    cells.EraseColumn(1);
    model.erase(model.begin() + 1);
    ExpectSame(cells, model, "column 1 dropped");
    cells.EraseColumn(1); // an empty one
    model.erase(model.begin() + 1);
    ExpectSame(cells, model, "empty column dropped");
    // The cell {50} has reached column 3 by now and is cut off. Growing again below must bring
    // back empty columns, not the old cell.
    cells.resize(3);
    model.resize(3);
    ExpectSame(cells, model, "shrunk");
    cells.resize(7);
    model.resize(7);
    ExpectSame(cells, model, "grown");
    cells[6].clear(); // kept, empty
    EXPECT_EQ(cells, PairCells(cells)) << "a copy";
    PairCells same(7);
    same[0].push_back(0);
    same[1].push_back(30);
    same[1].push_back(31);
    same[1].push_back(32);
    EXPECT_EQ(cells, same) << "a kept empty cell equals one never written";
    same[4].push_back(1);
    EXPECT_FALSE(cells == same);
    EXPECT_FALSE(cells == PairCells(6));
    cells.ClearCells();
    for (PairCell& cell : model)
        cell.clear();
    ExpectSame(cells, model, "cleared");
    cells.assign({{12, 7}, {}, {5}});
    model = {{12, 7}, {}, {5}};
    ExpectSame(cells, model, "assigned");

    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n)
    {
        // Unsigned arithmetic wraps by definition, and the fixed seed makes the sequence
        // repeatable. The low bits of such a generator repeat quickly, so the shift drops them. n
        // must not be 0, hence the checks for an empty row below.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step)
    {
        // Out of 20 values, 12 write, 2 erase a value, 2 drop a column, 3 resize and 1 copies. On
        // an empty row the first 16 fall through to the resize, which lets it grow again.
        const std::uint32_t op = next(20);
        const std::string name = "step " + std::to_string(step) + " op " + std::to_string(op);
        if (op < 12 && !model.empty())
            write(next(std::uint32_t(model.size())), int(next(100)));
        else if (op < 14 && !model.empty())
        {
            const std::size_t c = next(std::uint32_t(model.size()));
            const int v = int(next(100));
            EXPECT_EQ(cells[c].Erase(v), model[c].Erase(v)) << name;
        }
        else if (op < 16 && !model.empty())
        {
            const std::size_t c = next(std::uint32_t(model.size()));
            cells.EraseColumn(c);
            model.erase(model.begin() + std::ptrdiff_t(c));
        }
        else if (op < 19)
        {
            const std::size_t count = next(40);
            cells.resize(count);
            model.resize(count);
        }
        else
        {
            // Sends the row through copy construction and copy assignment; the model is left
            // alone, as nothing may change.
            const PairCells copy(cells);
            cells = copy;
        }
        ExpectSame(cells, model, name);
        // A failed ASSERT leaves only ExpectSame, so the loop has to stop by itself, or one fault
        // would be reported again at each later step.
        if (::testing::Test::HasFailure())
            return;
    }
}
