/*
 * Checks how class entries in the tree are linked to the run items they stand for. A run item's
 * manager lists its entries as direct links, and the managers of the match sets above it list the
 * same entries as indirect ones. The tests remove, transfer and relabel items and then compare
 * these lists with what the tree still holds. The last group checks that an entry leaves its
 * manager's list when deleted alone, but not when the whole tree is cleared.
 */
#include "workspace/LinkItems.h"

#include "ItemTreeFixture.h"
#include "base/NStr.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The sample tree with s1 in C1 and in C2:
///   A / Match / S (s2, s1), D (d1, d2), r1, r2;  Class / G / C1 (s1, d1, r2), C2 (s2, s1)
class LinkTreeTest : public ItemTreeTest
{
protected:
    // The extra entry is added before the project is shown, so its item is created and linked
    // together with all the others.
    LinkTreeTest() : t(p)
    {
        (void)t.c2->AddGel(t.s1, Tree<NClass>::kLast);
        project = ShowProject();
    }

    // The reference is taken without a check, so the node must have an item with a manager;
    // LinkItemManager::Of gives null for the project item, for example.
    static LinkItemManager& Manager(NPopulation* node)
    {
        return *LinkItemManager::Of(TreeItemOf(node->GetView()));
    }
    // The project's first child is the item of A. It has a manager of its own, apart from the one
    // of the "Match" item that Manager(t.root) returns.
    LinkItemManager& RootManager() { return *LinkItemManager::Of(tree->GetFirstChild(project)); }
    /// The class items of leaf's entries in C1 and C2 (null where there is none).
    std::vector<QGelClassItem*> EntryItems(NPopulationLeaf* leaf)
    {
        // Entries of C1 come before those of C2, and a leaf that is in neither class gives an
        // empty list.
        std::vector<QGelClassItem*> items;
        for (NClass* cls : {t.c1, t.c2})
            for (const auto& entry : cls->GetGels())
                if (entry->GetLeaf() == leaf)
                    items.push_back(dynamic_cast<QGelClassItem*>(TreeItemOf(entry->GetView())));
        return items;
    }
    /// "direct/indirect" of the managers of s1, S, D, Match and A.
    std::string Counts()
    {
        std::string out;
        for (LinkItemManager* manager :
             {&Manager(t.s1), &Manager(t.sub), &Manager(t.dige), &Manager(t.root), &RootManager()})
        {
            // Each pair is followed by a space, the last one too, so the expected texts must end
            // with one.
            out += std::to_string(manager->DirectCount()) + "/" +
                   std::to_string(manager->GetIndirectLinks().size()) + " ";
        }
        return out;
    }

    SampleTree t;
    QProjectItem* project = nullptr;
};
} // namespace

TEST_F(LinkTreeTest, EntryReferencesItsRunItemAndEveryMatchSetAbove)
{
    // s1 has two entries of its own. S counts those and the one of s2, which makes 3; D counts d1;
    // Match and A add r2 to these, 3 + 1 + 1 = 5.
    EXPECT_EQ(Counts(), "2/0 0/3 0/1 0/5 0/5 ");
    const std::vector<QGelClassItem*> entries = EntryItems(t.s1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Manager(t.s1).GetDirectLinks(), (std::vector<LinkedItem*>{entries[0], entries[1]}));
    for (QGelClassItem* entry : entries)
    {
        EXPECT_EQ(entry->GetManager(), &Manager(t.s1));
        EXPECT_EQ(entry->GetLinkItem(), entry);
    }
    EXPECT_EQ(LinkItemManager::Of(project), nullptr);
    EXPECT_TRUE(Manager(t.d1).HasLinks());
    EXPECT_FALSE(Manager(t.d2).HasLinks());
}

namespace
{
struct LinkCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and get what they need
    // as arguments.
    void (*act)(LinkTreeTest& test, SampleTree& t);
    const char* counts;
    int entriesInTree; // of s1's two entries
    int entriesBound;
};
class LinkChanges : public LinkTreeTest, public ::testing::WithParamInterface<LinkCase>
{
public:
    // Manager is protected in the fixture and the lambdas of the table are not members, so this
    // public function passes it on to them.
    static LinkItemManager& Of(NPopulation* node) { return Manager(node); }
};
} // namespace

