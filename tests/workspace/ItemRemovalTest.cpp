/*
 * Removes items from a workspace tree and checks what the user is asked, what the tree and the
 * model hold afterwards, and what is left on disk. Each test fills a model, shows the project as
 * tree items, and then creates a message recorder, which answers any question the removal asks.
 * The parameterised test also saves the project and runs a small Python script over its files, so
 * its removals are checked in the saved XML as well as in memory. The other tests cover menus,
 * multiple selection, a folder that cannot be deleted and matched series.
 */
#include "ItemTreeFixture.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"
#include "workspace/WorkspaceMenus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Reads a project or match-set file; each argument "node:N", "class:N" or "entry:C/N" must be
// there, or, with a leading '!', must not.
const char* const kFileCheck =
    "import sys, xml.etree.ElementTree as E\n"
    "r = E.parse(sys.argv[1]).getroot()\n"
    "nodes = {e.get('Name') for e in r.iter('Match_Set')}\n"
    "classes = {c.get('Name') for c in r.iter('Class')}\n"
    "entries = {c.get('Name') + '/' + (g.findtext('Name') or '')\n"
    "           for c in r.iter('Class') for g in c.findall('Gels/Gel')}\n"
    "for a in sys.argv[2:]:\n"
    "    kind, _, v = a.partition(':')\n"
    "    want = not kind.startswith('!')\n"
    "    have = {'node': nodes, 'class': classes, 'entry': entries}[kind.lstrip('!')]\n"
    "    assert (v in have) == want, a\n";

// Runs the script above over one file and returns the result of Spawn, where the tests expect 0. A
// failed assert, an unknown kind or a file that does not parse ends Python with an error instead.
// With no checks in args the file must still exist and be well-formed XML.
int CheckFile(const TempFolder& temp, const std::string& file, std::vector<std::string> args)
{
    TempFolder::WriteBytes(temp / "check.py", kFileCheck);
    // args is a copy, so the caller's list stays as it was. The three texts go in front because
    // the script reads the file from sys.argv[1] and its checks from sys.argv[2:]. For
    // {"!node:s1"} the script gets want = False and passes when no Match_Set element is named s1.
    args.insert(args.begin(), {"/usr/bin/python3", temp / "check.py", file});
    return Spawn(args);
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

struct RemovalCase
{
    const char* name;
    const char* item; // "A" (the root's item), "Match", "S", "D", "s1", "d1", "C1/s1"
    // Counted from kFirstButton: 0 presses "Yes" and 1 presses "No". The test also takes 0 to mean
    // that Delete must return true.
    int answer;       // the button of the question
    const char* title;
    const char* text;
    const char* detail;
    std::vector<std::string> afterPrj; // checked in P.prj
    std::vector<std::string> afterMda; // checked in A.mda, when it is still there
    // Relative to the project's folder, like kept. An empty text skips the check; the test reads
    // the first character, so this must not be null.
    const char* gone;                  // a file or folder gone from the project's folder
    const char* kept;                  // one still there
};

class ItemRemoval : public ItemTreeTest, public ::testing::WithParamInterface<RemovalCase>
{
protected:
    // Turns the short name of a case into the tree item to delete. Items are found through the
    // views of the model objects, so ShowProject must have created them before this is called.
    QTreeItem* Find(SampleTree& t, const std::string& name)
    {
        // The root's view belongs to the "Match" item, and the item that shows the match set's own
        // name is the parent of that one. Both must lead to the same removal, which the cases "A"
        // and "Match" check.
        if (name == "A")
            return TreeItemOf(t.root->GetView())->GetParentItem();
        if (name == "Match")
            return TreeItemOf(t.root->GetView());
        if (name == "S")
            return TreeItemOf(t.sub->GetView());
        if (name == "D")
            return TreeItemOf(t.dige->GetView());
        if (name == "s1")
            return TreeItemOf(t.s1->GetView());
        if (name == "d1")
            return TreeItemOf(t.d1->GetView());
        // Any name not handled above ends here, at the first entry of C1, which is s1 in the
        // sample tree. A new item name therefore needs its own branch, or its case would delete
        // this entry.
        return TreeItemOf(t.c1->GetGels()[0]->GetView());
    }
};
} // namespace

