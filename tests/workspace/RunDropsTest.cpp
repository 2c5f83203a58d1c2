/*
 * Drops MS-Runs and match sets onto items of a workspace tree that runs over a fake peer, then
 * checks the order, identity, matches and landmarks of the nodes afterwards. The fixture builds
 * the project, then its matches, then the tree, so the nodes have items to drag by the time a test
 * body runs. DropItems of the target item does the work and fills an array with one entry per
 * dragged item, plus a message for a refusal. Names and answers that a drop or merge asks for come
 * from scripted dialogs or recorded messages, which must be in place before the call.
 */
#include "FakeTreePeer.h"
#include "LandmarkRows.h"
#include "MatchedProject.h"
#include "MessageRecorder.h"
#include "ScriptedWorkspaceDialogs.h"
#include "match/PopulationPairTable.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// Root match sets R1 (MS-Runs a, b, c, d, matched) and R2 (MS-Run e) in a workspace tree over
/// the fake peer; nothing of the matches is loaded and no MS-Run is open.
class RunDrops : public MatchedProject
{
protected:
    // The runs are added before Match because its rows refer to them by letter, and the tree items
    // come last because they are built from the finished project.
    RunDrops()
    {
        r1 = p.AddRoot("R1");
        r2 = p.AddRoot("R2");
        // The counter runs on across both roots, so no two runs share a seed: a to d take 1 to 4
        // and e takes 5.
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c", "d"})
            leaves[name] = AddRun(r1, name, seed++);
        leaves["e"] = AddRun(r2, "e", seed++);
        // Each string is one match, and its letters name the runs taking part. Pairs and triples
        // are mixed so that leaving out a run cuts them differently: without d, "a2 d2" falls to a
        // single partner and is lost, while "b4 c4 d4" shrinks to "b4 c4".
        Match(r1, {"a0 b0 c0", "a1 b1", "a2 d2", "c3 d3", "b4 c4 d4"});
        Match(r2, {});
        peer = new FakeTreePeer;
        tree = new QTreeCtrl(peer, &supervisor, 1072);
        projectItem = new QProjectItem(tree, p.project.get(), nullptr);
    }

    // Gives the inner item of a match set; for a root, GetParentItem of the result is the root's
    // own item. The cast yields null when the node's view belongs to another kind of item, so pass
    // match sets here and use RunItem for runs.
    static QMatchSetItem* ItemOf(NPopulation* node)
    {
        return dynamic_cast<QMatchSetItem*>(TreeItemOf(node->GetView()));
    }
    // Finds the item of the run as the fixture first placed it. Leaves that a drop creates are not
    // entered in the map, so after a copy this still leads to the source run. An unknown name
    // throws from at() instead of adding a null leaf.
    QTreeItem* RunItem(const std::string& name) { return TreeItemOf(leaves.at(name)->GetView()); }

    // The array keeps the order of the names, and that order is what the drops are expected to
    // preserve.
    QTreeItemArray Runs(const std::vector<std::string>& names)
    {
        QTreeItemArray out;
        for (const std::string& name : names)
            (void)out.Add(RunItem(name));
        return out;
    }

    /// The new leaves of the items named after the runs they were made for.
    static std::map<NPopulationLeaf*, std::string> NamesOf(const QTreeItemArray& made,
                                                           const std::vector<std::string>& runs)
    {
        // Entry i of the made array belongs to the i-th dragged run, so the names are taken by
        // index. A refused run leaves a null entry; the cast of null stays null and the entry is
        // skipped without shifting the names after it. There must be at least as many names as
        // entries.
        std::map<NPopulationLeaf*, std::string> out;
        for (int i = 0; i < made.GetCount(); ++i)
            if (auto* item = dynamic_cast<QGelMatchSetItem*>(made[i]))
                out[item->GetLeaf()] = runs[std::size_t(i)];
        return out;
    }

    // Lists the direct children in their order and does not descend, so comparing the result
    // checks membership and position at once.
    static std::vector<std::string> FileNames(NPopulation* node)
    {
        std::vector<std::string> out;
        for (NPopulation* child : node->GetChildren())
        {
            NString name;
            child->GetFileName(name);
            out.push_back(Str(name));
        }
        return out;
    }

