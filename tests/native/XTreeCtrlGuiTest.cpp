/*
 * Drives a tree control bound to a real wxTreeCtrl in a shown frame with simulated mouse and key
 * input, and checks what comes back: selection, caret, drops, commands, edited labels and painted
 * pixels. A fixture builds the frame, the tree and a small set of items whose answers to the tree
 * each test can set. Input is asynchronous, so the fixture counts releases and paints as they
 * reach the widget, and its helpers run the event loop until the count they need is reached. Drop
 * records, action counts and cursor entries go to globals, because the callbacks that fill them
 * capture nothing; the fixture clears them before each test. A derived fixture swaps the items for
 * 200 rows to test paging and type-ahead search.
 */
#include "native/XTreeCtrl.h"

#include "GuiLoop.h"
#include "GuiScreens.h"
#include "TestOutput.h"
#include "ScriptedDragDriver.h"
#include "TestPngs.h"
#include "native/XBindContext.h"
#include "native/XWxBitmap.h"
#include "resources/BitmapResources.h"
#include "ui/QApplication.h"
#include "ui/QClock.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// What the drops did: target label, dropped labels, flags.
struct DropRecord
{
    std::string target;
    std::vector<std::string> items;
    int flags;
};

// Filled by Node::DropItems and read after the drag has ended. It holds labels rather than item
// pointers, so a record stays valid whatever the tree does with the items afterwards.
std::vector<DropRecord> g_drops;
int g_actions = 0;
std::vector<int> g_cursors;

std::string LabelOf(const QTreeItem* item)
{
    NString text;
    item->GetText(text);
    return text.GetText();
}

/// An item whose answers the test sets: draggable, accepting everything.
class Node : public QTreeItem
{
public:
    // Goes in at the top level of the tree; last is handed on to QTreeItem, and the separator test
    // passes false for the item it wants ahead of the others.
    Node(QTreeCtrl* tree, const char* label, int type = 1, bool last = true)
        : QTreeItem(tree, nullptr, false, last)
    {
        SetType(type);
        SetText(label);
    }
    Node(QTreeItem* parent, const char* label, int type = 1) : QTreeItem(parent, nullptr, false)
    {
        SetType(type);
        SetText(label);
    }

    bool CanDrag() override { return true; }
    bool CanAccept(QTreeItem*, bool) override { return true; }
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& /*message*/) override
    {
        // Recorded before any new item is made, so the labels are those of the items as they were
        // dropped.
        DropRecord record{LabelOf(this), {}, flags};
        for (QTreeItem* item : items)
            record.items.push_back(LabelOf(item));
        g_drops.push_back(record);
        if (answerNone)
        {
            // A refused entry, then one item made.
            (void)newItems.Add(nullptr);
            (void)newItems.Add(new Node(this, "made"));
        }
        return true;
    }
    bool CanAcceptData(DragAndDrop::Objects* data, int /*flags*/) override
    {
        // The flag is tested first, so data is not touched on a node that accepts nothing. The
        // outside-drop test adds an entry with kinds 3 to one set of objects and leaves another
        // empty, and the empty one must fail here.
        return acceptsData && data->GetKinds() == 3;
    }
    bool DropData(DragAndDrop::Objects* data, int /*flags*/) override
    {
        // Keeps the bare pointer, as the test compares identity, so the objects must outlive that
        // comparison.
        droppedData.push_back(data);
        return true;
    }
    bool TakesDropFromItemBelow() override { return takesFromBelow; }
    bool IsSeparator() override { return separator; }
    bool OnLabelEdited(const NBaseString& label, bool& reopen) override
    {
        // Noted before the answer is given, so a refused text is recorded too. The test relies on
        // this to count how often the tree asked.
        edits.emplace_back(label.GetText());
        // Asks for the editor again whatever the answer; the return value alone says whether the
        // new label is refused.
        reopen = true;
        return !refuseRename;
    }
    void DrawExtra(QDrawContext& context, const QRect& rect) override
    {
        // The strip runs from 4 to 9 pixels right of the rectangle. The painting test probes 6
        // pixels right of the label, which falls inside it.
        if (mark)
            context.FillRectRGB(QRect(rect.right + 4, rect.top + 2, rect.right + 9, rect.bottom - 2),
                                QColor(255, 0, 255));
    }

    bool takesFromBelow = false;
    bool answerNone = false; // the drop answers a none entry and one new item
    bool acceptsData = false;
    std::vector<DragAndDrop::Objects*> droppedData;
    bool separator = false;
    bool refuseRename = false;
    bool mark = false;
    std::vector<std::string> edits;
};

void CountAction(QControlsSupervisor*, QControl*)
{
    ++g_actions;
}

// Replaces the list whatever the selection is, which lets a test tell the dragged items from the
// selected ones: pressing a1 gives a1 and a2 even while a1 and a3 are selected. A last sibling is
// dragged alone.
void DragTwo(QTreeCtrl* /*tree*/, QTreeItem* pressed, QTreeItemArray& list)
{
    // The pressed item and its next sibling.
    list.SetCount(0);
    (void)list.Add(pressed);
    if (QTreeItem* next = pressed->GetTreeCtrl()->GetNextSibling(pressed))
        (void)list.Add(next);
}