TEST_P(LinkChanges, KeepListsInStep)
{
    GetParam().act(*this, t);
    EXPECT_EQ(Counts(), GetParam().counts);
    int inTree = 0;
    int bound = 0;
    QTreeItemArray entries;
    // Searches the whole tree for class entries, so an entry still counts as present when it is no
    // longer in any manager's list.
    tree->GetItems(entries, QGelClassItem::kType, QTreeItem::kExactType | QTreeItem::kRecursive);
    for (QTreeItem* item : entries)
    {
        auto* entry = dynamic_cast<QGelClassItem*>(item);
        if (entry != nullptr && entry->GetEntry()->GetLeaf() == t.s1)
        {
            ++inTree;
            // Counted apart from presence, since an entry may stay in the tree without a manager.
            bound += entry->GetManager() != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(inTree, GetParam().entriesInTree);
    EXPECT_EQ(bound, GetParam().entriesBound);
}

// The counts start at 2/0 0/3 0/1 0/5 0/5. Deleting C2 takes the entries of s2 and s1, so S falls
// to 1 and the root to 3. Moving s1's two links to d2 shifts them from S to D, 3 - 2 = 1 and 1 + 2
// = 3, and the root keeps 5. Removing the items linked to s1 leaves S with 1 and the root with 3.
// Doing so for S empties it and leaves the root with the entries of d1 and r2.
INSTANTIATE_TEST_SUITE_P(Operations, LinkChanges,
                         ::testing::Values(LinkCase{"EntryRemoved",
                                                    [](LinkTreeTest&, SampleTree& t)
                                                    {
                                                        QTreeItem* c2 = TreeItemOf(t.c2->GetView());
                                                        (void)c2->Delete(true, false);
                                                    },
                                                    "1/0 0/1 0/1 0/3 0/3 ", 1, 1},
                                           LinkCase{"TransferredToAnotherRun",
                                                    [](LinkTreeTest&, SampleTree& t) {
                                                        LinkChanges::Of(t.s1).TransferLinksTo(
                                                            LinkChanges::Of(t.d2));
                                                    },
                                                    "0/0 0/1 0/3 0/5 0/5 ", 2, 2},
                                           LinkCase{"LinkedItemsRemoved",
                                                    [](LinkTreeTest&, SampleTree& t)
                                                    { LinkChanges::Of(t.s1).RemoveLinkedItems(); },
                                                    "0/0 0/1 0/1 0/3 0/3 ", 0, 0},
                                           LinkCase{"SubMatchSetLinkedItemsRemoved",
                                                    [](LinkTreeTest&, SampleTree& t)
                                                    { LinkChanges::Of(t.sub).RemoveLinkedItems(); },
                                                    "0/0 0/0 0/1 0/2 0/2 ", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTreeTest, RunItemRemovedFirstLeavesEntriesUnbound)
{
    const std::vector<QGelClassItem*> entries = EntryItems(t.s1);
    LinkItemManager& match = Manager(t.root);
    // The qualified call runs the base class's Delete and bypasses any override, so the run item
    // goes while its class entries stay.
    ASSERT_TRUE(TreeItemOf(t.s1->GetView())->QTreeItem::Delete(true, false));

    // The two entries of s1 have left the lists above as well: 5 - 2 = 3 here, and S is left with
    // the one of s2.
    EXPECT_EQ(match.GetIndirectLinks().size(), 3u);
    EXPECT_EQ(Manager(t.sub).GetIndirectLinks().size(), 1u);
    ASSERT_EQ(EntryItems(t.s1), entries); // still in the tree
    for (QGelClassItem* entry : entries)
    {
        EXPECT_EQ(entry->GetManager(), nullptr);
        EXPECT_EQ(entry->GetLinkItem(), nullptr);
        EXPECT_EQ(Label(entry), "s1");
    }
    // The unbound entries leave later without touching any list.
    ASSERT_TRUE(entries[0]->Delete(true, false));
    EXPECT_EQ(match.GetIndirectLinks().size(), 3u);
}

TEST_F(LinkTreeTest, RunChangesReachItsEntries)
{
    QTreeItem* run = TreeItemOf(t.s1->GetView());
    run->SetText(NStr("renamed"));
    // The new text is passed on to the entries by this explicit call.
    Manager(t.s1).PropagateLabel();
    for (QGelClassItem* entry : EntryItems(t.s1))
        EXPECT_EQ(Label(entry), "renamed");

    // A new MS-Run file: the run item announces it and the entries follow with their image.
    const std::string moved = p.RawImages() + "/moved.ims";
    // The file is moved on disk before the leaf is bound to its new path, so that the path names
    // an existing file.
    std::filesystem::rename(t.s1->GetImageID().GetPath().GetText(), moved);
    NPopulationLeaf::RebindImageFile(*t.s1, PathOf(moved));
    t.s1->SetDetected(true);
    // Just the run's own view is refreshed; the entries must follow through their links, in label
    // and in image.
    t.s1->GetView().Refresh();
    EXPECT_EQ(Label(run), "moved");
    for (QGelClassItem* entry : EntryItems(t.s1))
    {
        EXPECT_EQ(Label(entry), "moved");
        EXPECT_EQ(Image(entry), 23);
    }
}

namespace
{
struct TeardownCase
{
    const char* name;
    bool wholeTree;
    // Direct links left in the outside manager after the removal.
    int directAfter;
};
class LinkTeardown : public ItemTreeTest, public ::testing::WithParamInterface<TeardownCase>
{
};
} // namespace

// An entry bound to a manager outside the tree: deleted alone it leaves the list; while the
// whole tree is torn down it touches no list.
TEST_P(LinkTeardown, TouchesListsOnlyWhileTheTreeLives)
{
    SampleTree t(p);
    ShowProject();
    auto* entry = dynamic_cast<QGelClassItem*>(TreeItemOf(t.c2->GetGels()[0]->GetView()));
    ASSERT_NE(entry, nullptr);
    LinkItemManager outside;
    // The entry is taken off the manager of its run item before it is bound to the outside one, so
    // that the outside list alone records what happens to it.
    entry->Unlink(true);
    entry->Link(&outside, entry, true);
    ASSERT_EQ(outside.DirectCount(), 1);

    if (GetParam().wholeTree)
        tree->DeleteAllItems();
    else
        ASSERT_TRUE(entry->Delete(true, false));
    // Deleting the entry alone brings the count to 0. Clearing the whole tree leaves it at 1,
    // which shows that the entry did not call back into a manager that, in a real teardown, could
    // already be gone.
    EXPECT_EQ(outside.DirectCount(), GetParam().directAfter);
    EXPECT_EQ(tree->GetFirstItem() == nullptr, GetParam().wholeTree);
}

INSTANTIATE_TEST_SUITE_P(Removals, LinkTeardown,
                         ::testing::Values(TeardownCase{"ItemAlone", false, 0},
                                           TeardownCase{"WholeTree", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
