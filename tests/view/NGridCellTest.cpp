/*
 * Tests grid cells as the place where mouse presses become selection, activation or dragging, and
 * where frames are drawn and copies start. CellScene builds a pane with a grid of four cells and
 * sends presses straight to a cell; the outcome is read from the selected content views, the
 * grid's activations, the order of the cells or the logs of the fakes. Drags follow a script of
 * pointer positions that must be filled in beforehand, since the drag is over when the press or
 * the task's Run returns.
 */
#include "view/NGridCell.h"

#include "GridFakes.h"
#include "ui/DelayedCallback.h"
#include "ui/DragAndDrop.h"
#include "ui/QMessage.h"
#include "view/DragMouseTask.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// A 400 x 300 pane with a 2 x 2 grid of 200 x 150 framed cells A B C D, each holding one
/// selectable view (one more in cell B when told).
struct CellScene
{
    explicit CellScene(int mode = NGridPane::kSelectExtended, int columns = 2, int rows = 2)
    {
        RunDelayedCallbacks();
        peers.mainViewSize = QPoint(400, 300);
        pane = std::make_unique<TestPane>();
        grid = new CountingGrid(nullptr);
        grid->SetParent(pane.get());
        grid->SetSize(QPoint(400, 300));
        // Four cells are made whatever the grid size, so a 1 x 1 or 2 x 1 grid has more cells than
        // one page shows.
        for (int i = 0; i < 4; ++i)
        {
            auto* cell = new NamedCell(std::string(1, char('A' + i)), i);
            views[i] = new SelectableView;
            cell->SetContent(views[i]);
            grid->AddCell(cell);
        }
        grid->SetSelectionMode(mode);
        grid->SetGridSize(columns, rows);
        for (int i = 0; i < 4; ++i)
            views[i]->SetSize(QPoint(100, 100));
    }
    CellScene(const CellScene&) = delete;
    CellScene& operator=(const CellScene&) = delete;
    ~CellScene()
    {
        // The grid goes while the pane it is a child of still exists.
        delete grid;
        pane.reset();
    }

    NamedCell* Cell(int i) const { return static_cast<NamedCell*>(grid->GetCell(i)); }
    /// A press at point of the cell's own coordinates.
    bool Press(int cell, const QPoint& point, int keys, int button = NMouseEvent::kLeft,
               bool doubleClick = false) const
    {
        // The event carries the point in pane coordinates: (10,10) of cell D becomes (210,160).
        NGridCell* c = Cell(cell);
        return c->OnMouseDown(
            NMouseEvent(c->MapPointTo(point, nullptr), keys, c, button, doubleClick));
    }
    /// A plain, Shift or Ctrl click inside the cell, on its content.
    void Click(int cell, int keys = 0) const { (void)Press(cell, QPoint(10, 10), keys); }
    /// "1010": which content views are selected.
    std::string Selected() const
    {
        // Views are listed as they were built, A to D, and not by where their cells now stand in
        // the grid.
        std::string s;
        for (const SelectableView* view : views)
            s += view->IsSelected() ? '1' : '0';
        return s;
    }

    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
    CountingGrid* grid = nullptr;
    SelectableView* views[4] = {};
};

constexpr int kShift = NMouseEvent::kShift;
constexpr int kCtrl = NMouseEvent::kControl;

TEST(NGridCell, PlainClickSelectsTheOneViewInsideAndDeselectsTheOthers)
{
    CellScene scene;
    scene.Click(0);
    scene.Click(2);
    EXPECT_EQ(scene.Selected(), "0010");
    EXPECT_EQ(NGridPane::GetSelectionAnchor(), scene.views[2]);
}

struct CtrlCase
{
    const char* name;
    int mode;
    int columns; // of a one-row grid
    const char* afterCtrlClick; // after a plain click on A and a Ctrl click on A, then on B
};

class NGridCellCtrl : public ::testing::TestWithParam<CtrlCase>
{
};

TEST_P(NGridCellCtrl, TogglesWhereTheModeAllows)
{
    const CtrlCase& c = GetParam();
    CellScene scene(c.mode, c.columns, 1);
    scene.Click(0);
    // In extended mode this takes A out again, and the next click adds B, giving 0100; without the
    // toggle it would be 1100.
    scene.Click(0, kCtrl);
    scene.Click(1, kCtrl);
    EXPECT_EQ(scene.Selected(), c.afterCtrlClick);
}