// s1 belongs to C1 and C2, d1 to C1; the question is answered as told, then the project saved.
TEST_P(ItemRemoval, AsksOnceAndLeavesFilesAsAnswered)
{
    const RemovalCase& c = GetParam();
    SampleTree t(p);
    (void)t.c2->AddGel(t.s1, Tree<NClass>::kLast);
    // Comes after the second class entry for s1 has been added, so that the tree is built with
    // both entries and the question can count two classes.
    ShowProject();
    MessageRecorder messages;
    // The answer has to be queued before Delete, because the question is asked and answered inside
    // that call.
    messages.Answer(NTaskDialogPresenter::kFirstButton + c.answer);
    const std::string before = Dump();

    // The second argument asks for the question; the result tells whether the item was removed, so
    // a "No" must give false.
    EXPECT_EQ(Find(t, c.item)->Delete(true, true), c.answer == 0);

    // An ASSERT, since the lines below index the first message and would read past the end of an
    // empty list.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, c.title);
    EXPECT_EQ(messages.Messages()[0].text, c.text);
    EXPECT_EQ(messages.Messages()[0].detail, c.detail);
    EXPECT_EQ(messages.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    if (c.answer != 0)
    {
        // After a "No" the whole tree must be the same line by line: depth, label, kind and both
        // images of every item.
        EXPECT_EQ(Dump(), before);
    }
    // Saving brings the files in line with the model, so the checks below show whether a removal,
    // or a refusal, is what gets written.
    ASSERT_TRUE(p.project->Save());
    EXPECT_EQ(CheckFile(p.temp, p.Folder() + "/P.prj", c.afterPrj), 0);
    const std::string mda = p.MatchSetFolder() + "/A/A.mda";
    // Removing the root match set takes its folder and A.mda with it, so in those cases there is
    // nothing to parse and afterMda is not used.
    if (Exists(mda))
    {
        EXPECT_EQ(CheckFile(p.temp, mda, c.afterMda), 0);
    }
    if (c.gone[0] != '\0')
    {
        EXPECT_FALSE(Exists(p.Folder() + "/" + c.gone));
    }
    EXPECT_TRUE(Exists(p.Folder() + "/" + c.kept));
}

// The cases pair each kind of item with what may disappear. Removing a run drops its node and its
// class entries but keeps its .gda file, as s1.gda shows. Removing S deletes its folder and the
// entries of s1 and s2, while class C2 stays although it has lost both of its entries. Removing A,
// from either of its two items, deletes MatchSet/A but leaves the raw images. Removing the class
// entry C1/s1 touches neither the run nor its entry in C2. The count in the detail text follows
// the class entries: two for s1, one for d1.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemRemoval,
    ::testing::Values(
        RemovalCase{
            "RunOfTwoClasses",
            "s1",
            0,
            "Remove",
            "Are you sure you want to remove this file?",
            "File 's1' from MatchSet 'S' will be removed.Dependencies will be removed "
            "(MS-Run is referenced by 2 Class).",
            {"node:A"},
            {"!node:s1", "node:s2", "!entry:C1/s1", "!entry:C2/s1", "entry:C2/s2", "entry:C1/d1"},
            "",
            "MatchSet/A/S/s1.gda"},
        RemovalCase{"RunKeptOnNo",
                    "s1",
                    1,
                    "Remove",
                    "Are you sure you want to remove this file?",
                    "File 's1' from MatchSet 'S' will be removed.Dependencies will be removed "
                    "(MS-Run is referenced by 2 Class).",
                    {"node:A"},
                    {"node:s1", "entry:C1/s1", "entry:C2/s1"},
                    "",
                    "MatchSet/A/S/s1.gda"},
        RemovalCase{"DigeRun",
                    "d1",
                    0,
                    "Remove",
                    "Are you sure you want to remove this file?",
                    "File 'd1' from MatchSet 'D' will be removed.Dependencies will be removed "
                    "(MS-Run is referenced by 1 Class).",
                    {"node:A"},
                    {"!node:d1", "node:d2", "!entry:C1/d1", "entry:C1/s1"},
                    "",
                    "MatchSet/A/D/d2.gda"},
        RemovalCase{"SubMatchSet",
                    "S",
                    0,
                    "Remove",
                    "Are you sure you want to remove MatchSet 'S'?",
                    "Dependencies will be removed (MatchSet is referenced by a Class).",
                    {"node:A"},
                    {"!node:S", "!node:s1", "!node:s2", "node:D", "!entry:C1/s1", "!entry:C2/s2",
                     "!entry:C2/s1", "entry:C1/d1", "class:C2"},
                    "MatchSet/A/S",
                    "MatchSet/A/D"},
        RemovalCase{"SubMatchSetKeptOnNo",
                    "S",
                    1,
                    "Remove",
                    "Are you sure you want to remove MatchSet 'S'?",
                    "Dependencies will be removed (MatchSet is referenced by a Class).",
                    {"node:A"},
                    {"node:S", "node:s1", "entry:C1/s1", "entry:C2/s2"},
                    "",
                    "MatchSet/A/S/s2.gda"},
        RemovalCase{"RootMatchSet",
                    "A",
                    0,
                    "Remove",
                    "Are you sure you want to remove MatchSet 'A'?",
                    "Dependencies will be removed (MatchSet is referenced by a Class).",
                    {"!node:A"},
                    {},
                    "MatchSet/A",
                    "Raw Images/s1.ims"},
        RemovalCase{"RootThroughMatchItem",
                    "Match",
                    0,
                    "Remove",
                    "Are you sure you want to remove MatchSet 'A'?",
                    "Dependencies will be removed (MatchSet is referenced by a Class).",
                    {"!node:A"},
                    {},
                    "MatchSet/A",
                    "Raw Images/r1.ims"},
        RemovalCase{"ClassRun",
                    "C1/s1",
                    0,
                    "Remove",
                    "Are you sure you want to remove 's1.ims' from the class 'C1'?",
                    "",
                    {"node:A"},
                    {"node:s1", "!entry:C1/s1", "entry:C2/s1", "entry:C1/d1"},
                    "",
                    "MatchSet/A/S/s1.gda"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, RemovalWithoutAskingAsksNothing)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    // With false as the second argument the removal goes straight ahead, so the recorder must stay
    // empty while the model changes just as it does after a "Yes".
    EXPECT_TRUE(TreeItemOf(t.sub->GetView())->Delete(true, false));
    EXPECT_TRUE(messages.Messages().empty());
    // D moves up from index 1 to 0 once S is gone. C2 held just s2, a run of S, so the class ends
    // up empty.
    EXPECT_EQ(t.root->IndexOfChild(t.dige), 0);
    EXPECT_TRUE(t.c2->GetGels().empty());
}

TEST_F(ItemTreeTest, MenuFollowsTheLastRunRemoved)
{
    NPopulation* root = p.AddRoot("E");
    // The match set has a single run and the class a single entry, so each removal below takes the
    // last one and has to switch a menu.
    NPopulationLeaf* leaf = p.AddLeaf(root, "e1");
    NClass* cls = root->GetRootData()->GetClassRoot().CreateChild(NStr("K"), NStr(""),
                                                                  Tree<NClass>::kLast, false);
    (void)cls->AddGel(leaf, Tree<NClass>::kLast);
    ShowProject();
    QTreeItem* rootItem = TreeItemOf(root->GetView())->GetParentItem();
    QTreeItem* classItem = TreeItemOf(cls->GetView());
    // ChooseTreeMenu works the menu out from the item, while GetMenu gives the one the item
    // currently carries. The starting state is asserted so that the later changes mean something.
    ASSERT_EQ(ChooseTreeMenu(rootItem), TreeMenu::RootMatchSetWithRuns);
    ASSERT_EQ(classItem->GetMenu(), &GetTreeMenu(TreeMenu::ClassWithRuns));
    MessageRecorder messages;

    // The class entry goes first: only the class's menu changes.
    EXPECT_TRUE(TreeItemOf(cls->GetGels()[0]->GetView())->Delete(true, true));
    EXPECT_EQ(classItem->GetMenu(), &GetTreeMenu(TreeMenu::Class));
    EXPECT_EQ(rootItem->GetMenu(), &GetTreeMenu(TreeMenu::RootMatchSetWithRuns));
    // The run is the last one below the root, so the menus of both the root's item and its "Match"
    // item must now be the ones for a match set without runs.
    EXPECT_TRUE(TreeItemOf(leaf->GetView())->Delete(true, true));
    EXPECT_EQ(rootItem->GetMenu(), &GetTreeMenu(TreeMenu::RootMatchSet));
    EXPECT_EQ(TreeItemOf(root->GetView())->GetMenu(), &GetTreeMenu(TreeMenu::Match));
}

// A match set selected with three of its MS-Runs: only the match set is asked for and removed.
TEST_F(ItemTreeTest, SelectedMatchSetCoversItsRuns)
{
    SampleTree t(p);
    NPopulationLeaf* s3 = p.AddLeaf(t.sub, "s3");
    ShowProject();
    // The casts give the list one element type, as the match set and its runs have different
    // static types.
    for (NPopulation* node : {static_cast<NPopulation*>(t.sub), static_cast<NPopulation*>(t.s1),
                              static_cast<NPopulation*>(t.s2), static_cast<NPopulation*>(s3)})
        TreeItemOf(node->GetView())->SetSelected(nullptr, true);
    MessageRecorder messages;

    // The command starts from s1, a run inside the selected match set, yet the single question
    // must name S: the runs go with their parent and are not asked for again.
    EXPECT_TRUE(RemoveSelectedItems(TreeCommand::kRemove, TreeItemOf(t.s1->GetView())));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to remove MatchSet 'S'?");
    // Labels stand between tabs in the dump, so this finds an item called exactly S and not a
    // longer label that contains the letter.
    EXPECT_EQ(Dump().find("\tS\t"), std::string::npos);
    EXPECT_FALSE(Exists(p.MatchSetFolder() + "/A/S"));
}

// MS-Runs of two parents are removed through each parent, every one asked for; a "No" keeps
// that one only.
TEST_F(ItemTreeTest, SelectedRunsAskEachAndKeepTheRefused)
{
    SampleTree t(p);
    ShowProject();
    for (NPopulation* node : {static_cast<NPopulation*>(t.s1), static_cast<NPopulation*>(t.s2),
                              static_cast<NPopulation*>(t.d2)})
        TreeItemOf(node->GetView())->SetSelected(nullptr, true);
    MessageRecorder messages;
    // Answers are used up in the order they were queued: "No" for s2, then "Yes" for s1 and for
    // d2.
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1); // s2 first: its item comes first
    messages.Answer(NTaskDialogPresenter::kFirstButton);
    messages.Answer(NTaskDialogPresenter::kFirstButton);

    // The result is true although s2 was refused, so it does not tell whether every selected item
    // has gone. The children are checked for that: S keeps s2 and D keeps d1.
    EXPECT_TRUE(RemoveSelectedItems(TreeCommand::kRemove, TreeItemOf(t.d2->GetView())));
    ASSERT_EQ(messages.Messages().size(), 3u);
    EXPECT_EQ(t.sub->GetChildren().size(), 1u);
    EXPECT_EQ(t.sub->GetChildren()[0], t.s2);
    EXPECT_EQ(t.dige->GetChildren().size(), 1u);
}