/// A shown frame with a tree bound from a template:
///   a          (type 1)
///     a1       (type 1)
///       a11    (type 1)
///     a2       (type 2)
///     a3       (type 1)
///   sep        (separator)
///   b          (type 1)
class XTreeCtrlGuiTest : public ::testing::Test
{
protected:
    XTreeCtrlGuiTest() : frame(new wxFrame(nullptr, wxID_ANY, "Tree", wxPoint(40, 40)))
    {
        g_drops.clear();
        g_actions = 0;
        g_cursors.clear();
        // The earlier setter is kept so that the destructor can put it back; the installed
        // function would otherwise outlast this test.
        previousSetter =
            QTreeCtrl::InstallCursorSetter([](int entry) { g_cursors.push_back(entry); });
        frame->SetClientSize(300, 300);
        context.parent = new wxPanel(frame);
        context.parent->SetSize(frame->GetClientSize());
        context.supervisor = &supervisor;
        // The only flag set is label editing, so tests that need dragging or multiple selection
        // must turn them on themselves. 1700 is the id under which the supervisor finds the tree.
        const ControlTemplate control{ControlClass::Tree, 0, ControlFlag::kEditLabels, 1700, "",
                                      0, 0, 180, 160};
        tree = XTreeCtrl::Bind(context, control)->AsTreeCtrl();
        tree->SetActionCallback(&CountAction);
        // An unchecked downcast, valid because XTreeCtrl::Bind made this tree and its peer.
        peer = static_cast<XTreeCtrl*>(tree->GetPeer());
        widget = peer->GetWidget();
        // Seen before the tree's own handlers: a test waits for its input to have arrived.
        widget->Bind(wxEVT_LEFT_UP,
                     [this](wxMouseEvent& event)
                     {
                         // wxWidgets tries the handler bound last first, so the count rises before
                         // the tree reacts. Skip then hands the event on; without it the tree
                         // would not act on the release.
                         ++leftUps;
                         event.Skip();
                     });
        widget->Bind(wxEVT_KEY_UP,
                     [this](wxKeyEvent& event)
                     {
                         keyUps.push_back(event.GetKeyCode());
                         event.Skip();
                     });
        widget->Bind(wxEVT_PAINT,
                     [this](wxPaintEvent& event)
                     {
                         ++paints;
                         event.Skip();
                     });
        // Creation order gives the order of siblings, and many expectations depend on it, such as
        // a2 being the next sibling of a1 and sep lying between a and b.
        a = new Node(tree, "a");
        a1 = new Node(a, "a1");
        a11 = new Node(a1, "a11");
        a2 = new Node(a, "a2", 2);
        a3 = new Node(a, "a3");
        sep = new Node(tree, "");
        sep->separator = true;
        b = new Node(tree, "b");
        // Only a is opened. The hover tests and the shift range test rely on a1 starting
        // collapsed, with a11 out of sight.
        a->Expand();
        frame->Show();
        // The wait for a first paint comes after Show, so that the rows are laid out before a test
        // asks for their rectangles.
        supervisor.SetActive(true);
        (void)RunLoopUntil([this] { return paints > 0; });
    }
    ~XTreeCtrlGuiTest() override
    {
        // Deleting the frame takes the panel and the tree widget with it. The cursor setter is
        // restored afterwards, so a cursor change during teardown still goes to the recording one.
        delete frame;
        (void)QTreeCtrl::InstallCursorSetter(previousSetter);
    }

    /// The screen point at the middle of item's label, shifted by dx.
    wxPoint LabelPoint(const QTreeItem* item, int dx = 0) const
    {
        // The item must be on view with its parents expanded, or GetBoundingRect fails and so does
        // the expectation. The result is in screen coordinates because wxUIActionSimulator works
        // in those.
        wxRect rect;
        EXPECT_TRUE(widget->GetBoundingRect(wxTreeItemId(item->GetHandle()), rect, true));
        return widget->ClientToScreen(wxPoint(rect.x + rect.width / 2 + dx, rect.y + rect.height / 2));
    }
    /// The screen point of the item's expand button.
    wxPoint ButtonPoint(const QTreeItem* item) const
    {
        wxRect rect;
        EXPECT_TRUE(widget->GetBoundingRect(wxTreeItemId(item->GetHandle()), rect, false));
        const int y = rect.y + rect.height / 2;
        // Walks along the middle of the row until a hit test reports the button, as the bounding
        // rectangle does not tell where the button is. The 2 pixels added move the point inward
        // from the button's left edge.
        for (int x = 0; x < widget->GetClientSize().x; ++x)
        {
            int flags = 0;
            (void)widget->HitTest(wxPoint(x, y), flags);
            if ((flags & wxTREE_HITTEST_ONITEMBUTTON) != 0)
                return widget->ClientToScreen(wxPoint(x + 2, y));
        }
        ADD_FAILURE() << "no expand button";
        return wxPoint();
    }

