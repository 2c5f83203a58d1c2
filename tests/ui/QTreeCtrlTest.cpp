/*
 * Runs a tree control over a fake native peer and checks insertion order, searching, selection,
 * dropping, the clipboard, deletion and change tracking. Most tests share one fixture of six
 * items, and their expected results depend on its nesting and type numbers. The test item
 * overrides the drag, drop and paste hooks, so a test chooses the answers and then reads what the
 * tree passed in. Items belong to the tree and the tree to the supervisor, so tests create them
 * with new and delete only where deletion is the subject.
 */
#include "ui/QTreeCtrl.h"

#include "FakeTreePeer.h"
#include "base/NFilePath.h"
#include "ui/QControlsSupervisor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/// An item whose answers the test sets; it counts its own destruction.
class Item : public QTreeItem
{
public:
    Item(QTreeItem* parent, const char* label, int type = 1, QTreeItem* after = nullptr)
        : QTreeItem(parent, after, false)
    {
        SetType(type);
        SetText(label);
    }
    Item(QTreeCtrl* tree, const char* label, int type = 1)
        : QTreeItem(tree, nullptr, false, true)
    {
        SetType(type);
        SetText(label);
    }
    ~Item() override
    {
        // Null unless a test watches destruction, so other items go without a trace.
        if (destroyed != nullptr)
            destroyed->push_back(label);
    }

    bool CanDrag() override { return draggable; }
    bool CanAccept(QTreeItem* item, bool copy) override
    {
        // Calling an empty std::function would throw, so an item without a callback refuses
        // everything.
        return accept ? accept(item, copy) : false;
    }
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& /*message*/) override
    {
        // Only records the call. Nothing is moved and newItems stays empty, so a paste leaves the
        // tree as it was.
        dropped.assign(items.begin(), items.end());
        dropFlags = flags;
        (void)newItems;
        return true;
    }
    bool FilterPaste(QTreeItemArray& items) override
    {
        // Without a callback the array passes through unchanged.
        if (filter)
            filter(items);
        return true;
    }

    // Stays empty until a test fills it, because the constructor parameters of the same name go to
    // SetText only. The destructor reports this copy, so it needs no text from the tree while the
    // item is going.
    std::string label;
    bool draggable = true;
    std::function<bool(QTreeItem*, bool)> accept;
    std::function<void(QTreeItemArray&)> filter;
    std::vector<QTreeItem*> dropped;
    // -1 means no drop happened; 0 would not do, since that is what a cut passes.
    int dropFlags = -1;
    std::vector<std::string>* destroyed = nullptr;
};

std::vector<std::string> Labels(const QTreeItemArray& items)
{
    std::vector<std::string> out;
    NString text;
    for (QTreeItem* item : items)
    {
        // Each call overwrites the shared buffer, so the text is copied out before the next item.
        item->GetText(text);
        out.emplace_back(text.GetText());
    }
    return out;
}

QTreeItemArray Array(std::initializer_list<QTreeItem*> items)
{
    QTreeItemArray out;
    for (QTreeItem* item : items)
        (void)out.Add(item);
    return out;
}

/// Tree 1600 over a fake peer:
///   a (1)            b (2)
///     a1 (1)           b1 (3)
///       a11 (2)
///     a2 (2)
class QTreeCtrlFixture : public ::testing::Test
{
protected:
    QTreeCtrlFixture()
    {
        peer = new FakeTreePeer;
        tree = new QTreeCtrl(peer, &supervisor, 1600);
        a = new Item(tree, "a", 1);
        a1 = new Item(a, "a1", 1);
        a11 = new Item(a1, "a11", 2);
        a2 = new Item(a, "a2", 2);
        b = new Item(tree, "b", 2);
        b1 = new Item(b, "b1", 3);
        // The labels are copied once the tree stands, so tests can look items up by name and
        // recognise them after destruction.
        for (Item* item : {a, a1, a11, a2, b, b1})
            item->label = Label(item);
        // Building the tree counts as a change. Clearing the flag lets a test see only the changes
        // it makes itself.
        tree->SetModified(false);
    }

