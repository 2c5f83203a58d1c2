#include "sheets/GelStackPane.h"

#include "base/ReportAssertion.h"
#include "display/GelPane.h"
#include "sheets/GelGridCell.h"
#include "ui/DragAndDrop.h"
#include "view/NGridPane.h"

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// MS-Run grid cells and image stacks over panes of a small MS image file: framing by size, the
// clipping margins, bar thicknesses, pane moves and removals, page turns, the natural order,
// layout counts and the drops of panes on cells and stacks.
namespace
{
class StackWorld : public ::testing::Test
{
protected:
    StackWorld()
    {
        RunDelayedCallbacks();
        WriteIms(m_folder / "run.ims", 16, 12);
        m_gel = OpenRun(m_folder / "run.ims");
    }

    /// A stack holding count new panes named A, B, C ... in that order, given layout then.
    std::unique_ptr<GelStackPane> MakeStack(int count, const QPoint& layout = QPoint(1, 1))
    {
        auto stack = std::make_unique<GelStackPane>(nullptr, NStr("Runs"), 0, QPoint(0, 0));
        for (int i = 0; i < count; ++i)
            (void)stack->AddPane(*NewPane(std::string(1, char('A' + i))));
        stack->RestoreOrder();
        stack->SetLayout(layout.x, layout.y);
        return stack;
    }

    /// A pane of the run, not placed; owned by the test until a cell takes it.
    GelPane* NewPane(const std::string& name)
    {
        auto* pane = new GelPane(*m_gel, nullptr);
        pane->SetName(NStr(name.c_str()));
        m_names[pane] = name;
        return pane;
    }

    /// The names of the stack's panes in grid order.
    std::string Order(const GelStackPane& stack)
    {
        std::string order;
        for (int i = 0; i < stack.GetPaneCount(); ++i)
            order += m_names[stack.GetPaneAt(i)];
        return order;
    }

    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::map<const GelPane*, std::string> m_names;
};

/// A drag of panes with code, started from source.
std::unique_ptr<DragAndDrop::Objects> PaneDrag(const std::vector<GelPane*>& panes, int code,
                                                void* source)
{
    auto data = std::make_unique<DragAndDrop::Objects>(source, 0);
    for (GelPane* pane : panes)
        data->Add(static_cast<NVisualObject*>(pane), code);
    return data;
}

GelGridCell& CellOf(const GelStackPane& stack, int index)
{
    return *static_cast<GelGridCell*>(stack.GetInnerGrid().GetCell(index));
}
} // namespace