    void Click(const wxPoint& point, int modifiers = 0)
    {
        wxUIActionSimulator input;
        (void)input.MouseMove(point);
        RunLoopFor(30ms);
        if (modifiers & wxMOD_CONTROL)
            (void)input.KeyDown(WXK_CONTROL);
        if (modifiers & wxMOD_SHIFT)
            (void)input.KeyDown(WXK_SHIFT);
        RunLoopFor(30ms);
        // Read before the click is sent, so that the release being waited for is this one and not
        // an earlier one.
        const int ups = leftUps;
        (void)input.MouseClick();
        // The modifiers stay down until the release has arrived; let go earlier, they could be up
        // by the time the tree handles the click.
        AwaitLeftUps(ups + 1);
        if (modifiers & wxMOD_SHIFT)
            (void)input.KeyUp(WXK_SHIFT);
        if (modifiers & wxMOD_CONTROL)
            (void)input.KeyUp(WXK_CONTROL);
        RunLoopFor(60ms);
    }
    /// Waits until the tree has had count left releases in all.
    void AwaitLeftUps(int count)
    {
        (void)RunLoopUntil([this, count] { return leftUps >= count; });
    }
    /// Types key with modifiers and waits until the tree has had its release.
    void Type(int key, int modifiers = 0)
    {
        // The search starts at this position, so that pressing the same key twice, as the paging
        // tests do, waits for the second release rather than finding the first.
        const std::size_t seen = keyUps.size();
        (void)wxUIActionSimulator().Char(key, modifiers);
        // Key-up events report letters in upper case, so 'c' is awaited as 'C'. Codes from 128 up,
        // such as the arrows, are compared as they are, and WXK_DELETE at 127 passes through
        // toupper unchanged.
        const int code = key < 128 ? std::toupper(key) : key;
        const auto released = [&]
        { return std::find(keyUps.begin() + long(seen), keyUps.end(), code) != keyUps.end(); };
        (void)RunLoopUntil(released);
    }
    /// Refreshes the tree and waits until it has painted.
    void AwaitPaint()
    {
        // Taken before Refresh, so a paint that was counted earlier cannot end the wait.
        const int before = paints;
        widget->Refresh();
        (void)RunLoopUntil([&] { return paints > before; });
    }
    /// Presses on from, moves in small steps to to, waits there (until held answers true, when
    /// given), releases.
    void Drag(const wxPoint& from, const wxPoint& to, const std::function<bool()>& held = {})
    {
        wxUIActionSimulator input;
        (void)input.MouseMove(from);
        RunLoopFor(30ms);
        (void)input.MouseDown();
        RunLoopFor(30ms);
        // Several moves let the tree see the press turn into a drag and follow it. Multiplying
        // before dividing makes the last step land exactly on the target: a distance of 10 gives
        // offsets 2, 5, 7 and 10.
        for (int step = 1; step <= 4; ++step)
        {
            (void)input.MouseMove(from + (to - from) * step / 4);
            RunLoopFor(30ms);
        }
        // The button is still down here, so a hover timer can run out. The result of the wait is
        // dropped, so the caller has to check the condition again itself.
        if (held)
            (void)RunLoopUntil(held);
        else
            RunLoopFor(60ms);
        const int ups = leftUps;
        (void)input.MouseUp();
        AwaitLeftUps(ups + 1);
    }
    // Sets the selection through the items, without any input events. An empty list just clears
    // it.
    void Select(std::initializer_list<QTreeItem*> items)
    {
        tree->DeselectAll();
        for (QTreeItem* item : items)
            item->SetSelected(nullptr, true);
    }
    std::vector<std::string> Selected() const
    {
        QTreeItemArray items;
        tree->GetItems(items, 0, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
        std::vector<std::string> out;
        for (QTreeItem* item : items)
            out.push_back(LabelOf(item));
        return out;
    }

    // Declared ahead of the supervisor and the frame, so it is constructed before them and
    // destroyed after them. The destructor body deletes the frame earlier still, while the
    // application exists.
    QApplication application;
    QControlsSupervisor supervisor;
    wxFrame* frame;
    XBindContext context;
    QTreeCtrl::CursorSetter previousSetter = nullptr;
    QTreeCtrl* tree = nullptr;
    XTreeCtrl* peer = nullptr;
    wxTreeCtrl* widget = nullptr;
    Node* a = nullptr;
    Node* a1 = nullptr;
    Node* a11 = nullptr;
    Node* a2 = nullptr;
    Node* a3 = nullptr;
    Node* sep = nullptr;
    Node* b = nullptr;
    int leftUps = 0;
    std::vector<int> keyUps;
    int paints = 0;
};

using Labels = std::vector<std::string>;

TEST_F(XTreeCtrlGuiTest, TemplateBindsATreeWithTheDefaults)
{
    EXPECT_EQ(supervisor.GetTreeCtrl(1700), tree);
    EXPECT_FALSE(tree->IsMultipleSelection());
    EXPECT_TRUE(tree->IsCollapsible());
    EXPECT_TRUE(tree->IsHighlightSelection());
    EXPECT_FALSE(tree->IsDragEnabled());
    EXPECT_TRUE(widget->HasFlag(wxTR_EDIT_LABELS));
}

TEST_F(XTreeCtrlGuiTest, TheWorkspaceImagesFillTheImageListInResourceOrder)
{
    // Ids 500 to 549 take indices 0 to 49 in the order they are added. Adding 537 again must then
    // answer its old index 37 and not a new 50.
    for (int index = 0; index < 50; ++index)
        ASSERT_EQ(tree->AddImage(500 + index), index);
    EXPECT_EQ(peer->GetImageList().GetNative().GetImageCount(), 50);
    EXPECT_EQ(tree->AddImage(537), 37) << "a resource is added once";
}

TEST_F(XTreeCtrlGuiTest, ATreeRebuiltWhileFrozenShowsTheNewItemsOnceThawed)
{
    // Two freezes need two thaws, which is why the widget is still frozen after the first Thaw
    // below.
    tree->Freeze();
    tree->Freeze();
    EXPECT_TRUE(widget->IsFrozen());
    // The fixture's own items leave the tree here, so the rest of the test works with x, x1 and y
    // alone.
    tree->DeleteAllItems();
    auto* x = new Node(tree, "x");
    auto* x1 = new Node(x, "x1");
    (void)new Node(x1, "x11");
    auto* y = new Node(tree, "y");
    x->Expand();
    x1->EnsureVisible();
    tree->Thaw();
    EXPECT_TRUE(widget->IsFrozen()) << "the calls nest";
    tree->Thaw();
    EXPECT_FALSE(widget->IsFrozen());
    tree->Thaw(); // one too many does nothing
    EXPECT_FALSE(widget->IsFrozen());
    AwaitPaint();

    // The items were laid out once thawed: a click finds each one.
    Click(LabelPoint(x1));
    EXPECT_EQ(Selected(), std::vector<std::string>{"x1"});
    Click(LabelPoint(y));
    EXPECT_EQ(Selected(), std::vector<std::string>{"y"});
    EXPECT_LT(LabelPoint(x1).y, LabelPoint(y).y);
}

TEST_F(XTreeCtrlGuiTest, PressOnASelectedItemSelectsItAloneOnReleaseOrStartsADrag)
{
    tree->SetMultipleSelection(true);
    tree->SetDragAndDrop(true, nullptr, nullptr, nullptr);
    Select({a1, a3});
    widget->SetFocus();
    Click(LabelPoint(a3));
    EXPECT_EQ(Selected(), (Labels{"a3"}));
    EXPECT_GT(g_actions, 0);

    // The selection is a1 and a3 while DragTwo answers a1 and a2, so the checks on the dragged
    // items show that the callback's list is used and not the selection.
    Select({a1, a3});
    tree->SetDragAndDrop(true, &DragTwo, nullptr, nullptr);
    // The steps are spelled out instead of calling Drag, because the state has to be checked while
    // the button is still down.
    wxUIActionSimulator input;
    (void)input.MouseMove(LabelPoint(a1));
    RunLoopFor(30ms);
    (void)input.MouseDown();
    RunLoopFor(30ms);
    (void)input.MouseMove(LabelPoint(a1, 4));
    (void)RunLoopUntil([this] { return peer->IsDragging(); });
    EXPECT_TRUE(peer->IsDragging());
    ASSERT_EQ(peer->GetDraggedItems().GetCount(), 2);
    EXPECT_EQ(peer->GetDraggedItems()[0], a1);
    EXPECT_EQ(peer->GetDraggedItems()[1], a2);
    EXPECT_FALSE(g_cursors.empty());
    // Released off any label: nothing dropped, the selection as it was.
    (void)input.MouseMove(widget->ClientToScreen(wxPoint(250, 280)));
    RunLoopFor(60ms);
    const int ups = leftUps;
    (void)input.MouseUp();
    AwaitLeftUps(ups + 1);
    EXPECT_FALSE(peer->IsDragging());
    EXPECT_TRUE(g_drops.empty());
    EXPECT_EQ(Selected(), (Labels{"a1", "a3"}));
    EXPECT_EQ(g_cursors.back(), 0);
}

// The modifiers belong to the third click only; the first click is always plain and the second
// always holds Ctrl.
struct ClickCase
{
    const char* name;
    bool multiple;
    int modifiers;
    Labels expected;
};

class XTreeCtrlClicks : public XTreeCtrlGuiTest, public ::testing::WithParamInterface<ClickCase>
{
};

// With multiple selection the first two clicks leave a1 and a2 selected, and the third adds to
// them, picks a range or replaces them. Without it each click leaves one item, whatever keys are
// held.
TEST_P(XTreeCtrlClicks, SelectAsTheModifiersAndTheSettingSay)
{
    tree->SetMultipleSelection(GetParam().multiple);
    Click(LabelPoint(a1)); // the anchor
    Click(LabelPoint(a2), wxMOD_CONTROL);
    Click(LabelPoint(a3), GetParam().modifiers);
    EXPECT_EQ(Selected(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XTreeCtrlClicks,
    ::testing::Values(
        ClickCase{"CtrlToggles", true, wxMOD_CONTROL, {"a1", "a2", "a3"}},
        // From the anchor a2 to a3 only items of a3's type: a3 (a2 is type 2).
        ClickCase{"ShiftSelectsTheRangeOfTheClickedType", true, wxMOD_SHIFT, {"a3"}},
        ClickCase{"PlainSelectsAlone", true, 0, {"a3"}},
        ClickCase{"CtrlWithoutMultipleSelectsAlone", false, wxMOD_CONTROL, {"a3"}},
        ClickCase{"ShiftWithoutMultipleSelectsAlone", false, wxMOD_SHIFT, {"a3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XTreeCtrlGuiTest, ShiftRangeTakesTheVisibleItemsOfTheClickedType)
{
    tree->SetMultipleSelection(true);
    Click(LabelPoint(a));
    Click(LabelPoint(a3), wxMOD_SHIFT);
    // a11 is under the collapsed a1, a2 is of another type.
    EXPECT_EQ(Selected(), (Labels{"a", "a1", "a3"}));
}

// Items are named by label because the cases are built before any fixture, and so any node,
// exists.
struct DropCase
{
    const char* name;
    const char* dragged;
    const char* target;
    bool targetSelected;
    bool takesFromBelow;
    Labels expected; // dropped labels; empty when nothing is dropped
};

class XTreeCtrlDrops : public XTreeCtrlGuiTest, public ::testing::WithParamInterface<DropCase>
{
protected:
    // The separator is left out, as its label is empty. An unknown name gives null, which the test
    // does not check for, so a case must use one of these six labels.
    Node* Named(const std::string& name)
    {
        for (Node* node : {a, a1, a11, a2, a3, b})
        {
            if (LabelOf(node) == name)
                return node;
        }
        return nullptr;
    }
};

TEST_P(XTreeCtrlDrops, FollowTheDropRule)
{
    tree->SetMultipleSelection(true);
    tree->SetDragAndDrop(true, nullptr, nullptr, nullptr);
    // Opens the row of a11, which the case with a descendant as target has to point at; the paint
    // wait then gives it a rectangle.
    a1->Expand();
    AwaitPaint();
    Node* dragged = Named(GetParam().dragged);
    Node* target = Named(GetParam().target);
    target->takesFromBelow = GetParam().takesFromBelow;
    // A selected target: the dragged item is selected too, so that pressing it keeps both.
    Select({});
    if (GetParam().targetSelected)
        Select({dragged, target});
    Drag(LabelPoint(dragged), LabelPoint(target));
    if (GetParam().expected.empty())
    {
        // A refused drop may leave no record at all or one without items; both count as nothing
        // dropped.
        EXPECT_TRUE(g_drops.empty() || g_drops.back().items.empty());
        return;
    }
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].target, GetParam().target);
    EXPECT_EQ(g_drops[0].items, GetParam().expected);
}

// A selected target is itself among the dragged items, so nothing drops, and a1 cannot go into a11
// beneath it. a3 onto a2 is a drop on the sibling directly above, which happens only when that
// sibling says it takes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XTreeCtrlDrops,
    ::testing::Values(DropCase{"OntoAnotherItem", "a2", "b", false, false, {"a2"}},
                      DropCase{"OntoASelectedItem", "a2", "b", true, false, {}},
                      DropCase{"OntoItsOwnDescendant", "a1", "a11", false, false, {}},
                      DropCase{"OntoThePreviousSibling", "a3", "a2", false, false, {}},
                      DropCase{"OntoAPreviousSiblingThatTakesIt", "a3", "a2", false, true,
                               {"a3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XTreeCtrlGuiTest, ADropWithARefusedEntrySelectsOnlyTheItemsMade)
{
    tree->SetMultipleSelection(true);
    tree->SetDragAndDrop(true, nullptr, nullptr, nullptr);
    // The none entry comes first in the answer, so the test also shows that it does not keep the
    // entry after it from being selected.
    b->answerNone = true;
    Select({});
    Drag(LabelPoint(a2), LabelPoint(b));
    ASSERT_EQ(g_drops.size(), 1u);
    QTreeItem* made = tree->FindItem(b, NStr("made"), 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsSelected());
    EXPECT_FALSE(a2->IsSelected());
}

TEST_F(XTreeCtrlGuiTest, DropOntoTheDraggedItemDoesNothing)
{
    // DragTwo puts a2 in the dragged list although it is not selected, so the target has to be
    // looked for in that list and not in the selection.
    tree->SetDragAndDrop(true, &DragTwo, nullptr, nullptr);
    Drag(LabelPoint(a1), LabelPoint(a2));
    EXPECT_TRUE(g_drops.empty());
}

TEST_F(XTreeCtrlGuiTest, HoldingOverACollapsedItemWhileDraggingExpandsIt)
{
    tree->SetDragAndDrop(true, nullptr, nullptr, nullptr);
    ASSERT_FALSE(a1->IsExpanded());
    // The predicate keeps the button down until the hover has opened a1; releasing at once would
    // end the drag first.
    Drag(LabelPoint(a3), LabelPoint(a1), [this] { return a1->IsExpanded(); });
    EXPECT_TRUE(a1->IsExpanded());
}

TEST_F(XTreeCtrlGuiTest, ObjectsFromOutsideDropOnItemsThatAcceptThem)
{
    // Created before RegisterDropTarget so that it can note which target is registered. The peer's
    // drop methods are then called directly, with screen points, and no system drag takes place.
    ScriptedDragDriver driver;
    tree->RegisterDropTarget();
    EXPECT_EQ(driver.registered, static_cast<DragAndDrop::DropTarget*>(peer));
    a2->acceptsData = true;
    const auto at = [this](const QTreeItem* item)
    {
        const wxPoint point = LabelPoint(item);
        return QPoint(point.x, point.y);
    };
    DragAndDrop::Objects objects(nullptr, 0);
    // The address is only a filler, since the nodes look at the kinds and never at the entry
    // itself.
    objects.Add(&objects, 3);
    DragAndDrop::Objects empty(nullptr, 0);
    // Acceptance needs both a willing item and fitting data: each of the refusals that follow
    // changes one of the two, and the null data must be refused rather than read.
    EXPECT_EQ(peer->OnDragOver(&objects, at(a2)), DragAndDrop::kEffectMove);
    EXPECT_EQ(peer->OnDragOver(&objects, at(a3)), DragAndDrop::kEffectNone);
    EXPECT_EQ(peer->OnDragOver(&empty, at(a2)), DragAndDrop::kEffectNone);
    EXPECT_EQ(peer->OnDragOver(nullptr, at(a2)), DragAndDrop::kEffectNone);
    EXPECT_FALSE(peer->OnDrop(&objects, at(a3)));
    EXPECT_FALSE(peer->OnDrop(&empty, at(a2)));
    EXPECT_TRUE(a2->droppedData.empty());
    EXPECT_TRUE(peer->OnDrop(&objects, at(a2)));
    EXPECT_EQ(a2->droppedData, (std::vector<DragAndDrop::Objects*>{&objects}));

    // Meanwhile the hover-expand timer runs.
    ASSERT_FALSE(a1->IsExpanded());
    (void)peer->OnDragOver(&objects, at(a1));
    (void)RunLoopUntil([this] { return a1->IsExpanded(); });
    EXPECT_TRUE(a1->IsExpanded());
    peer->OnDragLeave();
}

TEST_F(XTreeCtrlGuiTest, ArrowKeysNeverStopOnASeparator)
{
    // The rows run a3, sep, b, so one Down has to pass over sep and one Up has to come back the
    // same way, with the selection following the caret.
    Click(LabelPoint(a3));
    Type(WXK_DOWN);
    EXPECT_EQ(peer->GetCaret(), b->GetHandle());
    EXPECT_EQ(Selected(), (Labels{"b"}));
    Type(WXK_UP);
    EXPECT_EQ(peer->GetCaret(), a3->GetHandle());
    EXPECT_EQ(Selected(), (Labels{"a3"}));
}

TEST_F(XTreeCtrlGuiTest, KeysDeliverItemCommands)
{
    // Static so that the handler, a lambda without captures, can reach it; it therefore has to be
    // cleared at the start.
    static std::vector<int> commands;
    commands.clear();
    a2->SetHandler(nullptr, [](QControlsSupervisor*, QTreeItem*, int command)
                   { commands.push_back(command); });
    Click(LabelPoint(a2));
    Type(WXK_DELETE);
    Type('c', wxMOD_CONTROL);
    Type('x', wxMOD_CONTROL);
    Type('v', wxMOD_CONTROL);
    EXPECT_EQ(commands, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(XTreeCtrlGuiTest, RefusedLabelEditReopensWithTheRefusedTextSelected)
{
    a2->refuseRename = true;
    widget->SetFocus();
    (void)RunLoopUntil([this] { return wxWindow::FindFocus() == widget; });
    // Typed keys go to the window that has the focus, so the test waits for the editor to have it
    // before Return is sent.
    wxTextCtrl* editor = widget->EditLabel(wxTreeItemId(a2->GetHandle()));
    ASSERT_NE(editor, nullptr);
    (void)RunLoopUntil([editor] { return wxWindow::FindFocus() == editor; });
    editor->SetValue("bad name");
    wxUIActionSimulator input;
    (void)input.Char(WXK_RETURN);
    // The open editor alone would satisfy the first condition at once. The recorded edit shows
    // that Return was handled, and the next wait then looks for the reopened state by its text and
    // full selection, 0 to 8 for "bad name".
    ASSERT_TRUE(
        RunLoopUntil([&] { return widget->GetEditControl() != nullptr && !a2->edits.empty(); }));
    (void)RunLoopUntil(
        [&]
        {
            long first = 0;
            long last = 0;
            widget->GetEditControl()->GetSelection(&first, &last);
            return widget->GetEditControl()->GetValue() == "bad name" && first == 0 &&
                   last == long(std::string("bad name").size());
        });
    wxTextCtrl* reopened = widget->GetEditControl();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetValue(), "bad name");
    long from = 0;
    long to = 0;
    reopened->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, long(std::string("bad name").size()));
    EXPECT_EQ(LabelOf(a2), "a2");
    EXPECT_EQ(a2->edits, (Labels{"bad name"}));
    // Ends the edit with the changes discarded, so the refused text is not left in an open editor
    // when the frame is deleted.
    widget->EndEditLabel(wxTreeItemId(a2->GetHandle()), true);
    RunLoopFor(60ms);
}

TEST_F(XTreeCtrlGuiTest, WithCollapsibleOffNothingCollapses)
{
    tree->SetCollapsible(false);
    ASSERT_TRUE(a->IsExpanded());
    Click(ButtonPoint(a));
    EXPECT_TRUE(a->IsExpanded()) << "expand button";
    wxUIActionSimulator input;
    (void)input.MouseMove(ButtonPoint(a));
    const int ups = leftUps;
    (void)input.MouseDblClick();
    // A double click brings two releases, so both are awaited before the state is checked.
    AwaitLeftUps(ups + 2);
    EXPECT_TRUE(a->IsExpanded()) << "double click";
    Click(LabelPoint(a));
    Type(WXK_LEFT);
    EXPECT_TRUE(a->IsExpanded()) << "keyboard";

    tree->SetCollapsible(true);
    // The same click now collapses the item, which shows that the earlier one did reach the button
    // and was held back by the setting.
    Click(ButtonPoint(a));
    EXPECT_FALSE(a->IsExpanded()) << "collapsible again";
}

TEST_F(XTreeCtrlGuiTest, PaintsImagesStylesSeparatorsAndExtras)
{
    constexpr int kGreen = 990401;
    constexpr int kOrange = 990402;
    const std::vector<std::uint8_t> green = MakePng(0, 160, 0);
    const std::vector<std::uint8_t> orange = MakePng(255, 140, 0);
    BitmapResources::Add({kGreen, green});
    BitmapResources::Add({kOrange, orange});
    // The indices are asserted because SetImage below refers to them: 1, the orange one, for a2
    // and 0, the green one, for the others.
    ASSERT_EQ(tree->AddImage(kGreen), 0);
    ASSERT_EQ(tree->AddImage(kOrange), 1);
    for (Node* node : {a, a1, a2, a3, b})
        node->SetImage(node == a2 ? 1 : 0);
    a1->SetBold(true);
    a3->SetTextColor(200, 0, 0);
    a2->mark = true;
    AwaitPaint();

    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(widget, size);
    // The image is only written out for someone to look at; the checks below read the grabbed
    // pixels.
    wxImage shot(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            // Pixels lie row by row, each as 0xRRGGBB. In a grab 200 wide, the pixel at x 5, y 2
            // has index 405.
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            shot.SetRGB(x, y, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
        }
    (void)shot.SaveFile((OutputFolder() / "tree_painting.png").string(), wxBITMAP_TYPE_PNG);
    const auto at = [&](int x, int y)
    { return pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)]; };

    wxRect label;
    ASSERT_TRUE(widget->GetBoundingRect(wxTreeItemId(a2->GetHandle()), label, true));
    EXPECT_EQ(at(label.GetRight() + 6, label.y + label.height / 2), 0xFF00FFu) << "extra mark";
    wxRect row;
    ASSERT_TRUE(widget->GetBoundingRect(wxTreeItemId(sep->GetHandle()), row, false));
    // The colour comes from the system settings, so the check holds under whatever theme the test
    // runs. It is probed in the middle of the row, and at x 5 it must be absent.
    const std::uint32_t line = ToRGB(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    EXPECT_EQ(at(size.x / 2, row.y + row.height / 2), line) << "separator";
    EXPECT_NE(at(5, row.y + row.height / 2), line) << "separator starts 10 pixels in";
    // The images: orange on a2's row, green on b's, white left transparent.
    wxRect full;
    ASSERT_TRUE(widget->GetBoundingRect(wxTreeItemId(a2->GetHandle()), full, false));
    // The image sits between the start of the row and the label, so that stretch is scanned at mid
    // height. 0xFF8C00 is the 255, 140, 0 the orange image was made with.
    bool orangeSeen = false;
    for (int x = full.x; x < label.x; ++x)
        orangeSeen = orangeSeen || at(x, full.y + full.height / 2) == 0xFF8C00u;
    EXPECT_TRUE(orangeSeen);
    // The resources were added through static calls and would stay for later tests if not removed.
    BitmapResources::Remove(kGreen);
    BitmapResources::Remove(kOrange);
}
/// The fixture's tree emptied and filled with 200 top-level items "a0", "b1", ... "z25", "a26"
/// ...: the item at index i starts with letter i % 26 and goes on with its index.
class XTreeCtrlLongGuiTest : public XTreeCtrlGuiTest
{
protected:
    // Runs after the base constructor, so the tree is already shown and bound. The pointers a to b
    // no longer stand for items in the tree from here on; tests use items instead.
    XTreeCtrlLongGuiTest()
    {
        tree->DeleteAllItems();
        for (int i = 0; i < 200; ++i)
        {
            // Index 106 gives "c106", as 106 % 26 is 2, and index 199 gives "r199". The search and
            // selection tests rely on these labels.
            const std::string label = char('a' + i % 26) + std::to_string(i);
            items.push_back(new Node(tree, label.c_str()));
        }
        widget->SetFocus();
        (void)RunLoopUntil([this] { return wxWindow::FindFocus() == widget; });
        AwaitPaint(); // laid out
    }

    void Key(int key, int modifiers = 0) { Type(key, modifiers); }
    /// The index of the caret item; -1 when none.
    int Caret() const
    {
        // Compares native handles, and covers only the 200 items: a caret on a separator that a
        // test has added gives -1.
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (items[i]->GetHandle() == peer->GetCaret())
                return int(i);
        }
        return -1;
    }
    /// Whether the item's row lies whole in the client area.
    bool RowShown(int index) const
    {
        // GetBottom is the last pixel row inside the rectangle, hence the strict comparison: in a
        // client area 160 high, a row of 16 at y 144 ends at 159 and still counts as whole.
        wxRect row;
        return widget->GetBoundingRect(wxTreeItemId(items[std::size_t(index)]->GetHandle()), row,
                                       false) &&
               row.y >= 0 && row.GetBottom() < widget->GetClientSize().y;
    }
    /// The rows the client area shows whole.
    int PageRows() const
    {
        // Item 0 is measured, so this has to be called while the list is scrolled to the top. The
        // division drops a row cut off at the bottom: 160 pixels with rows of 18 give 8.
        wxRect row;
        EXPECT_TRUE(widget->GetBoundingRect(wxTreeItemId(items[0]->GetHandle()), row, false));
        return widget->GetClientSize().y / row.height;
    }
    // Both ends are included: 2 to 4 gives "c2", "d3", "e4".
    Labels Range(int from, int to) const
    {
        Labels out;
        for (int i = from; i <= to; ++i)
            out.push_back(LabelOf(items[std::size_t(i)]));
        return out;
    }

    std::vector<Node*> items;
};

TEST_F(XTreeCtrlLongGuiTest, HomeEndAndPageKeysMoveTheCaretAndItsSelection)
{
    const int step = PageRows() - 1;
    // A step above 1 tells paging apart from moving by one row, and the bound below keeps the
    // moves from the top clear of the end of the list.
    ASSERT_GT(step, 1);
    ASSERT_LT(3 * step, 199);
    // Starting on row 1 makes the first End and the first Home real moves.
    Click(LabelPoint(items[1]));
    ASSERT_EQ(Caret(), 1);
    struct Move
    {
        int key;
        int caret;
    };
    // Page keys move by one page less a row and stop at either end.
    const Move moves[] = {{WXK_END, 199},         {WXK_HOME, 0},
                          {WXK_PAGEDOWN, step},   {WXK_PAGEDOWN, 2 * step},
                          {WXK_PAGEUP, step},     {WXK_PAGEUP, 0},
                          {WXK_PAGEUP, 0},        {WXK_END, 199},
                          {WXK_PAGEUP, 199 - step}, {WXK_PAGEDOWN, 199},
                          {WXK_PAGEDOWN, 199}};
    // With 10 whole rows the step is 9 and the caret goes 199, 0, 9, 18, 9, 0, 0, 199, 190, 199,
    // 199. The repeated values are keys pressed at an end, where the caret stays.
    for (const Move& move : moves)
    {
        SCOPED_TRACE(::testing::Message() << "key " << move.key << " to " << move.caret);
        g_actions = 0;
        Key(move.key);
        EXPECT_EQ(Caret(), move.caret);
        EXPECT_EQ(Selected(), Range(move.caret, move.caret));
        EXPECT_TRUE(RowShown(move.caret));
        // The count was reset before the key, so this asks for exactly one action per key, also
        // when the caret was already at the end.
        EXPECT_EQ(g_actions, 1);
        EXPECT_EQ(tree->GetClickedItem(), items[std::size_t(move.caret)]);
    }
}

TEST_F(XTreeCtrlLongGuiTest, ShiftExtendsFromTheAnchorAndCtrlKeepsTheSelection)
{
    tree->SetMultipleSelection(true);
    const int step = PageRows() - 1;
    Click(LabelPoint(items[2]));
    // With a step of 9 this selects rows 2 to 11. Shift+Home then replaces that range with 0 to 2,
    // since both ranges start from the clicked row 2.
    Key(WXK_PAGEDOWN, wxMOD_SHIFT);
    EXPECT_EQ(Selected(), Range(2, 2 + step));
    Key(WXK_HOME, wxMOD_SHIFT);
    EXPECT_EQ(Selected(), Range(0, 2)) << "the anchor stays at the clicked item";
    Key(WXK_END, wxMOD_CONTROL);
    Labels kept = Range(0, 2);
    // Ctrl+End adds the last row to what was selected and keeps the rest.
    kept.push_back("r199");
    EXPECT_EQ(Caret(), 199);
    EXPECT_EQ(Selected(), kept);
    Key(WXK_PAGEUP);
    EXPECT_EQ(Selected(), Range(199 - step, 199 - step)) << "a plain key selects alone";
}

TEST_F(XTreeCtrlLongGuiTest, HomeAndEndPassOverSeparators)
{
    // The separators are not in items, so caret index 0 still means "a0", now the second row, and
    // 199 the row above the bottom separator.
    auto* top = new Node(tree, "", 1, false);
    top->separator = true;
    auto* bottom = new Node(tree, "");
    bottom->separator = true;
    AwaitPaint();
    Click(LabelPoint(items[5]));
    Key(WXK_HOME);
    EXPECT_EQ(Caret(), 0);
    Key(WXK_END);
    EXPECT_EQ(Caret(), 199);
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(Caret(), 199);
}

/// Time that moves only when the test says.
class StillClock : public QClock
{
public:
    // Installs itself for its own lifetime and puts the earlier clock back at the end. As a local
    // of the test it is gone before the fixture is torn down.
    StillClock() : m_previous(QClock::Install(this)) {}
    ~StillClock() override { (void)QClock::Install(m_previous); }
    TimePoint Now() override { return now; }

    // Declared before m_previous and so initialised first: the time is set by the time Install
    // makes this clock reachable.
    TimePoint now = TimePoint() + std::chrono::hours(1);

private:
    QClock* m_previous;
};

TEST_F(XTreeCtrlLongGuiTest, TypingFindsTheNextItemByItsPrefixUntilAPause)
{
    StillClock clock;
    Click(LabelPoint(items[0]));
    struct Typed
    {
        std::chrono::milliseconds pause; // since the key before
        int key;
        int modifiers;
        int caret;
    };
    // A letter returns every 26 rows: c at 2, 28, 54, 80, 106 and 132. From caret 2, "c1" passes
    // 28, 54 and 80 and lands on 106, which "c10" still matches. A pause of 900 ms continues the
    // prefix and one of 1100 ms starts a new one. From 199 no r follows, so the search wraps to
    // 17.
    const Typed typed[] = {
        {2000ms, 'c', 0, 2},             // below the caret
        {300ms, '1', 0, 106},            // "c1": the first label that starts so
        {300ms, '0', 0, 106},            // "c10": the caret still matches
        {1500ms, 'c', 0, 132},           // a new search, from below the caret
        {100ms, 'x', 0, 132},            // "cx" matches nothing: the caret stays
        {900ms, 'a', wxMOD_SHIFT, 132},  // still "cxa"
        {1100ms, 'a', wxMOD_SHIFT, 156}, // "A" ignores case
        {2000ms, 'r', 0, 173},
        {300ms, '1', 0, 173},
        {300ms, '9', 0, 199},            // "r19"
        {2000ms, 'r', 0, 17},            // no "r" below: from the top again
    };
    for (const Typed& step : typed)
    {
        SCOPED_TRACE(::testing::Message() << "key " << char(step.key) << " to " << step.caret);
        // Moved on before the key is sent, so the tree sees exactly this pause, however long the
        // event loop really takes.
        clock.now += step.pause;
        Key(step.key, step.modifiers);
        EXPECT_EQ(Caret(), step.caret);
        EXPECT_EQ(Selected(), Range(step.caret, step.caret));
        EXPECT_TRUE(RowShown(step.caret));
    }
}
} // namespace