    static std::string Label(const QTreeItem* item)
    {
        NString text;
        item->GetText(text);
        return text.GetText();
    }
    // Adds to the selection rather than replacing it, so several items can be selected at once.
    void Select(std::initializer_list<Item*> items)
    {
        for (Item* item : items)
            item->SetSelected(nullptr, true);
    }

    QControlsSupervisor supervisor;
    FakeTreePeer* peer = nullptr; // owned by tree
    QTreeCtrl* tree = nullptr;    // owned by supervisor
    Item* a = nullptr;
    Item* a1 = nullptr;
    Item* a11 = nullptr;
    Item* a2 = nullptr;
    Item* b = nullptr;
    Item* b1 = nullptr;
};

// Starting from a1, a2, the first insertion has no after item and goes to the end. The second
// names the parent itself and goes to the front, and the third names a1 and lands between a1 and
// a2.
TEST_F(QTreeCtrlFixture, InsertsAfterTheAfterItemFirstAfterTheParentElseLast)
{
    new Item(a, "last");
    new Item(a, "first", 1, a);
    new Item(a, "middle", 1, a1);
    QTreeItemArray children;
    a->GetChildren(children, 0, 0);
    EXPECT_EQ(Labels(children),
              (std::vector<std::string>{"first", "a1", "middle", "a2", "last"}));
    EXPECT_TRUE(tree->IsModified());
}

struct FindCase
{
    const char* name;
    std::string label;
    // 0 passes any type; another value must equal the item's type.
    int filter;
    // 4 also searches below the top level; 5 does so among selected items only.
    int options;
    std::vector<const char*> selected;
    const char* expected; // null: none
};

class QTreeCtrlFind : public QTreeCtrlFixture, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(QTreeCtrlFind, AppliesTheFilterExactlyAndTheOptions)
{
    for (Item* item : {a, a1, a11, a2, b, b1})
    {
        for (const char* name : GetParam().selected)
        {
            if (item->label == name)
                item->SetSelected(nullptr, true);
        }
    }
    // A null start searches the whole tree from its top level.
    QTreeItem* found =
        tree->FindItem(nullptr, GetParam().label.c_str(), GetParam().filter, GetParam().options);
    if (GetParam().expected == nullptr)
    {
        EXPECT_EQ(found, nullptr);
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Label(found), GetParam().expected);
}

