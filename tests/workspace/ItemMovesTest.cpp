/*
 * Checks moves and drops between match sets, classes and the class tree. Each test builds the
 * model, shows it, and then calls the drop method on the target's item. A null result means
 * refused; otherwise the new or moved item is returned. Items are looked up again from the model's
 * views after a move, because model and tree have to agree on the new place and class entries must
 * still lead to their runs.
 */
#include "ItemTreeFixture.h"
#include "MessageRecorder.h"
#include "base/NStr.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The class MS-Run items keep referring to the MS-Run items of the moved match set.
TEST_F(ItemTreeTest, MovedMatchSetKeepsItsClassReferences)
{
    SampleTree t(p);
    // The target is made before ShowProject, so that it has an item to drop on.
    NPopulation* target = t.root->CreateChild(NStr("T"), NPopulation::kNode, NStr(""), false,
                                              Tree<NPopulation>::kLast);
    ShowProject();
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    auto* into = dynamic_cast<QMatchSetItem*>(TreeItemOf(target->GetView()));
    MessageRecorder messages;
    NString message;

    QMatchSetItem* moved = into->DropMatchSet(sub, message, false, true, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(t.sub->GetParent(), target);
    EXPECT_EQ(moved->GetParentItem(), into);
    // The view must lead to the returned item, so the test goes on with that one and not with sub.
    EXPECT_EQ(TreeItemOf(t.sub->GetView()), moved);
    QTreeItem* run = TreeItemOf(t.s1->GetView());
    EXPECT_TRUE(moved->IsAncestorOf(run));
    auto* entry = dynamic_cast<QGelClassItem*>(TreeItemOf(t.c1->GetGels()[0]->GetView()));
    ASSERT_NE(entry->GetManager(), nullptr);
    // The class entry reaches the run's item through its manager. An owner left over from before
    // the move would show here.
    EXPECT_EQ(entry->GetManager()->GetOwner(), run);
}

// Dropping a match set into its own subtree is refused by ancestry, not by names; a match set
// of another tree with a sub-match set named like the target's node is still taken beside it.
TEST_F(ItemTreeTest, DropRefusedOnlyInsideTheDroppedSubtree)
{
    SampleTree t(p);
    NPopulation* other = p.AddRoot("B");
    // Has the same name as the match set S of the first tree, so a check by names would confuse
    // the two.
    NPopulation* named = other->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                            Tree<NPopulation>::kLast);
    (void)named;
    NPopulation* inner = t.sub->CreateChild(NStr("I"), NPopulation::kNode, NStr(""), false,
                                            Tree<NPopulation>::kLast);
    ShowProject();
    MessageRecorder messages;
    NString message;
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    auto* innerItem = dynamic_cast<QMatchSetItem*>(TreeItemOf(inner->GetView()));
    EXPECT_EQ(innerItem->DropMatchSet(sub, message, false, true, 0), nullptr);
    EXPECT_EQ(sub->DropMatchSet(sub, message, false, true, 0), nullptr);
    EXPECT_EQ(t.sub->GetParent(), t.root);

    auto* otherRoot = dynamic_cast<QMatchSetItem*>(TreeItemOf(other->GetView()));
    auto* dige = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.dige->GetView()));
    QMatchSetItem* moved = otherRoot->DropMatchSet(dige, message, false, true, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(t.dige->GetParent(), other);
}

TEST_F(ItemTreeTest, ClassRunsMoveWithinAndBetweenClasses)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    NString message;
    auto* c1 = dynamic_cast<QClassItem*>(TreeItemOf(t.c1->GetView()));
    auto* c2 = dynamic_cast<QClassItem*>(TreeItemOf(t.c2->GetView()));
    // Finds the entry by its current index at each call, because every move shifts the positions.
    auto entryItem = [](NClass* cls, int i)
    { return dynamic_cast<QGelClassItem*>(TreeItemOf(cls->GetGels()[std::size_t(i)]->GetView())); };

    // r2, the last of C1, to the front.
    ASSERT_NE(c1->MoveRunItem(entryItem(t.c1, 2), message, 0, false), nullptr);
    // C1 was s1, d1, r2 and is now r2, s1, d1. The indices below count in this order.
    EXPECT_EQ(t.c1->GetGels()[0]->GetLeaf(), t.r2);
    EXPECT_EQ(Label(tree->GetNextSibling(TreeItemOf(t.c1->GetGels()[0]->GetView()))), "s1");

    // d1 copied to C2: in both; s1 moved to C2: out of C1.
    ASSERT_NE(c2->MoveRunItem(entryItem(t.c1, 2), message, Tree<NClass>::kLast, true), nullptr);
    // The copy of d1, index 2, leaves C1 with three entries.
    EXPECT_EQ(t.c1->GetGels().size(), 3u);
    EXPECT_EQ(t.c2->GetGels().back()->GetLeaf(), t.d1);
    ASSERT_NE(c2->MoveRunItem(entryItem(t.c1, 1), message, Tree<NClass>::kLast, false), nullptr);
    // s1, index 1, has left, so C1 is r2, d1. C2 had one entry and gained d1 and s1, which makes
    // three.
    EXPECT_EQ(t.c1->GetGels().size(), 2u);
    EXPECT_EQ(t.c2->GetGels().size(), 3u);
    // Already there: refused with the message.
    EXPECT_EQ(c2->MoveRunItem(entryItem(t.c1, 1), message, Tree<NClass>::kLast, false), nullptr);
    // Index 1 of C1 is d1 by now, and C2 already has it from the copy. The message names the run
    // with its file extension.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "The MS-Run 'd1.ims' already exists.");
}

TEST_F(ItemTreeTest, MatchSetDroppedOnTheClassTreeBecomesAClass)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    auto* classes = dynamic_cast<QClassManagerItem*>(
        TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView()));
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    QClassItem* made = classes->AddMatchSetAsClass(sub, false);
    ASSERT_NE(made, nullptr);
    // The class takes over the name of the match set, and the order s2, s1 of its runs is checked
    // as well.
    EXPECT_EQ(Label(made), "S");
    ASSERT_EQ(made->GetClass()->GetGels().size(), 2u);
    EXPECT_EQ(made->GetClass()->GetGels()[0]->GetLeaf(), t.s2);
    EXPECT_EQ(made->GetClass()->GetGels()[1]->GetLeaf(), t.s1);
}

TEST_F(ItemTreeTest, DigeForADropGoesBesideASetOfRuns)
{
    SampleTree t(p);
    ShowProject();
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    // S holds runs, so the DIGE set is made in the parent of S and not inside it.
    QMatchSetItem* made = CreateDigeForDrop(0, NStr("X"), sub);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNode()->GetParent(), t.root);
    // Directly behind S: with S at index i, the new set is at i + 1.
    EXPECT_EQ(t.root->IndexOfChild(made->GetNode()), t.root->IndexOfChild(t.sub) + 1);
}