// A file of the sub-match set's folder that cannot be deleted: the removal is refused before
// anything changes, on disk, in the model and in the tree.
TEST_F(ItemTreeTest, FolderThatCannotGoLeavesEverythingAsItWas)
{
    SampleTree t(p);
    ShowProject();
    // Saved first, so that the files of the match set are on disk before one is locked and before
    // the fingerprint is taken.
    ASSERT_TRUE(p.project->Save());
    const std::string locked = p.MatchSetFolder() + "/A/S/s2.gda";
    std::string output;
    // The immutable flag stops deletion even by root, which plain file permissions would not.
    // Setting it needs privileges and a file system that supports it, hence the skip.
    if (RunShell("chattr +i '" + locked + "'", output) != 0)
        GTEST_SKIP() << "no immutable files here: " << output;
    const std::string files = TreeFingerprint(p.Folder());
    const std::string items = Dump();
    MessageRecorder messages;

    // The flag is cleared right after this call, ahead of any ASSERT that could end the test early
    // and leave a file behind that cannot be deleted.
    EXPECT_FALSE(TreeItemOf(t.sub->GetView())->Delete(true, true));
    (void)RunShell("chattr -i '" + locked + "'", output);
    EXPECT_EQ(TreeFingerprint(p.Folder()), files);
    EXPECT_EQ(Dump(), items);
    EXPECT_EQ(t.root->IndexOfChild(t.sub), 0);
    // C2 still has its entry for s2, so the class entries were not dropped ahead of the failed
    // folder removal.
    EXPECT_EQ(t.c2->GetGels().size(), 1u);
    ASSERT_EQ(messages.Messages().size(), 2u); // the question, then why not
    EXPECT_EQ(messages.Messages()[1].text, "The folder of the MatchSet 'S' cannot be deleted.");
}