    NPopulation* r1 = nullptr;
    NPopulation* r2 = nullptr;
    // C++ destroys the members of this class before its base class, so the supervisor and the tree
    // it owns are gone before the project that the items point to.
    QControlsSupervisor supervisor;
    FakeTreePeer* peer = nullptr; // owned by tree
    QTreeCtrl* tree = nullptr;    // owned by supervisor
    QProjectItem* projectItem = nullptr;
};
} // namespace

TEST_F(RunDrops, ThreeMatchedRunsOnAnotherRootAreAddedWithTheirCommonMatches)
{
    MessageRecorder messages;
    // The precondition of the test: no run is open, so the drop has to bring the matches along by
    // itself.
    for (const auto& [name, leaf] : leaves)
        ASSERT_EQ(leaf->GetOpenGel(), nullptr) << name;
    QTreeItemArray dragged = Runs({"a", "b", "c"});
    QTreeItemArray made;
    NString message;
    // All three runs are new to R2, so the drop succeeds as a whole and the message has to stay
    // empty.
    ASSERT_TRUE(ItemOf(r2)->DropItems(dragged, made, 0, message)) << Str(message);
    ASSERT_EQ(made.GetCount(), 3);
    // Each run lands behind the one dropped before it: the runs keep their dragged order.
    EXPECT_EQ(FileNames(r2), (std::vector<std::string>{"e", "a", "b", "c"}));
    // Added, not moved: R1 keeps its runs and all its matches.
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(MatchesOf(r1, Names(leaves)).size(), 5u);
    // The runs in R2 are new leaves, so the map of the original leaves does not name them; e is
    // the exception and is added by hand.
    std::map<NPopulationLeaf*, std::string> names = NamesOf(made, {"a", "b", "c"});
    names[leaves["e"]] = "e";
    // R1's rows cut down to a, b and c: the first two are whole, "b4 c4 d4" loses d4, and a2 and
    // c3 are left without a partner and vanish.
    EXPECT_EQ(MatchesOf(r2, names), (std::vector<std::string>{"a0 b0 c0", "a1 b1", "b4 c4"}));
    for (QTreeItem* item : made)
        EXPECT_TRUE(static_cast<QGelMatchSetItem*>(item)->GetLeaf()->HasMatches());
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(RunDrops, ARefusedRunLeavesTheOthersDroppedWithTheirMatches)
{
    MessageRecorder messages;
    QTreeItemArray first = Runs({"b"});
    QTreeItemArray made;
    NString message;
    // Puts b into R2 by itself, so that the next drop meets a run the match set already holds.
    ASSERT_TRUE(ItemOf(r2)->DropItems(first, made, 0, message));
    // b is in R2 already: refused, a and c still come with their match c0 a0.
    QTreeItemArray dragged = Runs({"a", "b", "c"});
    // Emptied so that the count below speaks for the second drop alone.
    made.SetCount(0);
    // One refusal makes the whole call return false, although a and c are placed. A caller
    // therefore has to look at the entries, not just at the result, to learn what was made.
    EXPECT_FALSE(ItemOf(r2)->DropItems(dragged, made, 0, message));
    EXPECT_EQ(Str(message), "The MatchSet 'R2' already includes the file 'b.ims'.");
    ASSERT_EQ(made.GetCount(), 3);
    EXPECT_EQ(made[1], nullptr);
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[2], nullptr);
    // The earlier b keeps its place, and a and c line up behind it.
    EXPECT_EQ(FileNames(r2), (std::vector<std::string>{"e", "b", "a", "c"}));
    std::map<NPopulationLeaf*, std::string> names = NamesOf(made, {"a", "b", "c"});
    names[leaves["e"]] = "e";
    // b came with the first drop and has a null entry in the second one, so its leaf is looked up
    // by position: child 0 is e and child 1 is b.
    names[static_cast<QGelMatchSetItem*>(TreeItemOf(r2->GetChild(1)->GetView()))->GetLeaf()] = "b";
    // The second drop restores among a and c only: a0 c0 and b4 c4's c4 has no partner.
    const std::vector<std::string> matches = MatchesOf(r2, names);
    EXPECT_NE(std::find(matches.begin(), matches.end(), "a0 c0"), matches.end())
        << ::testing::PrintToString(matches);
}

