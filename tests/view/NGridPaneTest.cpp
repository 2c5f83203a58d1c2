/*
 * Checks how a grid of cells works out its columns and rows, how it pages, wraps, moves, scrolls
 * and selects cells, and which of this it puts off until the idle pass. GridScene builds a pane, a
 * parent and the grid for a test, and AddCells fills the grid with lettered cells, so that Order
 * can give a whole arrangement as a string such as "BCDAE". Posted work stays pending until
 * RunDelayedCallbacks or DeliverPending runs it, so several tests look at the state both before
 * and after that call.
 */
#include "view/NGridPane.h"

#include "GridFakes.h"
#include "ui/DelayedCallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// A pane of 640 x 480 holding a parent view of parentSize at (0, 0), which holds the grid.
struct GridScene
{
    // The parent covers parentSize exactly: corners are inclusive, so 400 x 300 becomes
    // (0,0)-(399,299). The grid gets the same size, and the cell rectangles expected in the tests
    // follow from it.
    explicit GridScene(const QPoint& parentSize = QPoint(400, 300))
    {
        RunDelayedCallbacks(); // nothing left over from other tests
        pane = std::make_unique<TestPane>();
        parent = std::make_unique<NamedView>("parent", log);
        parent->AttachTo(*pane, QRect(0, 0, parentSize.x - 1, parentSize.y - 1));
        grid = new CountingGrid(nullptr);
        grid->SetParent(parent.get());
        grid->SetSize(parentSize);
    }
    GridScene(const GridScene&) = delete;
    GridScene& operator=(const GridScene&) = delete;
    // The body frees the three before the members go, so log and peers still exist while the views
    // are destroyed. Resetting the parent first would leave the grid with a deleted parent.
    ~GridScene()
    {
        delete grid;
        parent.reset();
        pane.reset();
    }

    /// Cells named A, B, C ... with keys 0, 1, 2 ...
    void AddCells(int count)
    {
        // Each call starts again at A and key 0, so a second call would repeat letters and keys.
        // While the cells stay in the order added, a cell's key equals its index.
        for (int i = 0; i < count; ++i)
            grid->AddCell(new NamedCell(std::string(1, char('A' + i)), i));
    }

    Log log;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
    std::unique_ptr<NamedView> parent;
    CountingGrid* grid = nullptr; // deleted before the parent: the parent does not own it
};

struct AutoGridCase
{
    const char* name;
    // Size of both the parent and the grid, in pixels.
    QPoint gridSize;
    int cells;
    // Zero leaves the number to the grid; the same holds for rows.
    int columns; // as given to SetGridSize
    int rows;
    // Columns in x, rows in y.
    QPoint expected;
};

class NGridPaneAutoGrid : public ::testing::TestWithParam<AutoGridCase>
{
};

TEST_P(NGridPaneAutoGrid, FollowsTheNonEmptyCellsAndTheSize)
{
    const AutoGridCase& c = GetParam();
    GridScene scene(c.gridSize);
    scene.AddCells(c.cells);
    scene.grid->SetGridSize(c.columns, c.rows);
    EXPECT_EQ(QPoint(scene.grid->GetColumns(), scene.grid->GetRows()), c.expected);
    // The requested size is kept apart from the computed one: ThreeFixedColumns ends with 3
    // columns and 4 rows, yet GetGridSize still returns 3, 0.
    EXPECT_EQ(scene.grid->GetGridSize(),
              QPoint(c.columns > 0 ? c.columns : 0, c.rows > 0 ? c.rows : 0));
}