TEST(GelGridCellBars, ThicknessFollowsTheExtent)
{
    const struct
    {
        int extent;
        int thickness;
    } cases[] = {{-1, 0}, {0, 0}, {5, 0}, {6, 1}, {30, 5}, {39, 6}, {40, 7}, {1000, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(GelGridCell::BarThickness(c.extent), c.thickness) << "extent " << c.extent;
}

TEST_F(StackWorld, CellsAreFramedFromTwentyOneByTwentyOne)
{
    const struct
    {
        QPoint size;
        bool framed;
    } steps[] = {{{20, 200}, false}, {{21, 21}, true}, {{200, 20}, false},
                 {{0, 0}, false},    {{64, 48}, true}, {{21, 20}, false}};
    GelGridCell cell(NewPane("A"));
    for (const auto& step : steps)
    {
        cell.SetSize(step.size);
        SCOPED_TRACE(::testing::Message() << step.size.x << " x " << step.size.y);
        EXPECT_EQ(cell.IsFramed(), step.framed);
        const int b = step.framed ? 2 : 0;
        QRect margins;
        ASSERT_TRUE(cell.GetClippingPane().GetAnchors(margins));
        EXPECT_EQ(margins, QRect(b, b, -b, -b));
        EXPECT_EQ(cell.GetClippingPane().GetOrigin(), QPoint(b, b));
        const QPoint inner(std::max(step.size.x - 2 * b, 0), std::max(step.size.y - 2 * b, 0));
        EXPECT_EQ(cell.GetClippingPane().GetSize(),
                  step.size.x > 0 ? inner : QPoint(0, 0));
    }
}

TEST_F(StackWorld, AddingTwiceKeepsOneCellAndRemovalByReparentingLeavesTheStack)
{
    auto stack = MakeStack(2);
    GelPane* a = stack->GetPaneAt(0);
    GelPane* b = stack->GetPaneAt(1);
    EXPECT_EQ(stack->AddPane(*b), 1);
    EXPECT_EQ(stack->GetPaneCount(), 2);
    EXPECT_EQ(&CellOf(*stack, 1), b->GetGridCell());
    EXPECT_EQ(CellOf(*stack, 1).GetStackPane(), stack.get());

    // Moving the pane into another stack takes it out of this one.
    auto other = MakeStack(0);
    EXPECT_EQ(other->AddPane(*b), 0);
    EXPECT_EQ(Order(*stack), "A");
    EXPECT_EQ(Order(*other), "B");
    EXPECT_EQ(b->GetGridCell(), &CellOf(*other, 0));

    // Detaching the last pane leaves an empty, unselected stack; the pane survives.
    stack->ChangeState(NVisualObject::kSetSelected);
    a->Detach();
    EXPECT_EQ(stack->GetPaneCount(), 0);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_FALSE(stack->IsSelected());
    EXPECT_EQ(a->GetGridCell(), nullptr);
    delete a;

    // A pane deleted in its cell leaves its stack; the stack deletes the panes it still holds.
    (void)other->AddPane(*NewPane("C"));
    delete b;
    EXPECT_EQ(Order(*other), "C");
    other.reset();
    EXPECT_EQ(m_gel->GetPanes().GetCount(), 0);
}

TEST_F(StackWorld, PagesTurnAsRotationsAndTheAddedOrderComesBack)
{
    const struct
    {
        std::vector<bool> turns; // forward or back
        const char* order;
    } cases[] = {{{true}, "EABCD"},       {{false}, "BCDEA"},     {{true, true}, "DEABC"},
                 {{true, false}, "ABCDE"}, {{false, false}, "CDEAB"}};
    for (const auto& c : cases)
    {
        auto stack = MakeStack(5);
        for (bool forward : c.turns)
            stack->TurnPage(forward);
        EXPECT_EQ(Order(*stack), c.order);
        stack->RestoreOrder();
        EXPECT_EQ(Order(*stack), "ABCDE");
    }

    // New panes take the last place of the shown page: the added order comes back.
    auto single = std::make_unique<GelStackPane>(nullptr, NStr("Runs"), 0, QPoint(1, 1));
    for (const char* name : {"A", "B", "C", "D"})
        (void)single->AddPane(*NewPane(name));
    EXPECT_EQ(m_names[single->GetPaneAt(0)], "D") << "the page shows the pane added last";
    single->RestoreOrder();
    EXPECT_EQ(Order(*single), "ABCD");

    // Two panes a page: forward brings the last two to the front.
    auto stack = MakeStack(5, QPoint(2, 1));
    stack->TurnPage(true);
    EXPECT_EQ(Order(*stack), "DEABC");
    // Every pane on the first page: nothing turns.
    stack->SetLayout(5, 1);
    stack->TurnPage(true);
    stack->TurnPage(false);
    EXPECT_EQ(Order(*stack), "DEABC");
}

TEST_F(StackWorld, LayoutCountsAreClampedBeforeTheyMultiply)
{
    auto stack = MakeStack(3);
    const struct
    {
        int columns;
        int rows;
        QPoint layout;
    } cases[] = {{2147483647, 2147483647, {100, 100}}, {-2147483647, 3, {0, 3}},
                 {1, -1, {1, 0}},                      {101, 0, {100, 0}}};
    for (const auto& c : cases)
    {
        stack->SetLayout(c.columns, c.rows);
        EXPECT_EQ(stack->GetLayout(), c.layout) << c.columns << ", " << c.rows;
    }
    stack->SetLayout(100, 100);
    stack->TurnPage(true);
    EXPECT_EQ(Order(*stack), "ABC");
    stack->SetLayout(3, 2);
    stack->TransposeLayout();
    EXPECT_EQ(stack->GetLayout(), QPoint(2, 3));
}

TEST_F(StackWorld, APaneDroppedOnACellOfItsStackMovesThereWithoutWrapping)
{
    auto stack = MakeStack(5, QPoint(0, 0));
    GelPane* b = stack->GetPaneAt(1);
    GelGridCell& d = CellOf(*stack, 3);
    auto drag = PaneDrag({b}, GelGridCell::kDragSelectedPanes, b);
    EXPECT_EQ(d.GetDropTarget(*drag, QPoint(5, 5)), &d);
    EXPECT_TRUE(d.AcceptsDrop(*drag, QPoint(5, 5)));
    EXPECT_FALSE(CellOf(*stack, 1).AcceptsDrop(*drag, QPoint(5, 5)))
        << "a pane is not dropped on its own cell";
    d.Drop(*drag, QPoint(5, 5));
    EXPECT_EQ(Order(*stack), "ACDBE");

    // A pane of another stack finds no target in this cell by the pane rule.
    auto other = MakeStack(1);
    auto foreign = PaneDrag({other->GetPaneAt(0)}, GelGridCell::kDragSelectedPanes, nullptr);
    EXPECT_NE(CellOf(*stack, 0).GetDropTarget(*foreign, QPoint(5, 5)), &CellOf(*stack, 0));
    // Dropped there all the same, it joins the stack at the cell's index.
    m_names[other->GetPaneAt(0)] = "F";
    CellOf(*stack, 3).Drop(*foreign, QPoint(5, 5));
    EXPECT_EQ(Order(*stack), "ACDFBE");
    EXPECT_EQ(other->GetPaneCount(), 0);

    // Anything but a pane in a pane drag is a failed cast.
    NView notAPane(nullptr);
    auto wrong = std::make_unique<DragAndDrop::Objects>(nullptr, 0);
    wrong->Add(static_cast<NVisualObject*>(&notAPane), GelGridCell::kDragSelectedPanes);
    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int)
        { throw std::runtime_error(expression); });
    EXPECT_THROW(CellOf(*stack, 0).Drop(*wrong, QPoint(5, 5)), std::runtime_error);
    (void)InstallAssertionReporter(previous);
    EXPECT_EQ(Order(*stack), "ACDFBE");
}