TEST_F(RunDrops, ACancelledNewSubMatchSetChangesNothing)
{
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    dialogs.names.push_back({"S", "", false, false});
    // Uses up the one queued answer. With the queue empty, the dialog that the following drop
    // opens counts as cancelled.
    ASSERT_NE(ItemOf(r2)->CreateSubMatchSet(NPopulation::kNode, NStr("")), nullptr);
    // Forgets the dialog of the setup, so the size of 1 below counts the drop's own dialog.
    dialogs.shown.clear();
    const std::vector<std::string> before = FileNames(r2);
    QTreeItemArray dragged = Runs({"a"});
    QTreeItemArray made;
    NString message;
    EXPECT_FALSE(ItemOf(r2)->DropItems(dragged, made, 0, message));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(FileNames(r2), before);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Even a cancelled drop reports its dragged item, with a null entry.
    ASSERT_EQ(made.GetCount(), 1);
    EXPECT_EQ(made[0], nullptr);

    // Answered: the run goes into the new sub-match set.
    dialogs.names.push_back({"New", "", false, false});
    made.SetCount(0);
    EXPECT_TRUE(ItemOf(r2)->DropItems(dragged, made, 0, message)) << Str(message);
    // The new sub-match set is expected as the last child of R2, behind what was there before.
    NPopulation* made0 = r2->GetChild(r2->GetChildCount() - 1);
    EXPECT_EQ(Str(made0->GetName()), "New");
    EXPECT_EQ(FileNames(made0), (std::vector<std::string>{"a"}));
}

TEST_F(RunDrops, ARunDroppedOnItsOwnMatchSetBecomesItsFirst)
{
    MessageRecorder messages;
    QTreeItemArray dragged = Runs({"c"});
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(ItemOf(r1)->DropItems(dragged, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"c", "a", "b", "d"}));
    ASSERT_EQ(made.GetCount(), 1);
    // The very same leaf is returned, so within its own match set a run is moved and not copied.
    EXPECT_EQ(static_cast<QGelMatchSetItem*>(made[0])->GetLeaf(), leaves["c"]);
    // The run's matches stay whole.
    EXPECT_EQ(MatchesOf(r1, Names(leaves)).size(), 5u);
}