// MS-Run items (every bit of 161) of the whole tree below the root, asked for one by one.
TEST_F(ItemTreeTest, ContainersRemoveTheirChildrenOfAKind)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    // The "Match" item's own MS-Runs first (r1, r2), then those of S (s2, s1) and D.
    for (int answer : {0, 0, 0, 1, 0, 0})
        messages.Answer(NTaskDialogPresenter::kFirstButton + answer);
    QTreeItem* rootItem = TreeItemOf(t.root->GetView())->GetParentItem();

    // One refusal, the fourth answer for s1, makes the result false, but the walk goes on: d1 and
    // d2 are still asked for and removed, which gives six questions in all.
    EXPECT_FALSE(rootItem->DeleteDescendantsOfType(QGelMatchSetItem::kType, false));
    EXPECT_EQ(t.sub->GetChildren(), std::vector<NPopulation*>{t.s1});
    EXPECT_TRUE(t.dige->GetChildren().empty());
    EXPECT_EQ(t.root->IndexOfChild(t.r1), -1);
    EXPECT_EQ(messages.Messages().size(), 6u);
    // The dump covers the class entries too, so this also shows that the entry of s2 in C2 has
    // gone with its run.
    EXPECT_EQ(Dump().find("\ts2\t"), std::string::npos);
}

// A DIGE MS-Run passes the series check as any MS-Run does: refusing it keeps the MS-Run.
TEST_F(ItemTreeTest, DigeRunRemovalAsksForAMatchedSeries)
{
    SampleTree t(p);
    t.dige->SetSeries(true);
    // The matches are on d1 while d2 is the run being removed: a match on one member is enough for
    // the question about the series.
    t.d1->SetHasMatches(true);
    ShowProject();
    MessageRecorder messages;
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);

    EXPECT_FALSE(TreeItemOf(t.d2->GetView())->Delete(true, true));
    // A single message means that the refusal ends the removal before the usual question about the
    // file is reached.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to modify series ?");
    EXPECT_EQ(t.dige->GetChildren().size(), 2u);
}