TEST_F(StackWorld, PanesDroppedOnTheirStackAreShownFirst)
{
    auto stack = MakeStack(5);
    GelPane* c = stack->GetPaneAt(2);
    auto fromOutside = PaneDrag({c}, GelGridCell::kDragSelectedPanes, nullptr);
    EXPECT_EQ(stack->GetDropTarget(*fromOutside, QPoint(5, 5)), stack.get());
    auto fromInside = PaneDrag({c}, GelGridCell::kDragSelectedPanes, c);
    EXPECT_EQ(stack->GetDropTarget(*fromInside, QPoint(5, 5)), nullptr);

    stack->Drop(*fromOutside, QPoint(5, 5));
    EXPECT_EQ(Order(*stack), "CDEAB");

    // A pane of another stack joins this one and is shown first, although the stack placed
    // it on its shown page when it was added.
    auto other = MakeStack(0);
    (void)other->AddPane(*NewPane("F"));
    auto moved = PaneDrag({other->GetPaneAt(0)}, GelGridCell::kDragDigePanes, nullptr);
    stack->Drop(*moved, QPoint(5, 5));
    EXPECT_EQ(Order(*stack), "FCDEAB");
    EXPECT_EQ(other->GetPaneCount(), 0);
    stack->RestoreOrder();
    EXPECT_EQ(Order(*stack), "ABCDEF");
}