// Type 2 of b shares a bit with filter 3 but does not equal it, so b is not found. With options 5
// the search goes down only through selected items: selecting a11 alone does not reach it, while
// selecting a, a1 and a11 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, QTreeCtrlFind,
    ::testing::Values(
        FindCase{"AnyTypeTopLevel", "b", 0, 0, {}, "b"},
        FindCase{"NotBelowWithoutRecursion", "a11", 0, 0, {}, nullptr},
        FindCase{"DepthFirst", "a11", 0, 4, {}, "a11"},
        // a1 has type 1; filter 3 would pass a type 3 item by bits, but the search is exact.
        FindCase{"FilterIsExactWithoutOption2", "b1", 1, 4, {}, nullptr},
        FindCase{"ExactTypeFound", "b1", 3, 4, {}, "b1"},
        FindCase{"BitsOfAnotherTypeDoNotPass", "b", 3, 4, {}, nullptr},
        FindCase{"SelectedOnlySkipsUnselectedChildren", "a11", 0, 5, {"a11"}, nullptr},
        FindCase{"SelectedOnlyThroughSelectedParents", "a11", 0, 5, {"a", "a1", "a11"},
                 "a11"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both a and a1 have type 1 and fail filter 2, yet a11 and a2 below them are collected. Failing
// the filter leaves out the item, not its subtree.
TEST_F(QTreeCtrlFixture, CollectsDescendantsAlsoBelowItemsThatDoNotPass)
{
    QTreeItemArray items;
    // Without the exact option every bit of the filter must be set: b1 (3) passes filter 2.
    tree->GetItems(items, 2, QTreeItem::kRecursive);
    EXPECT_EQ(Labels(items), (std::vector<std::string>{"a11", "a2", "b", "b1"}));
    // Collecting appends.
    tree->CollectItems(b, items, 2, QTreeItem::kExactType);
    // Below b the exact filter adds nothing, because b1 has type 3. Below a it adds a2 but not
    // a11, since recursion is not asked for. a2 now stands in the list twice: appending does not
    // look for duplicates.
    tree->CollectItems(a, items, 2, QTreeItem::kExactType);
    EXPECT_EQ(Labels(items), (std::vector<std::string>{"a11", "a2", "b", "b1", "a2"}));
}

struct DropCase
{
    const char* name;
    std::vector<int> dragged; // indexes into {a1, a11, a2, b1}
    int notDraggable;         // index, or -1
    int target;               // index into the same list
    bool expected;
};

class QTreeCtrlCanDrop : public QTreeCtrlFixture, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(QTreeCtrlCanDrop, FollowsTheDropRule)
{
    Item* items[] = {a1, a11, a2, b1};
    // Every candidate accepts everything, so a refusal can only come from the other conditions.
    for (Item* item : items)
        item->accept = [](QTreeItem*, bool) { return true; };
    if (GetParam().notDraggable >= 0)
        items[GetParam().notDraggable]->draggable = false;
    QTreeItemArray dragged;
    for (int index : GetParam().dragged)
        (void)dragged.Add(items[index]);
    EXPECT_EQ(QTreeCtrl::CanDrop(dragged, items[GetParam().target], false), GetParam().expected);
}

// In TargetIsDragged, b1 is both dragged and target, and is refused although its callback says
// yes. An empty list passes, since it holds no item that could fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, QTreeCtrlCanDrop,
    ::testing::Values(DropCase{"AllAccepted", {0, 2}, -1, 3, true},
                      DropCase{"TargetIsDragged", {0, 3}, -1, 3, false},
                      DropCase{"OneCannotBeDragged", {0, 2}, 2, 3, false},
                      DropCase{"EmptyList", {}, -1, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QTreeCtrlFixture, CanDropAsksTheTargetForEveryItem)
{
    // One refused item is enough to refuse the whole list: a1 passes alone but not together with
    // a2.
    b->accept = [this](QTreeItem* item, bool) { return item != a2; };
    EXPECT_TRUE(QTreeCtrl::CanDrop(Array({a1}), b, false));
    EXPECT_FALSE(QTreeCtrl::CanDrop(Array({a1, a2}), b, false));
}

TEST_F(QTreeCtrlFixture, ClipboardHoldsEverySelectedItemOfExactlyTheSourcesType)
{
    // a2 and b are type 2, a11 type 2 but not selected, b1 type 3 (bits 1 and 2).
    Select({a2, b, b1, a});
    // The source b sets the type to match. a2 is held as well because it is selected and has type
    // 2; a (1) and b1 (3) are selected but differ.
    QTreeCtrl::Clipboard& clipboard = tree->GetClipboard();
    EXPECT_FALSE(clipboard.Set(b, QTreeCtrl::Clipboard::kCut));
    QTreeItemArray held;
    clipboard.GetItems(held);
    EXPECT_EQ(Labels(held), (std::vector<std::string>{"a2", "b"}));
    EXPECT_EQ(clipboard.GetMode(), QTreeCtrl::Clipboard::kCut);
}

TEST_F(QTreeCtrlFixture, DestroyedItemLeavesTheClipboardAndTheModeStays)
{
    Select({a2, b});
    QTreeCtrl::Clipboard& clipboard = tree->GetClipboard();
    (void)clipboard.Set(b, QTreeCtrl::Clipboard::kCopy);
    // The clipboard holds a2 at this moment, so deleting the item must also take it off the
    // clipboard, or a pointer to a destroyed item would remain.
    EXPECT_TRUE(a2->Delete(true, true));
    QTreeItemArray held;
    clipboard.GetItems(held);
    EXPECT_EQ(Labels(held), (std::vector<std::string>{"b"}));
    EXPECT_EQ(clipboard.GetMode(), QTreeCtrl::Clipboard::kCopy);

    // Through a filter too: the target drops an item, the mode is kept.
    a1->filter = [](QTreeItemArray& items) { items.SetCount(0); };
    clipboard.Filter(a1);
    // The array still contains b from the call before, so a count of 0 also shows that GetItems
    // replaces the contents, unlike CollectItems, which appends.
    clipboard.GetItems(held);
    EXPECT_EQ(held.GetCount(), 0);
    EXPECT_EQ(clipboard.GetMode(), QTreeCtrl::Clipboard::kCopy);
    // Losing its items left the mode alone; Clear is the step that resets it.
    clipboard.Clear();
    EXPECT_EQ(clipboard.GetMode(), QTreeCtrl::Clipboard::kEmpty);
}

struct PasteCase
{
    const char* name;
    int mode;
    // The flags the target's DropItems should receive: 4 for a copy, 0 for a cut.
    int expectedFlags;
};

class QTreeCtrlPaste : public QTreeCtrlFixture, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(QTreeCtrlPaste, OffersACopyAsACopyAndACutAsAMove)
{
    Select({a2});
    (void)tree->GetClipboard().Set(a2, GetParam().mode);
    b->accept = [](QTreeItem*, bool) { return true; };
    b->filter = [](QTreeItemArray&) {};
    // Starts at -1 so that the expected 0 proves Paste writes the count on success too.
    int refused = -1;
    NString message;
    EXPECT_TRUE(tree->Paste(b, refused, message));
    EXPECT_EQ(b->dropped, (std::vector<QTreeItem*>{a2}));
    EXPECT_EQ(b->dropFlags, GetParam().expectedFlags);
    EXPECT_EQ(refused, 0);
    // Pasting does not use up the clipboard: the mode is unchanged afterwards, for a cut as well.
    EXPECT_EQ(tree->GetClipboard().GetMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, QTreeCtrlPaste,
                         ::testing::Values(PasteCase{"Copy", QTreeCtrl::Clipboard::kCopy, 4},
                                           PasteCase{"Cut", QTreeCtrl::Clipboard::kCut, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QTreeCtrlFixture, CutParentPastedOntoItsOwnDescendantIsRefused)
{
    Select({a, b});
    (void)tree->GetClipboard().Set(a, QTreeCtrl::Clipboard::kCut); // holds a (type 1) only
    // The target accepts anything, so the refusal comes from a being an ancestor of a11. Moving a
    // below itself would cut its subtree off from the tree.
    a11->accept = [](QTreeItem*, bool) { return true; };
    int refused = 0;
    NString message;
    EXPECT_FALSE(tree->Paste(a11, refused, message));
    // The refusal comes before the drop: DropItems never received the item, and the one held item
    // is counted as refused.
    EXPECT_TRUE(a11->dropped.empty());
    EXPECT_EQ(refused, 1);
}

TEST_F(QTreeCtrlFixture, SetImageSetsBothImagesOnceForTheSameNormalImage)
{
    a->SetImage(3);
    FakeTreePeer::Node* node = FakeTreePeer::NodeOf(a);
    // Taken after the first image is set, so only the calls below are counted.
    const int changes = node->imageChanges;
    a->SetImage(5);
    EXPECT_EQ(node->image, 5);
    EXPECT_EQ(node->selectedImage, 5);
    a->SetImage(5);
    // Two calls with 5 make one change. The next call repeats the normal image but names 6 for the
    // selected one, and that must still get through.
    EXPECT_EQ(node->imageChanges, changes + 1);
    a->SetImage(5, 6);
    EXPECT_EQ(node->selectedImage, 6);
}

TEST_F(QTreeCtrlFixture, DeleteChildrenWithoutChildrenIsTrueAndLeavesTheTreeUnmodified)
{
    // The leaf goes first, while the tree is still unmodified. True means that no child is left,
    // not that one was deleted.
    EXPECT_TRUE(a11->DeleteChildren(false));
    EXPECT_FALSE(tree->IsModified());
    EXPECT_TRUE(a->DeleteChildren(false));
    EXPECT_TRUE(tree->IsModified());
    EXPECT_EQ(tree->GetFirstChild(a), nullptr);
}

TEST_F(QTreeCtrlFixture, DeletingASubtreeDestroysItFromTheLeavesUp)
{
    std::vector<std::string> destroyed;
    for (Item* item : {a, a1, a11, a2})
        item->destroyed = &destroyed;
    EXPECT_TRUE(tree->DeleteItem(a, true));
    // Children go before their parent, so an item's parent still exists while the item is
    // destroyed. The two nodes left are b and b1.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a11", "a1", "a2", "a"}));
    EXPECT_EQ(peer->GetNodeCount(), 2);
    EXPECT_FALSE(tree->DeleteItem(nullptr, true));
}

TEST_F(QTreeCtrlFixture, RemoveAncestorsOfKeepsTheItemAndOthersInOrder)
{
    QTreeItemArray list = Array({b, a, a11, a2, a1});
    // The ancestors of a11 are a1 and a, and both go wherever they stand in the list. a2 stays
    // although its parent a is removed.
    a11->RemoveAncestorsOf(list);
    EXPECT_EQ(Labels(list), (std::vector<std::string>{"b", "a11", "a2"}));
}

TEST_F(QTreeCtrlFixture, RemoveItemsWithListedParentLooksAtTheDirectParentOnly)
{
    QTreeItemArray list = Array({a11, a, a2, b1});
    // a2 goes because a is listed. a11 stays, since its direct parent a1 is not listed even though
    // a is, and b1 stays because b is missing.
    QTreeItem::RemoveItemsWithListedParent(list);
    EXPECT_EQ(Labels(list), (std::vector<std::string>{"a11", "a", "b1"}));
}

TEST_F(QTreeCtrlFixture, SetModifiedWhileNotTrackingChangesNothing)
{
    // The result matches the setting before the call: true here, false when tracking is turned on
    // again below. Turning it on does not make up for the change missed meanwhile.
    EXPECT_TRUE(tree->SetTrackChanges(false));
    const NTime before = tree->GetChangeTime();
    tree->SetModified(true);
    EXPECT_FALSE(tree->IsModified());
    EXPECT_EQ(tree->GetChangeTime().GetFileTime(), before.GetFileTime());
    EXPECT_FALSE(tree->SetTrackChanges(true));
    EXPECT_FALSE(tree->IsModified());
}

TEST_F(QTreeCtrlFixture, LabelPathRunsBelowTheStop)
{
    struct Case
    {
        const QTreeItem* item;
        const QTreeItem* stop;
        const char* expected;
    };
    // The stop itself is left out of the path. A stop that is no ancestor, such as b for a11, does
    // not end the walk, so the path starts at the top with a.
    const Case cases[] = {{a11, nullptr, "a1/a11"}, {a11, a1, "a11"}, {b1, nullptr, "b/b1"},
                          {a11, b, "a/a1/a11"}};
    for (const Case& c : cases)
    {
        NFilePath path;
        // Old content that must be gone afterwards, because the path is replaced and not extended.
        path.Append("x");
        c.item->GetLabelPath(path, c.stop);
        EXPECT_STREQ(path.GetText(), c.expected);
    }
}

TEST_F(QTreeCtrlFixture, CascadedSelectionFollowsTheSubtree)
{
    a->SelectWithDescendants(nullptr);
    for (Item* item : {a, a1, a11, a2})
        EXPECT_TRUE(item->IsSelected()) << item->label;
    a11->DeselectWithDescendants(nullptr);
    EXPECT_FALSE(a11->IsSelected());
    // a1 lost its only selected child and follows it.
    EXPECT_FALSE(a1->IsSelected());
    // a still has a2 selected below it, so the deselection stops at a1.
    EXPECT_TRUE(a->IsSelected());
}

TEST_F(QTreeCtrlFixture, ItemsGoWithTheControlOrWithThePeer)
{
    std::vector<std::string> destroyed;
    for (Item* item : {a, a1, a11, a2, b, b1})
        item->destroyed = &destroyed;
    // The clipboard holds b while the tree goes, so the teardown has to cope with a filled
    // clipboard.
    Select({b});
    (void)tree->GetClipboard().Set(b, QTreeCtrl::Clipboard::kCopy);
    delete tree;
    // Here parents go before their children, the reverse of DeleteItem. A destructor must not
    // count on one fixed order.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "a1", "a11", "a2", "b", "b1"}));

    // The peer first, as when the native window goes.
    auto* other = new FakeTreePeer;
    auto* second = new QTreeCtrl(other, &supervisor, 1601);
    auto* item = new Item(second, "x");
    destroyed.clear();
    item->label = "x";
    item->destroyed = &destroyed;
    // Deleting the peer takes both the items and the control with it, so the supervisor must no
    // longer find 1601.
    delete other;
    EXPECT_EQ(destroyed, (std::vector<std::string>{"x"}));
    EXPECT_EQ(supervisor.FindControl(1601), nullptr);
}

TEST_F(QTreeCtrlFixture, DeleteAllItemsDetachesTheTreeMeanwhile)
{
    std::vector<bool> detached;
    struct Watch : Item
    {
        using Item::Item;
        // The base part is still intact in this destructor, so the item can still ask for its
        // tree.
        ~Watch() override { seen->push_back(GetTreeCtrl()->IsDetached()); }
        std::vector<bool>* seen = nullptr;
    };
    auto* watch = new Watch(tree, "w");
    watch->seen = &detached;
    tree->DeleteAllItems();
    // Six other items go too, but only the watching one records, hence a single entry.
    EXPECT_EQ(detached, (std::vector<bool>{true}));
    EXPECT_FALSE(tree->IsDetached());
    EXPECT_EQ(tree->GetFirstItem(), nullptr);
    EXPECT_TRUE(tree->IsModified());
}

TEST_F(QTreeCtrlFixture, FreezeAndThawReachThePeerButNotWhileTheTreeIsTornDown)
{
    tree->Freeze();
    tree->Freeze();
    tree->Thaw();
    // Nested calls are passed on one by one, so the peer sees two freezes and, so far, one thaw.
    EXPECT_EQ(peer->freezes, 2);
    EXPECT_EQ(peer->thaws, 1);
    tree->Thaw();
    EXPECT_EQ(peer->thaws, 2);

    // An item going with the whole tree finds no peer to freeze.
    struct Freezing : Item
    {
        using Item::Item;
        ~Freezing() override
        {
            GetTreeCtrl()->Freeze();
            GetTreeCtrl()->Thaw();
        }
    };
    (void)new Freezing(tree, "f");
    tree->DeleteAllItems();
    // The destructor called both methods during the teardown, yet the counts still stand at 2.
    EXPECT_EQ(peer->freezes, 2);
    EXPECT_EQ(peer->thaws, 2);
}

TEST_F(QTreeCtrlFixture, TypedGetterFindsTheTree)
{
    EXPECT_EQ(supervisor.GetTreeCtrl(1600), tree);
    EXPECT_EQ(tree->AsTreeCtrl(), tree);
}
} // namespace