TEST_F(RunDrops, RunsDroppedOnARunLandJustAfterIt)
{
    MessageRecorder messages;
    QTreeItemArray made;
    NString message;
    // From below and from above, inside the match set.
    QTreeItemArray below = Runs({"d"});
    // The array is passed on from drop to drop without being emptied, because this test judges by
    // the children alone.
    ASSERT_TRUE(RunItem("a")->DropItems(below, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"a", "d", "b", "c"}));
    QTreeItemArray above = Runs({"a"});
    // Here a stands before its target b. Taking it out shifts b forward, and a still has to land
    // directly behind it: a d b c becomes d b a c.
    ASSERT_TRUE(RunItem("b")->DropItems(above, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"d", "b", "a", "c"}));
    // From another match set: a new leaf just after the target run.
    QTreeItemArray other = Runs({"e"});
    ASSERT_TRUE(RunItem("b")->DropItems(other, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    EXPECT_EQ(FileNames(r2), (std::vector<std::string>{"e"}));
    // Several at once: behind the target in their dragged order, own and other runs alike.
    ASSERT_EQ(r2->GetChildCount(), 1);
    QTreeItemArray several = Runs({"c", "d"});
    // e leads to the run in R2, not to the leaf just made in R1, because the fixture's map still
    // holds the original.
    ASSERT_TRUE(RunItem("e")->DropItems(several, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r2), (std::vector<std::string>{"e", "c", "d"}));
    QTreeItemArray own = Runs({"c", "a"});
    // Both runs belong to R1 and lie behind the target: d b e a c becomes d c a b e, with the
    // dragged order c, a kept.
    ASSERT_TRUE(RunItem("d")->DropItems(own, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(r1), (std::vector<std::string>{"d", "c", "a", "b", "e"}));
}

TEST_F(RunDrops, RunsDroppedOnAnEmptyMatchSetKeepTheirOrderAndTheFirstIsTheReference)
{
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    dialogs.names.push_back({"S", "", false, false});
    QMatchSetItem* sub = ItemOf(r2)->CreateSubMatchSet(NPopulation::kNode, NStr(""));
    ASSERT_NE(sub, nullptr);
    // Neither alphabetical nor in R1's order, so the result can only match if the dragged order is
    // followed.
    QTreeItemArray dragged = Runs({"b", "d", "a"});
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(sub->DropItems(dragged, made, 0, message)) << Str(message);
    EXPECT_EQ(FileNames(sub->GetNode()), (std::vector<std::string>{"b", "d", "a"}));
    NString reference;
    // An empty match set has no run to refer to, so the first one dropped, b, takes that role.
    ASSERT_NE(sub->GetNode()->GetReferenceLeaf(), nullptr);
    sub->GetNode()->GetReferenceLeaf()->GetFileName(reference);
    EXPECT_EQ(Str(reference), "b");
}

TEST_F(RunDrops, WhatMatchSetsAndRunsAccept)
{
    ScriptedWorkspaceDialogs dialogs;
    dialogs.names.push_back({"S", "", false, false});
    QMatchSetItem* sub = ItemOf(r2)->CreateSubMatchSet(NPopulation::kNode, NStr(""));
    ASSERT_NE(sub, nullptr);
    QMatchSetItem* dige = ItemOf(r1)->CreateDige(NStr("D"), Tree<NPopulation>::kLast);
    ASSERT_NE(dige, nullptr);
    // The root's own item, one level above the one ItemOf returns; both have to accept a run.
    QMatchSetItem* r1Item = dynamic_cast<QMatchSetItem*>(ItemOf(r1)->GetParentItem());
    struct Case
    {
        const char* what;
        QTreeItem* target;
        QTreeItem* dragged;
        bool accepted;
    };
    const Case cases[] = {
        {"run on another root", ItemOf(r2), RunItem("a"), true},
        {"run on the root's own item", r1Item, RunItem("a"), true},
        {"run on an empty sub-match set", sub, RunItem("a"), true},
        {"run on a DIGE set", dige, RunItem("a"), false},
        {"match set on a match set", ItemOf(r2), sub, true},
        {"run on a run of the project", RunItem("a"), RunItem("e"), true},
        {"match set on a run", RunItem("a"), sub, false},
        {"project on a match set", ItemOf(r2), projectItem, false},
    };
    // CanAccept is asked without dropping anything, so the cases can share one tree and their
    // order does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(c.target->CanAccept(c.dragged, false), c.accepted) << c.what;
}

TEST_F(RunDrops, MergingTwoRootsPutsThemUnderANewRootWithTheirMatches)
{
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    QMatchSetItem* r1Item = dynamic_cast<QMatchSetItem*>(ItemOf(r1)->GetParentItem());
    QMatchSetItem* r2Item = dynamic_cast<QMatchSetItem*>(ItemOf(r2)->GetParentItem());
    ASSERT_TRUE(r1Item != nullptr && r2Item != nullptr);
    // The clicked one alone is not enough.
    EXPECT_FALSE(MergeMatchSets(r1Item));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Merge MatchSet");
    EXPECT_EQ(messages.Messages()[0].text, "You have to select at least 2 MatchSets.");
    // The refusal left both roots in the container and asked for no name.
    EXPECT_EQ(p.project->GetContainer().GetCount(), 2);

    // The merge takes the clicked item together with the selected ones, so selecting R2 is enough
    // to make two.
    r2Item->SetSelected(nullptr, true);
    dialogs.names.push_back({"M", "", false, false});
    ASSERT_TRUE(MergeMatchSets(r1Item));
    ASSERT_EQ(p.project->GetContainer().GetCount(), 1);
    NPopulation* merged = p.project->GetContainer().GetAt(0);
    EXPECT_EQ(Str(merged->GetName()), "M");
    ASSERT_EQ(merged->GetChildCount(), 2);
    // The old roots themselves become the children, which is why the fixture's leaves can still
    // name the matches below.
    EXPECT_EQ(merged->GetChild(0), r1);
    EXPECT_EQ(merged->GetChild(1), r2);
    // R1's matches came along, each once.
    std::map<NPopulationLeaf*, std::string> names = Names(leaves);
    // The rows are expected in text order, not in the order the fixture entered them: "b4 c4 d4"
    // comes before "c3 d3".
    EXPECT_EQ(MatchesOf(merged, names),
              (std::vector<std::string>{"a0 b0 c0", "a1 b1", "a2 d2", "b4 c4 d4", "c3 d3"}));
}

TEST_F(RunDrops, ARootDroppedOnARootAsksCopyOrMove)
{
    MessageRecorder messages;
    // Queued before the drop because the question is answered while DropItems is still running.
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1); // "Move"
    QMatchSetItem* r1Item = dynamic_cast<QMatchSetItem*>(ItemOf(r1)->GetParentItem());
    QMatchSetItem* r2Item = dynamic_cast<QMatchSetItem*>(ItemOf(r2)->GetParentItem());
    QTreeItemArray dragged;
    (void)dragged.Add(r2Item);
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(r1Item->DropItems(dragged, made, 0, message)) << Str(message);
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& asked = messages.Messages()[0];
    EXPECT_EQ(asked.title, "MatchSet");
    EXPECT_EQ(asked.text, "Do you want to copy or move 'R2'?");
    EXPECT_EQ(asked.detail, "");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Copy", "Move"}));
    EXPECT_TRUE(asked.defaultIsFirst);
    EXPECT_TRUE(asked.allowCancel);
    // R1 holds MS-Runs: R2 goes just after it, still a root, moved.
    ASSERT_EQ(p.project->GetContainer().GetCount(), 2);
    // The same node and not a copy of it, as "Move" demands.
    EXPECT_EQ(p.project->GetContainer().GetAt(1), r2);
}

// The landmarks of dropped runs come along: a landmark keeps the anchors of the dropped runs
// when two or more of them were placed.
TEST_F(RunDrops, DroppedRunsTakeTheirLandmarks)
{
    MessageRecorder messages;
    LandmarkHolders holders;
    {
        // The block ends the loader's life before the drop, so the landmarks must have been
        // written to R1's file by then.
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(r1, PopulationLoader::kLandmarks));
        auto& manager = *static_cast<LandmarkManager*>(r1->GetRootData()->landmarkManager);
        // Of the dropped runs this row holds a and b, so it survives as a pair without d's anchor.
        AddPlacedRow(manager, {{leaves["a"], {3, 3, 0}}, {leaves["b"], {8, 6, 1}},
                               {leaves["d"], {18, 12, -1}}});
        // Of the dropped runs this row holds c alone; one anchor is too few, so the row must be
        // missing in R2.
        AddPlacedRow(manager, {{leaves["c"], {13, 9, 2}}, {leaves["d"], {18, 12, 3}}});
        ASSERT_TRUE(r1->WriteFile());
    }
    QTreeItemArray dragged = Runs({"a", "b", "c"});
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(ItemOf(r2)->DropItems(dragged, made, 0, message)) << Str(message);
    PopulationLoader loader;
    ASSERT_TRUE(loader.Load(r2, PopulationLoader::kLandmarks));
    const auto& target = *static_cast<LandmarkManager*>(r2->GetRootData()->landmarkManager);
    EXPECT_EQ(AnchorsOf(target, NamesOf(made, {"a", "b", "c"})),
              (std::vector<std::string>{"a:3,3,0 b:8,6,1"}));
}