TEST_F(StackWorld, TheStackLaysOutItsGridAndTheGridFramesItsCells)
{
    auto stack = MakeStack(2, QPoint(2, 1));
    stack->SetSize(QPoint(100, 80));
    RunDelayedCallbacks();
    // Inside the frame, the name strip (2 pixels high without font metrics) and a row lie
    // above the grid; the page strip of a stack showing every pane takes one row below it.
    EXPECT_EQ(stack->GetInnerGrid().GetOrigin(), QPoint(2, 5));
    EXPECT_EQ(stack->GetInnerGrid().GetSize(), QPoint(96, 72));
    GelGridCell& cell = CellOf(*stack, 0);
    EXPECT_TRUE(cell.IsFramed());
    EXPECT_EQ(cell.GetClippingPane().GetSize(), cell.GetSize() - QPoint(4, 4));
    EXPECT_EQ(cell.GetPane()->GetParent(), &cell.GetClippingPane());

    // A grid too narrow for framed cells.
    stack->SetSize(QPoint(40, 80));
    RunDelayedCallbacks();
    EXPECT_LT(CellOf(*stack, 0).GetSize().x, GelGridCell::kMinFramedExtent);
    EXPECT_FALSE(CellOf(*stack, 0).IsFramed());
    EXPECT_EQ(CellOf(*stack, 0).GetClippingPane().GetSize(), CellOf(*stack, 0).GetSize());
}

TEST_F(StackWorld, ShowingPanesRotatesTheirStackByTheSmallestShift)
{
    const struct
    {
        std::vector<const char*> shown;
        const char* order;
    } cases[] = {{{"E"}, "EFABCD"},      {{"D"}, "CDEFAB"},      {{"C", "F"}, "FABCDE"},
                 {{"F", "C"}, "BCDEFA"}, {{"A", "E"}, "ABCDEF"}, {{"E", "D", "F"}, "FABCDE"}};
    for (const auto& c : cases)
    {
        auto stack = MakeStack(6, QPoint(2, 1));
        stack->SetSize(QPoint(200, 100));
        RunDelayedCallbacks();
        NDynamicArray<GelPane*> panes;
        for (const char* name : c.shown)
            for (int i = 0; i < stack->GetPaneCount(); ++i)
                if (m_names[stack->GetPaneAt(i)] == name)
                    (void)panes.Add(stack->GetPaneAt(i));
        ShowPanesInStacks(panes);
        EXPECT_EQ(Order(*stack), c.order) << c.shown.size() << " panes, first " << c.shown[0];
    }
}

/// A stack shown as the root of its own view tree.
class ShownStack : public GelStackPane
{
public:
    ShownStack() : GelStackPane(nullptr, NStr("Runs"), 0, QPoint(0, 0))
    {
        SetRootPane(nullptr, QRect(0, 0, 199, 99));
        ChangeState(kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
};

TEST_F(StackWorld, SelectingAStackSelectsItsPanes)
{
    auto stack = std::make_unique<ShownStack>();
    for (const char* name : {"A", "B", "C"})
        (void)stack->AddPane(*NewPane(name));
    stack->SetSize(QPoint(200, 100));
    RunDelayedCallbacks();
    stack->SetSelected(true);
    EXPECT_TRUE(stack->IsSelected());
    for (int i = 0; i < stack->GetPaneCount(); ++i)
        EXPECT_TRUE(stack->GetPaneAt(i)->IsSelected()) << i;
    stack->SetSelected(false);
    for (int i = 0; i < stack->GetPaneCount(); ++i)
        EXPECT_FALSE(stack->GetPaneAt(i)->IsSelected()) << i;

    // A disabled stack is selected alone; its grid selects in the multiple mode.
    stack->SetEnabled(false);
    EXPECT_EQ(stack->GetInnerGrid().GetSelectionMode(), NGridPane::kSelectMultiple);
    stack->SetSelected(true);
    EXPECT_TRUE(stack->IsSelected());
    for (int i = 0; i < stack->GetPaneCount(); ++i)
        EXPECT_FALSE(stack->GetPaneAt(i)->IsSelected()) << i;
    stack->SetEnabled(true);
    EXPECT_EQ(stack->GetInnerGrid().GetSelectionMode(), NGridPane::kSelectExtended);
}