// With one cell per page, mode none does select A on the plain click, so 0000 there means that the
// Ctrl clicks took A away and did not select B.
INSTANTIATE_TEST_SUITE_P(
    Modes, NGridCellCtrl,
    ::testing::Values(CtrlCase{"SingleDoesNotToggle", NGridPane::kSelectSingle, 2, "0100"},
                      CtrlCase{"ExtendedToggles", NGridPane::kSelectExtended, 2, "0100"},
                      CtrlCase{"MultipleToggles", NGridPane::kSelectMultiple, 2, "0100"},
                      CtrlCase{"NoneWithOneCellPerPage", NGridPane::kSelectNone, 1, "0000"},
                      CtrlCase{"NoneWithTwoCellsPerPage", NGridPane::kSelectNone, 2, "0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NGridCell, CtrlKeepsTheOthersInExtendedModeButNotInSingleMode)
{
    CellScene extended(NGridPane::kSelectExtended);
    extended.Click(0);
    extended.Click(2, kCtrl);
    EXPECT_EQ(extended.Selected(), "1010");
    CellScene single(NGridPane::kSelectSingle);
    single.Click(0);
    single.Click(2, kCtrl);
    EXPECT_EQ(single.Selected(), "0010");
}

TEST(NGridCell, ModeNoneSelectsOnlyWithOneCellPerPage)
{
    CellScene one(NGridPane::kSelectNone, 1, 1);
    one.Click(0);
    EXPECT_EQ(one.Selected(), "1000");
    CellScene four(NGridPane::kSelectNone);
    four.Click(0);
    EXPECT_EQ(four.Selected(), "0000");
}

TEST(NGridCell, ShiftSelectsTheRangeFromTheAnchor)
{
    CellScene extended(NGridPane::kSelectExtended);
    extended.Click(1);
    extended.Click(3, kShift);
    EXPECT_EQ(extended.Selected(), "0111");
    EXPECT_EQ(extended.grid->GetSelectedCount(), 3);
    // The new range replaces the old one: A to B gives 1100, where keeping C and D would give
    // 1111.
    extended.Click(0, kShift); // the anchor stays at B
    EXPECT_EQ(extended.Selected(), "1100");

    // In this mode the clicked cell's own state decides what the whole range becomes, and cells
    // outside the range are left alone: C stays selected at the end.
    CellScene multiple(NGridPane::kSelectMultiple);
    multiple.Click(0);
    multiple.Click(2, kShift); // C unselected: the range becomes selected
    EXPECT_EQ(multiple.Selected(), "1110");
    multiple.Click(1, kShift); // B selected: the range from A to B is cleared
    EXPECT_EQ(multiple.Selected(), "0010");
}

TEST(NGridCell, ClearingStopsBelowTheSelectionRoot)
{
    for (const bool root : {false, true})
    {
        SCOPED_TRACE(root ? "outer grid is a selection root" : "no selection root");
        CellScene scene;
        // A plain click in B's inner grid clears other selections. With the outer grid as root,
        // the view in A's inner grid is spared; without a root, the clearing reaches it as well.
        scene.grid->SetSelectionRoot(root);
        // Inner grids in A and B, each with one cell holding a selectable view.
        SelectableView* inner[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            auto* grid = new NGridPane(nullptr, nullptr);
            scene.Cell(i)->SetContent(grid);
            grid->SetSize(QPoint(150, 100));
            auto* cell = new NamedCell("i");
            inner[i] = new SelectableView;
            cell->SetContent(inner[i]);
            grid->AddCell(cell);
            grid->SetGridSize(1, 1);
            inner[i]->SetSize(QPoint(50, 50));
        }
        for (NBaseView* view : inner)
        {
            // Press only knows the outer cells, so the event for an inner cell is made by hand, as
            // a plain click.
            NGridCell* cell = static_cast<NGridCell*>(view->GetParent());
            (void)cell->OnMouseDown(
                NMouseEvent(cell->MapPointTo(QPoint(10, 10), nullptr), 0, cell, 0, false));
        }
        EXPECT_TRUE(inner[1]->IsSelected());
        EXPECT_EQ(inner[0]->IsSelected(), root);
    }
}

TEST(NGridCell, PressesOutsideTheSelectionRules)
{
    CellScene scene;
    // Double click: the grid activates that one cell.
    EXPECT_TRUE(scene.Press(2, QPoint(10, 10), 0, NMouseEvent::kLeft, true));
    EXPECT_EQ(scene.grid->activated, std::vector<int>{2});
    EXPECT_EQ(scene.Selected(), "0000");
    // Right click without a context menu anywhere above: nothing.
    EXPECT_TRUE(scene.Press(1, QPoint(10, 10), 0, NMouseEvent::kRight));
    EXPECT_EQ(scene.Selected(), "0000");
    // Two selectable views at the deepest level: no single candidate, nothing selected.
    SelectableView first;
    SelectableView second;
    // The two hang below B's own view, so they and not it are the deepest; with two candidates B's
    // view is not chosen either.
    for (SelectableView* view : {&first, &second})
    {
        view->SetParent(scene.views[1]);
        view->SetSize(QPoint(10, 10));
    }
    scene.Click(1);
    EXPECT_EQ(scene.Selected(), "0000");
    EXPECT_FALSE(first.IsSelected());
    // Both live on the stack, so they leave their parent before they go out of scope.
    first.SetParent(nullptr);
    second.SetParent(nullptr);
}

/// The pens of a drawing log, by their red value.
std::vector<int> Pens(const Log& log)
{
    std::vector<int> pens;
    // stoi reads digits only up to the first other character, so just the red value at the start
    // of the colour counts.
    for (const std::string& line : log)
        if (line.rfind("pen ", 0) == 0)
            pens.push_back(std::stoi(line.substr(4)));
    return pens;
}

TEST(NGridCell, FrameColoursShowSelectionAndFocus)
{
    // Each entry gets the red value 100 + entry, so a pen of 143 in the log came from entry 43 and
    // 101 from entry 1.
    for (int entry : {0, 1, 35, 36, 42, 43})
        GlobalColorTable::Set(entry, QColor{std::uint8_t(100 + entry), 0, 0, 0});
    CellScene scene;
    Log log;
    RecordingDrawContext context(*scene.Cell(0), log);
    const auto frame = [&]
    {
        log.clear();
        // The returned inner area is the 200 x 150 cell less 2 pixels on each side, whatever the
        // colours.
        EXPECT_EQ(scene.Cell(0)->DrawFrame(context), QRect(2, 2, 197, 147));
        return Pens(log);
    };
    EXPECT_EQ(frame(), (std::vector<int>{143, 101, 142, 143}));
    scene.peers.last->focused = true;
    EXPECT_EQ(frame(), (std::vector<int>{100, 100, 142, 143}));
    scene.Click(0);
    EXPECT_EQ(frame(), (std::vector<int>{135, 136, 135, 136}));
    // The cell is still selected and focused; with highlighting off the frame shows the focus
    // alone, as before the click.
    scene.Cell(0)->SetHighlightSelection(false);
    EXPECT_EQ(frame(), (std::vector<int>{100, 100, 142, 143}));
}

TEST(NGridCell, CopyCommandHandsTheInnerAreaToTheClipboard)
{
    FakeViewServices services;
    CellScene scene;
    QMessage copy(NGridCell::kCopyCommand, true);
    EXPECT_TRUE(scene.Cell(1)->HandleCommand(copy));
    EXPECT_EQ(services.copies, std::vector<QRect>{QRect(2, 2, 197, 147)});
    QMessage other(39005, true);
    EXPECT_FALSE(scene.Cell(1)->HandleCommand(other));
}

/// Screen point of a point of the pane (its native window sits at (1000, 500)).
QPoint Screen(const QPoint& panePoint)
{
    return panePoint + QPoint(1000, 500);
}

TEST(NGridCell, DraggingTheFrameOntoAnotherCellMovesTheCell)
{
    FakeViewServices services;
    CellScene scene;
    scene.grid->SetDragEnabled(true);
    ScriptedCapture pointer;
    pointer.current = {Screen(QPoint(1, 1)), true, 0};
    pointer.MoveTo(Screen(QPoint(20, 20)));
    pointer.MoveTo(Screen(QPoint(250, 200))); // over D's content
    pointer.Release();
    // (1,1) lies on the frame, which is 2 pixels wide, and not on the content, so this press
    // starts a drag and not a selection.
    EXPECT_TRUE(scene.Press(0, QPoint(1, 1), 0));
    EXPECT_EQ(pointer.runs, 1);
    // A is taken out and put in at D's place, so the others move up; a swap would give DBCA.
    EXPECT_EQ(Order(*scene.grid), "BCDA");
    EXPECT_EQ(services.cursors, (std::vector<int>{6, 7, 7}));
    NGridPane::SwitchLastMove();
    EXPECT_EQ(Order(*scene.grid), "ABCD");
}

TEST(NGridCell, FrameDragNeedsDragEnabledAndNoModifier)
{
    CellScene scene;
    ScriptedCapture pointer;
    pointer.current = {Screen(QPoint(1, 1)), true, 0};
    (void)scene.Press(0, QPoint(1, 1), 0);
    EXPECT_EQ(pointer.runs, 0);
    // With dragging enabled, Shift alone is now what holds the drag back.
    scene.grid->SetDragEnabled(true);
    (void)scene.Press(0, QPoint(1, 1), kShift);
    EXPECT_EQ(pointer.runs, 0);
    EXPECT_EQ(Order(*scene.grid), "ABCD");
}

/// Logs the task's calls.
class LoggingDrag : public DragMouseTask
{
public:
    Log log;

protected:
    void Move(NBaseView* view, const QPoint& point) override
    {
        log.push_back("move " + std::string(view != nullptr ? "pane" : "none") + " " + Str(point));
    }
    void Highlight(NBaseView* object, bool on) override
    {
        log.push_back(std::string(on ? "on " : "off ") + Name(object));
    }
    void Drop(NBaseView* object) override { log.push_back("drop " + Name(object)); }

private:
    static std::string Name(NBaseView* view)
    {
        if (view == nullptr)
            return "none";
        // Cells are recognised by their runtime info; the cast to NamedCell holds because the
        // scenes create no other kind of cell.
        if (view->RuntimeCast(NGridCell::s_runtimeInfo) != nullptr)
            return static_cast<NamedCell*>(view)->name;
        return dynamic_cast<SelectableView*>(view) != nullptr ? "content" : "?";
    }
};

TEST(DragMouseTask, FollowsThePointerOnceItMovedMoreThanFivePixels)
{
    FakeViewServices services;
    CellScene scene;
    ScriptedCapture pointer;
    pointer.current = {Screen(QPoint(1, 1)), true, 0};
    pointer.MoveTo(Screen(QPoint(6, 6)));     // 5 pixels: not dragging yet
    pointer.MoveTo(Screen(QPoint(7, 1)));     // over A's frame
    pointer.MoveTo(Screen(QPoint(399, 299))); // over D's frame
    pointer.MoveTo(Screen(QPoint(500, 100))); // outside the pane
    pointer.MoveTo(Screen(QPoint(201, 151))); // D again
    pointer.Release();
    LoggingDrag task;
    // (6,6) is 5 away from (1,1) along each axis and (7,1) is 6 away, so highlighting begins at
    // (7,1). Outside the pane D is switched off and no move is logged; entering D again switches
    // it on anew.
    EXPECT_EQ(task.Run(scene.Cell(0), scene.pane.get()), scene.Cell(3));
    EXPECT_EQ(task.log, (Log{"move pane (1,1)", "move pane (6,6)", "on A", "move pane (7,1)",
                             "off A", "on D", "move pane (399,299)", "off D", "on D",
                             "move pane (201,151)", "drop D"}));
    // Entry 6 comes once, ahead of the rest; then 7 for each dragging move over a cell and 10 for
    // the one outside the pane. The move to (6,6) adds none.
    EXPECT_EQ(services.cursors, (std::vector<int>{6, 7, 7, 10, 7}));
}

TEST(DragMouseTask, AShortPressDropsNothing)
{
    CellScene scene;
    ScriptedCapture pointer;
    pointer.current = {Screen(QPoint(50, 50)), true, 0};
    pointer.MoveTo(Screen(QPoint(54, 46)));
    pointer.Release();
    LoggingDrag task;
    // 4 pixels along each axis stay below the threshold, so Drop is still called, but with no
    // object, and Run returns null.
    EXPECT_EQ(task.Run(scene.Cell(0), nullptr), nullptr);
    EXPECT_EQ(task.log.back(), "drop none");
}
} // namespace