// With one direction fixed, the other is rounded up to hold the cells: 10 cells in 3 columns need
// 4 rows, in 2 rows 5 columns. With both automatic the pixels matter too: 10 cells get 12 places
// in 400 x 300 but only 4 in 10 x 10. An empty grid has one column and no row. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, NGridPaneAutoGrid,
    ::testing::Values(AutoGridCase{"TenCellsBothAutomatic", {400, 300}, 10, 0, 0, {4, 3}},
                      AutoGridCase{"TwoCellsBothAutomatic", {400, 300}, 2, 0, 0, {2, 1}},
                      AutoGridCase{"TenCellsInTenPixels", {10, 10}, 10, 0, 0, {2, 2}},
                      AutoGridCase{"ThreeFixedColumns", {400, 300}, 10, 3, 0, {3, 4}},
                      AutoGridCase{"TwoFixedRows", {400, 300}, 10, 0, 2, {5, 2}},
                      AutoGridCase{"NoCells", {400, 300}, 0, 0, 0, {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NGridPane, EmptyCellsDoNotCountForTheAutomaticGrid)
{
    GridScene scene;
    scene.AddCells(5);
    for (int i = 0; i < 3; ++i)
        static_cast<NamedCell*>(scene.grid->GetCell(i))->empty = true;
    // Called after the flags are set, so the grid is computed from what is empty now: 5 cells less
    // 3 leave 2, which gives the same 2 x 1 as TwoCellsBothAutomatic.
    scene.grid->SetGridSize(0, 0);
    EXPECT_EQ(QPoint(scene.grid->GetColumns(), scene.grid->GetRows()), QPoint(2, 1));
}

TEST(NGridPane, ManyAddedCellsCostOneLayoutAtTheNextIdlePass)
{
    GridScene scene;
    scene.grid->SetGridSize(0, 0);
    // SetGridSize may have laid out already; only what the added cells cause is to be counted.
    scene.grid->layouts = 0;
    scene.AddCells(20);
    EXPECT_EQ(scene.grid->layouts, 0);
    EXPECT_TRUE(scene.grid->IsRelayoutPosted(false));
    RunDelayedCallbacks();
    EXPECT_EQ(scene.grid->layouts, 1);
    EXPECT_EQ(QPoint(scene.grid->GetColumns(), scene.grid->GetRows()), QPoint(5, 4));
    // 5 columns and 4 rows in 400 x 300 make cells of 80 x 75. Cell 19 is in column 4 and row 3,
    // so it starts at 320, 225.
    EXPECT_EQ(scene.grid->GetCell(19)->GetRect(), QRect(320, 225, 399, 299));
}

TEST(NGridPane, SecondPageShowsTheRestAndPaintsTheBackgroundWhereNoCellIs)
{
    GridScene scene(QPoint(200, 200));
    scene.pane->SetBackgroundColor(QColor{10, 20, 30, 0});
    scene.AddCells(7);
    scene.grid->SetGridSize(2, 2);
    // 7 cells at 4 a page: the second page begins with cell 4 and holds 3.
    EXPECT_EQ(scene.grid->GetPageCount(), 2);
    EXPECT_TRUE(scene.grid->GoToPage(1));
    EXPECT_EQ(scene.grid->GetFirstShown(), 4);
    NDynamicArray<NGridCell*> shown;
    scene.grid->GetShownCells(shown);
    ASSERT_EQ(shown.GetCount(), 3);
    // Cell 6 takes the third place, column 0 of row 1, which leaves the place at (100,100) to the
    // background.
    EXPECT_EQ(shown[2]->GetRect(), QRect(0, 100, 99, 199));
    EXPECT_TRUE(shown[0]->IsVisible());
    EXPECT_FALSE(scene.grid->GetCell(0)->IsVisible());

    Log drawn;
    RecordingDrawContext context(*scene.grid, drawn);
    // Drops what creating the context may have logged, so that only Draw is compared.
    drawn.clear();
    scene.grid->Draw(context, QRect(0, 0, 199, 199));
    EXPECT_EQ(drawn, Log{"fill (100,100,199,199) 10,20,30"});

    // Four cells fill the first page, so the grid itself has nothing to paint.
    EXPECT_TRUE(scene.grid->GoToPage(0));
    drawn.clear();
    scene.grid->Draw(context, QRect(0, 0, 199, 199));
    EXPECT_TRUE(drawn.empty());
}

TEST(NGridPane, WrapCompletesThePageFromTheFirstCells)
{
    GridScene scene(QPoint(200, 200));
    scene.AddCells(5);
    scene.grid->SetWrap(true);
    scene.grid->SetGridSize(2, 2);
    // Shows cells 3, 4, 0 and 1, so cell 1 lands in the fourth place at the bottom right.
    scene.grid->SetFirstShown(3, true);
    ASSERT_EQ(scene.grid->GetShownList().GetCount(), 4);
    EXPECT_EQ(scene.grid->GetCell(1)->GetRect(), QRect(100, 100, 199, 199));
    // Shown: D E A B; C lies one before the shown range, A inside it.
    EXPECT_EQ(scene.grid->GetDistanceToShown(0), 0);
    // With 5 cells and 4 shown, C is one step away on either side; the tie is given as +1, the
    // side before the range.
    EXPECT_EQ(scene.grid->GetDistanceToShown(2), 1);
    // An index without a cell gets the special value instead of a distance.
    EXPECT_EQ(scene.grid->GetDistanceToShown(-1), NGridPane::kFarAway);
}

TEST(NGridPane, DistanceToShownWithoutWrap)
{
    GridScene scene(QPoint(200, 200));
    scene.AddCells(9);
    scene.grid->SetGridSize(2, 1);
    scene.grid->SetFirstShown(4, true); // shows 4 and 5
    // Positive counts back from the first shown cell, 4 - 1 = 3; negative counts on from the last
    // one, 5 - 8 = -3.
    EXPECT_EQ(scene.grid->GetDistanceToShown(1), 3);
    EXPECT_EQ(scene.grid->GetDistanceToShown(5), 0);
    EXPECT_EQ(scene.grid->GetDistanceToShown(8), -3);
    scene.grid->SetFirstShown(0, true);
    // Cells 0 and 1 are shown now: 1 - 8 = -7.
    EXPECT_EQ(scene.grid->GetDistanceToShown(8), -7);
    scene.grid->SetWrap(true);
    EXPECT_EQ(scene.grid->GetDistanceToShown(8), 1); // forward past the end is shorter
}

struct FitCase
{
    const char* name;
    int scrollMode;
    QPoint expectedGrid; // columns, rows
    QPoint expectedSize;
};

class NGridPaneFitToCells : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(NGridPaneFitToCells, GrowsBeyondTheParentInItsScrollDirection)
{
    GridScene scene(QPoint(350, 250));
    scene.AddCells(12);
    scene.grid->SetCellSize(QPoint(100, 100), GetParam().scrollMode);
    EXPECT_EQ(QPoint(scene.grid->GetColumns(), scene.grid->GetRows()), GetParam().expectedGrid);
    EXPECT_EQ(scene.grid->GetSize(), GetParam().expectedSize);
}

// Whole cells of 100 x 100 fit 3 x 2 times into 350 x 250. Paging stays at that, and 6 of the 12
// cells are left for another page. Mode 1 keeps the 2 rows and grows to 12 / 2 = 6 columns; mode 2
// keeps the 3 columns and grows to 12 / 3 = 4 rows. The grid takes the size of its cells, not that
// of the parent.
INSTANTIATE_TEST_SUITE_P(
    Modes, NGridPaneFitToCells,
    ::testing::Values(FitCase{"Paging", 0, {3, 2}, {300, 200}},
                      FitCase{"AddColumns", 1, {6, 2}, {600, 200}},
                      FitCase{"AddRows", 2, {3, 4}, {300, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NGridPane, MoveCellAndSwitchLastMoveBackAndForth)
{
    for (const bool rotate : {false, true})
    {
        SCOPED_TRACE(rotate ? "rotate" : "insert");
        GridScene scene;
        scene.AddCells(5);
        scene.grid->SetGridSize(5, 1);
        EXPECT_EQ(scene.grid->MoveCell(0, 3, rotate), 3);
        // Inserting takes A out and puts it back at index 3, so only B, C and D step forward.
        // Rotating turns the whole list by 3 places: B goes to index 4, and C, D and E wrap round
        // to the front.
        const std::string moved = rotate ? "CDEAB" : "BCDAE";
        EXPECT_EQ(Order(*scene.grid), moved);
        NGridPane::SwitchLastMove();
        EXPECT_EQ(Order(*scene.grid), "ABCDE");
        // An undone move is kept, so the second switch does it again.
        NGridPane::SwitchLastMove();
        EXPECT_EQ(Order(*scene.grid), moved);
        // The cells are laid out anew as well: whichever is first now stands at the left edge.
        EXPECT_EQ(scene.grid->GetCell(0)->GetRect().left, 0);
    }
    // The last move is held for the class, not for one grid, so a destroyed grid has to be dropped
    // from it; otherwise the next switch would reach a deleted grid.
    EXPECT_EQ(NGridPane::GetLastMoveGrid(), nullptr); // the grid went
}

TEST(NGridPane, SwitchLastMoveAsksTheApplicationAndIgnoresInvalidMoves)
{
    // Made before the scene and so destroyed after it, which keeps it available for the grid's
    // whole life.
    FakeViewServices services;
    GridScene scene;
    scene.AddCells(3);
    scene.grid->SetGridSize(3, 1);
    // There is no index 5 among 3 cells: the index passed in comes back and nothing moves.
    EXPECT_EQ(scene.grid->MoveCell(0, 5, false), 0);
    EXPECT_EQ(Order(*scene.grid), "ABC");
    (void)scene.grid->MoveCell(0, 2, false);
    services.maySwitch = false;
    NGridPane::SwitchLastMove();
    EXPECT_EQ(Order(*scene.grid), "BCA");
    services.maySwitch = true;
    (void)scene.grid->DeleteCell(0);
    // The move from 0 to 2 no longer fits the two cells that are left.
    NGridPane::SwitchLastMove(); // deleting forgot the move
    EXPECT_EQ(Order(*scene.grid), "CA");
}

TEST(NGridPane, BringLastIntoPageMovesTheNewCellOntoTheShownPage)
{
    GridScene scene(QPoint(200, 200));
    scene.AddCells(6);
    scene.grid->SetGridSize(2, 2);
    scene.grid->BringLastIntoPage();
    // F takes the last of the four places on the page, index 3, and pushes D and E onto the next
    // page.
    EXPECT_EQ(Order(*scene.grid), "ABCFDE");
}

TEST(NGridPane, AnEmptiedInnerGridDropsItsCellFromTheOuterGridAtIdle)
{
    FakeViewServices services;
    GridScene scene;
    scene.AddCells(1);
    auto* outerCell = new NamedCell("X");
    auto* inner = new NGridPane(nullptr, nullptr);
    outerCell->SetContent(inner);
    outerCell->innerGrid = inner;
    scene.grid->AddCell(outerCell);
    scene.grid->SetGridSize(0, 0);
    // Filled before the first idle pass, so that the pass finds no empty inner grid and X stays.
    inner->AddCell(new NamedCell("i"));
    RunDelayedCallbacks();
    ASSERT_EQ(scene.grid->GetCount(), 2);

    (void)inner->DeleteCell(0);
    EXPECT_TRUE(scene.grid->IsRelayoutPosted(true));
    // The drop is only posted so far; X stays in the list until the callbacks run.
    EXPECT_EQ(scene.grid->GetCount(), 2);
    RunDelayedCallbacks();
    EXPECT_EQ(Order(*scene.grid), "A");
    EXPECT_GE(services.relayouts, 1);
}

TEST(NGridPane, ScrollCellIntoViewScrollsTheParent)
{
    GridScene scene(QPoint(350, 250));
    scene.AddCells(12);
    scene.grid->SetCellSize(QPoint(100, 100), 2);
    scene.grid->ScrollCellIntoView(11); // row 3: y 300..399, the pane shows 0..233
    // The grid moves up only as far as needed: row 3 ends at 399 and has to end at 233, so the top
    // becomes 233 - 399 = -166.
    EXPECT_EQ(scene.grid->GetRect().top, 234 - 400);
    scene.grid->ScrollCellIntoView(0);
    EXPECT_EQ(scene.grid->GetRect().top, 0);
}

TEST(NGridPane, PageChangesReachTheListenersAtIdle)
{
    GridScene scene(QPoint(200, 200));
    scene.AddCells(3);
    scene.grid->SetGridSize(1, 1);
    // The listener is declared after the scene, so it is gone before the notifier it listens to.
    struct Counter : NModificationNotifier::Listener
    {
        using Listener::Listener;
        void OnNotify() override { ++calls; }
        int calls = 0;
    } listener(&scene.grid->GetNotifier());
    (void)scene.grid->GoToPage(1);
    (void)scene.grid->GoToPage(2);
    EXPECT_EQ(listener.calls, 0);
    NModificationNotifier::DeliverPending();
    // Both page changes were merged into one call.
    EXPECT_EQ(listener.calls, 1);
}

TEST(NGridPane, FindIndicesForKeysAndSelectIndices)
{
    GridScene scene;
    scene.AddCells(5);
    scene.grid->SetGridSize(0, 0);
    NDynamicArray<int> keys;
    for (int key : {4, 1, 9})
        (void)keys.Add(key);
    NDynamicArray<int> indices;
    scene.grid->FindIndicesForKeys(keys, indices);
    ASSERT_EQ(indices.GetCount(), 2);
    // Key 9 has no cell and is dropped. The result follows the order of the cells, not that of the
    // keys asked for.
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 4);
    scene.grid->SelectIndices(indices);
    EXPECT_EQ(scene.grid->GetSelectedCount(), 2);
    NDynamicArray<int> selected;
    scene.grid->GetSelectedIndices(selected);
    ASSERT_EQ(selected.GetCount(), 2);
    EXPECT_EQ(selected[1], 4);
    NDynamicArray<NGridCell*> cells;
    scene.grid->GetSelectedCells(cells);
    // The cells are expected with cell 4 in front, while the indices above end with it.
    EXPECT_EQ(cells[0], scene.grid->GetCell(4));
}
} // namespace
