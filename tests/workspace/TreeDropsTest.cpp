/*
 * Drops, pastes and merges items between two projects, Alpha and Beta, and the image pool, and
 * checks the resulting nodes, files and questions. Items are addressed by their path of labels
 * from the top of the tree, and Drop passes the dragged ones to the target together with the
 * modifier flags. The made array answers in dragged order, with null for an item that made
 * nothing. Dialog and message box answers are queued before the drop that asks for them. Tests
 * with several cases rebuild the whole world in between, because a drop changes projects and files
 * on disk.
 */
#include "DropWorld.h"

#include "RunXmllint.h"
#include "ShellRun.h"

#include "base/NFile.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelHistoryInfo.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/Gel.h"
#include "msrun/TagStore.h"
#include "project/FileContainer.h"
#include "project/ImportFileManager.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <memory>
#include <map>
#include <string>
#include <vector>

using Labels = std::vector<std::string>;

// The same drop is run with and without the copy flags; the run arrives in S1 both times, and the
// pool tells the difference. Pool files are listed as group and file name, so "Files:pool" is
// missing after a move and still there after a copy.
TEST_F(DropWorld, PoolFilesBecomeMSRunsOfTheMatchSetAndLeaveThePoolUnlessCopied)
{
    struct Case
    {
        const char* name;
        int flags;
        std::vector<std::string> poolAfter;
    };
    const Case cases[] = {
        {"Move", 0, {"Grp:g1", "Grp:g2"}},
        {"CtrlCopy", 1 | 4, {"Files:pool", "Grp:g1", "Grp:g2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives the case a fresh world: the old one is torn down and destroyed, a new one is built
        // in the same storage, and SetUp runs on it. The last SetUp is left open, because
        // GoogleTest calls TearDown after the body and the destructor then finds a live fixture.
        TearDown();
        fixture.~WorkspaceTreeFixture();
        new (&fixture) WorkspaceTreeFixture;
        SetUp();
        QMatchSetItem* s1 = Set({"Alpha", "M", "Match", "S1"});
        ASSERT_NE(s1, nullptr);
        QTreeItemArray made;
        NString message;
        ASSERT_TRUE(Drop(s1, {{"Image Pool", "pool"}}, c.flags, made, message))
            << message.GetText();
        ASSERT_EQ(made.GetCount(), 1);
        ASSERT_NE(made[0], nullptr);
        EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2", "pool"}));
        // The run is the project's own copy in "Raw Images".
        EXPECT_TRUE(std::filesystem::exists(RawImages(fixture.alpha.project) + "pool.ims"));
        EXPECT_EQ(PoolFiles(), c.poolAfter);
        // Nonzero flags mean copy in this table, so the pool's tree item has to survive exactly
        // then.
        EXPECT_EQ(Find({"Image Pool", "pool"}) != nullptr, c.flags != 0);
        EXPECT_TRUE(message.IsEmpty());
    }
}

TEST_F(DropWorld, APoolDigeGroupBecomesADigeSetOfItsFilesAndLeavesThePool)
{
    QMatchSetItem* match = Set({"Alpha", "M", "Match"});
    ASSERT_NE(match, nullptr);
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(match, {{"Image Pool", "Grp"}}, 0, made, message)) << message.GetText();
    ASSERT_EQ(made.GetCount(), 1);
    auto* dige = dynamic_cast<QMatchSetItem*>(made[0]);
    ASSERT_NE(dige, nullptr);
    EXPECT_TRUE(dige->GetNode()->IsDige());
    // The target is the Match item, but the new set's parent is the node of the root M; the Match
    // item stands for the content of that root.
    EXPECT_EQ(dige->GetNode()->GetParent(), fixture.alpha.root);
    EXPECT_EQ(Children(fixture.alpha.root),
              (std::vector<std::string>{"S1", "S2", "Series", "Grp"}));
    EXPECT_EQ(Children(dige->GetNode()), (std::vector<std::string>{"g1", "g2"}));
    // Both files of the group are gone from the pool, while the file outside it is untouched.
    EXPECT_EQ(PoolFiles(), std::vector<std::string>{"Files:pool"});
    EXPECT_EQ(Find({"Image Pool", "Grp"}), nullptr);
}

TEST_F(DropWorld, AFileOfAPoolGroupBringsItsGroupOnce)
{
    QMatchSetItem* match = Set({"Alpha", "M", "Match"});
    QTreeItemArray made;
    NString message;
    // g1 already brings the whole group Grp, so nothing is left for g2 to make. That alone turns
    // the result to false and leaves a null second entry, although the set was created as wanted.
    EXPECT_FALSE(Drop(match, {{"Image Pool", "Grp", "g1"}, {"Image Pool", "Grp", "g2"}}, 0, made,
                      message));
    ASSERT_EQ(made.GetCount(), 2);
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(made[1], nullptr);
    EXPECT_EQ(Children(fixture.alpha.root),
              (std::vector<std::string>{"S1", "S2", "Series", "Grp"}));
    EXPECT_EQ(Children(static_cast<QMatchSetItem*>(made[0])->GetNode()),
              (std::vector<std::string>{"g1", "g2"}));
}

TEST_F(DropWorld, AnMSRunOfAnotherProjectIsCopiedIntoTheProjectAndStaysInItsOwn)
{
    QMatchSetItem* target = Set({"Beta", "M", "Match", "S1"});
    // A file of the name is in use in Beta: the copy is renamed.
    std::filesystem::copy_file(RawImages(fixture.alpha.project) + "Aa1.ims",
                               RawImages(fixture.beta.project) + "Aa2.ims");
    NPopulationLeaf* taken = NPopulation::AddMSRun(
        fixture.beta.s2, [&] {
            GelID id;
            // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value
            // and this lambda has to return the identifier.
            EXPECT_TRUE(id.Register(PathOf(RawImages(fixture.beta.project) + "Aa2.ims")));
            return id;
        }(), Tree<NPopulation>::kLast, false);
    ASSERT_NE(taken, nullptr);
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(target, {{"Alpha", "M", "Match", "S1", "Aa1"}, {"Alpha", "M", "Match", "S1", "Aa2"}},
                     0, made, message))
        << message.GetText();
    ASSERT_EQ(made.GetCount(), 2);
    // Aa1 keeps its name because nothing in Beta uses it; Aa2 collides and becomes "Copy (1) of
    // Aa2". Both stand behind Beta's own runs in dragged order.
    EXPECT_EQ(Children(fixture.beta.s1),
              (std::vector<std::string>{"Ba1", "Ba2", "Aa1", "Copy (1) of Aa2"}));
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2"}));
    // The runs are Beta's own files now.
    for (int i = 0; i < 2; ++i)
    {
        NFilePath folder;
        static_cast<QGelMatchSetItem*>(made[i])->GetLeaf()->GetImageID().GetPath().GetFolder(folder);
        // The folder comes without a final slash, while RawImages ends in one, so it is added
        // before comparing.
        EXPECT_EQ(Str(folder.GetString()) + "/", RawImages(fixture.beta.project));
    }
}

TEST_F(DropWorld, MSRunsOfADigeSetRebuildItOnceKeepingItsReference)
{
    // M holds sub-match sets: the DIGE set is made again in it, named uniquely.
    QMatchSetItem* match = Set({"Alpha", "M", "Match"});
    QTreeItemArray made;
    NString message;
    // Both members of D are dragged singly. They must end up together in one new DIGE set and not
    // in one set per run.
    ASSERT_TRUE(Drop(match,
                     {{"Alpha", "M", "Match", "Series", "D", "Ad1"},
                      {"Alpha", "M", "Match", "Series", "D", "Ad2"}},
                     0, made, message))
        << message.GetText();
    ASSERT_EQ(made.GetCount(), 2);
    ASSERT_NE(made[0], nullptr);
    NPopulation* dige = static_cast<QGelMatchSetItem*>(made[0])->GetLeaf()->GetParent();
    // Two entries, one parent: the second run found the set that was already made for the first.
    EXPECT_EQ(dige, static_cast<QGelMatchSetItem*>(made[1])->GetLeaf()->GetParent());
    EXPECT_TRUE(dige->IsDige());
    // M still contains the old D inside Series, so the new set gets a number behind its name.
    EXPECT_EQ(Str(dige->GetName()), "D_1");
    EXPECT_EQ(dige->GetParent(), fixture.alpha.root);
    // Ad1 was the reference of D and stays that of the new set.
    EXPECT_EQ(Children(dige), (std::vector<std::string>{"Ad1", "Ad2"}));
    EXPECT_EQ(dige->GetReference(), static_cast<QGelMatchSetItem*>(made[0])->GetLeaf());
    // The source set keeps both runs, so this was a copy although no copy flag was given.
    EXPECT_EQ(Children(fixture.alpha.dige), (std::vector<std::string>{"Ad1", "Ad2"}));
}

namespace
{
// Names of the top-level match sets in container order, so a comparison also checks where a new
// root was put.
std::vector<std::string> RootNames(NProject* project)
{
    std::vector<std::string> out;
    NPopulationContainer& container = project->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
        out.push_back(Str(container.GetAt(i)->GetName()));
    return out;
}
} // namespace

TEST_F(DropWorld, MatchSetsOfAnotherProjectLedByASubMatchSetAreMergedIntoANewRoot)
{
    // One answer for two dragged match sets. A second question would find the queue empty and
    // count as cancelled.
    dialogs.names.push_back({"X", "", false, false});
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(Find({"Beta"}), {{"Alpha", "M", "Match", "S1"}, {"Alpha", "M", "Match", "S2"}},
                     0, made, message))
        << message.GetText();
    ASSERT_EQ(made.GetCount(), 2);
    EXPECT_EQ(RootNames(fixture.beta.project), (std::vector<std::string>{"M", "X"}));
    NPopulation* x = fixture.beta.project->GetContainer().GetAt(1);
    // Copies, each put first: the second stands before the first.
    ASSERT_EQ(x->GetChildCount(), 2);
    // made follows the dragged order, but the children stand the other way round: S1 was put
    // first, then S2 was put in front of it.
    EXPECT_EQ(static_cast<QMatchSetItem*>(made[1])->GetNode(), x->GetChild(0));
    EXPECT_EQ(static_cast<QMatchSetItem*>(made[0])->GetNode(), x->GetChild(1));
    EXPECT_EQ(Children(fixture.alpha.root), (std::vector<std::string>{"S1", "S2", "Series"}));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(DropWorld, MatchSetsOfAnotherProjectLedByARootAreEachCopiedToTheTop)
{
    QTreeItemArray made;
    NString message;
    // The leading item decides the way taken: with a root in front, no common root is made and no
    // name is asked for, not even for the sub-match set S1.
    ASSERT_TRUE(Drop(Find({"Beta"}), {{"Alpha", "M"}, {"Alpha", "M", "Match", "S1"}}, 0, made,
                     message))
        << message.GetText();
    ASSERT_EQ(made.GetCount(), 2);
    const std::vector<std::string> roots = RootNames(fixture.beta.project);
    ASSERT_EQ(roots.size(), 3u);
    // Each copy goes to the top, so the later one ends up in front: the copy of S1 at 0, the copy
    // of M at 1, and Beta's own M pushed down to 2.
    EXPECT_EQ(fixture.beta.project->GetContainer().GetAt(0),
              static_cast<QMatchSetItem*>(made[1])->GetNode());
    EXPECT_EQ(fixture.beta.project->GetContainer().GetAt(1),
              static_cast<QMatchSetItem*>(made[0])->GetNode());
    EXPECT_EQ(roots[2], "M");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DropWorld, PoolItemsOnAProjectGoIntoANewRootMatchSetUnlessTheDialogIsCancelled)
{
    // Taken before the first drop, so that the cancelled one can be shown to have left even the
    // project file unchanged.
    const std::string before = Bytes(fixture.ProjectFile("Alpha"));
    QTreeItemArray made;
    // No answer is queued yet, so the dialog is cancelled.
    NString message;
    // Cancelled: nothing changes.
    EXPECT_FALSE(Drop(Find({"Alpha"}), {{"Image Pool", "pool"}}, 0, made, message));
    // The cancelled item still has its entry, and the entry is null.
    ASSERT_EQ(made.GetCount(), 1);
    EXPECT_EQ(made[0], nullptr);
    EXPECT_EQ(RootNames(fixture.alpha.project), std::vector<std::string>{"M"});
    // The pool file must not leave the pool before the target exists, or cancelling would lose it.
    EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"Files:pool", "Grp:g1", "Grp:g2"}));
    EXPECT_EQ(Bytes(fixture.ProjectFile("Alpha")), before);

    // The same drop again, this time with a name for the new root.
    dialogs.names.push_back({"P", "", false, false});
    made.SetCount(0);
    ASSERT_TRUE(Drop(Find({"Alpha"}), {{"Image Pool", "pool"}}, 0, made, message))
        << message.GetText();
    EXPECT_EQ(RootNames(fixture.alpha.project), (std::vector<std::string>{"M", "P"}));
    EXPECT_EQ(Children(fixture.alpha.project->GetContainer().GetAt(1)),
              std::vector<std::string>{"pool"});
    EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"Grp:g1", "Grp:g2"}));
}

TEST_F(DropWorld, AProjectDroppedOnAnotherMovesAfterIt)
{
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(Find({"Beta"}), {{"Alpha"}}, 0, made, message));
    ASSERT_EQ(made.GetCount(), 1);
    ASSERT_NE(made[0], nullptr);
    const std::vector<NProject*>& visible = fixture.workspace.GetVisibleProjects();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0], fixture.beta.project);
    EXPECT_EQ(visible[1], fixture.alpha.project);
    // The order is kept twice, in the workspace's list and in the tree, and both have to agree.
    EXPECT_EQ(window->GetTree()->GetNextSibling(Find({"Beta"})), made[0]);
}

TEST_F(DropWorld, APasteWhoseDropRefusesAnItemSelectsOnlyTheItemsMade)
{
    QTreeCtrl* tree = window->GetTree();
    // The rounds share one world on purpose: the first paste puts Ab1 into S1, and this is what
    // makes the second one fail.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Clears what the previous round left selected, so that Ab1 is the only item selected for
        // the copy.
        tree->DeselectAll();
        QTreeItem* run = Find({"Alpha", "M", "Match", "S2", "Ab1"});
        run->SetSelected(nullptr, true);
        ASSERT_FALSE(tree->GetClipboard().Set(run, QTreeCtrl::Clipboard::kCopy));
        // A new array per round, so the count of 1 never includes an entry of the round before.
        QTreeItemArray made;
        // The second time S1 already holds the MS-Run: its entry is none.
        EXPECT_EQ(window->GetView().Paste(Find({"Alpha", "M", "Match", "S1"}), made), round == 0);
        ASSERT_EQ(made.GetCount(), 1);
        EXPECT_EQ(made[0] != nullptr, round == 0);
    }
    // Ab1 is there once after two pastes, which shows that the refused one added nothing.
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2", "Ab1"}));
    // A paste has no message parameter, so the refusal that a drop returns as text is shown in a
    // message box here.
    EXPECT_EQ(boxes.Messages().back().text, "The MatchSet 'S1' already includes the file 'Ab1.ims'.");
}

// S1 starts as Aa1, Aa2. The last dragged item fixes the place for the whole group: a foreign run
// sends it to the end, an own run to the front, and the group keeps its dragged order there. So
// Aa1 then Ab1 gives Aa2 Aa1 Ab1, while Ab1 then Aa1 gives Ab1 Aa1 Aa2.
TEST_F(DropWorld, MSRunsOfAMatchSetAndOfAnotherStartAtOnePlaceDecidedByTheLastInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<Labels> dragged;
        std::vector<std::string> after;
    };
    const Labels aa1 = {"Alpha", "M", "Match", "S1", "Aa1"};
    const Labels ab1 = {"Alpha", "M", "Match", "S2", "Ab1"};
    const Case cases[] = {
        {"OwnFirstGoesToTheEnd", {aa1, ab1}, {"Aa2", "Aa1", "Ab1"}},
        {"OwnLastBothInFront", {ab1, aa1}, {"Ab1", "Aa1", "Aa2"}},
        {"OwnAloneOnItsMatchSetGoesFirst", {{"Alpha", "M", "Match", "S1", "Aa2"}},
         {"Aa2", "Aa1"}},
        // A pool file takes the same place: the MS-Run dropped after it lands behind it.
        {"PoolFileThenAnotherRun", {{"Image Pool", "pool"}, ab1}, {"Aa1", "Aa2", "pool", "Ab1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case expects S1 in its first state, so the world is built anew as a whole, files
        // included.
        TearDown();
        fixture.~WorkspaceTreeFixture();
        new (&fixture) WorkspaceTreeFixture;
        SetUp();
        QTreeItemArray made;
        NString message;
        ASSERT_TRUE(Drop(Set({"Alpha", "M", "Match", "S1"}), c.dragged, 0, made, message))
            << message.GetText();
        EXPECT_EQ(Children(fixture.alpha.s1), c.after);
        // Ab1 is still in S2 in every case: a run from another match set is copied, while one of
        // S1's own changes its place.
        EXPECT_EQ(Children(fixture.alpha.s2), (std::vector<std::string>{"Ab1", "Ab2"}));
    }
}

TEST_F(DropWorld, ACtrlDragOfAMatchSetOntoItsParentCopiesItToTheEndUnasked)
{
    QTreeItemArray made;
    NString message;
    // The copy flags settle in advance what the message box would ask, so no answer is queued and
    // no box may appear.
    ASSERT_TRUE(Drop(Set({"Alpha", "M"}), {{"Alpha", "M", "Match", "S1"}}, 1 | 4, made, message))
        << message.GetText();
    ASSERT_EQ(made.GetCount(), 1);
    ASSERT_NE(made[0], nullptr);
    EXPECT_TRUE(boxes.Messages().empty());
    const std::vector<std::string> children = Children(fixture.alpha.root);
    ASSERT_EQ(children.size(), 4u);
    // M had three children, so index 3 is the end, and the made item has to stand for that new
    // node.
    EXPECT_EQ(static_cast<QMatchSetItem*>(made[0])->GetNode(), fixture.alpha.root->GetChild(3));
    EXPECT_EQ(Children(fixture.alpha.root->GetChild(3)), (std::vector<std::string>{"Aa1", "Aa2"}));
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2"}));
}

TEST_F(DropWorld, ARootOnARootOfAnotherProjectIsCopiedAskingOnlyWhere)
{
    // Second button: the copy becomes a root behind Beta's M and not a child of it.
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // "After 'M'"
    QTreeItemArray made;
    NString message;
    // No copy flag is given, yet nothing asks about moving. Between projects a match set is
    // copied, and just the place is open.
    ASSERT_TRUE(Drop(Set({"Beta", "M"}), {{"Alpha", "M"}}, 0, made, message)) << message.GetText();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& q = boxes.Messages()[0];
    EXPECT_EQ(q.title, "MatchSet copy");
    EXPECT_EQ(q.text, "Where do you want to copy 'M'?");
    // Both roots are called M, so the dragged one and the target read alike in the text.
    EXPECT_EQ(q.detail, "You can copy the matchSet 'M' inside or after the matchSet 'M'.");
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Inside 'M'", "After 'M'"}));
    EXPECT_TRUE(q.defaultIsFirst);
    EXPECT_TRUE(q.allowCancel);
    EXPECT_EQ(q.checkBox, NTaskDialogPresenter::kApplyToAll);
    const std::vector<std::string> roots = RootNames(fixture.beta.project);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(fixture.beta.project->GetContainer().GetAt(1),
              static_cast<QMatchSetItem*>(made[0])->GetNode());
    // The source root is still in Alpha, which proves the copy.
    EXPECT_EQ(RootNames(fixture.alpha.project), std::vector<std::string>{"M"});
}

TEST_F(DropWorld, ASubMatchSetOnTheMatchItemOfItsRootAsksTheWarningAndCopyOrMove)
{
    // M has a matched child (S2): the reference warning, then, Series being unmatched, copy or
    // move.
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // "Move"
    // The answers are used in the order of the questions. Both times the second button is meant,
    // which is "Move" in either box: the first offers Cancel and Move, the second Copy and Move.
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // "Move"
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(Set({"Alpha", "M", "Match"}), {{"Alpha", "M", "Match", "Series"}}, 0, made,
                     message))
        << message.GetText();
    ASSERT_EQ(boxes.Messages().size(), 2u);
    const MessageRecorder::Message& warning = boxes.Messages()[0];
    EXPECT_EQ(warning.title, "Move matchSet");
    EXPECT_EQ(warning.text, "Do you really want to move matchSet?");
    EXPECT_EQ(warning.detail, "It is not recommended to change reference when matches already exist");
    EXPECT_EQ(warning.buttons, (std::vector<std::string>{"Cancel", "Move"}));
    // The warning's first button is Cancel, and it is not the default; in the question after it
    // the first button, Copy, is.
    EXPECT_FALSE(warning.defaultIsFirst);
    const MessageRecorder::Message& copyOrMove = boxes.Messages()[1];
    EXPECT_EQ(copyOrMove.title, "MatchSet");
    EXPECT_EQ(copyOrMove.text, "Do you want to copy or move 'Series'?");
    EXPECT_EQ(copyOrMove.buttons, (std::vector<std::string>{"Copy", "Move"}));
    EXPECT_TRUE(copyOrMove.defaultIsFirst);
    EXPECT_TRUE(copyOrMove.allowCancel);
    // Moved into its own parent: first, the reference of M.
    EXPECT_EQ(Children(fixture.alpha.root), (std::vector<std::string>{"Series", "S1", "S2"}));
}

TEST_F(DropWorld, AMatchedSubMatchSetLeavesItsPlaceOnlyAsACopy)
{
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // the warning: "Move"
    QTreeItemArray made;
    NString message;
    // One answer suffices: S2 is matched, so the choice between copying and moving is not offered,
    // and the drop makes a copy.
    ASSERT_TRUE(Drop(Set({"Alpha", "M", "Match"}), {{"Alpha", "M", "Match", "S2"}}, 0, made,
                     message))
        << message.GetText();
    EXPECT_EQ(boxes.Messages().size(), 1u);
    ASSERT_EQ(fixture.alpha.root->GetChildCount(), 4);
    // The copy is at the end, and the original S2 keeps its old index 1.
    EXPECT_EQ(static_cast<QMatchSetItem*>(made[0])->GetNode(), fixture.alpha.root->GetChild(3));
    EXPECT_EQ(fixture.alpha.root->GetChild(1), fixture.alpha.s2);
}

namespace
{
// Reads the copy of M in Beta: its nodes with their reference, its leaves' image files and
// "Is Matched" flags, and its class tree with the entries' MS-Runs.
const char* const kCopyCheck = R"(import sys, xml.etree.ElementTree as E
root = E.parse(sys.argv[1]).getroot()
ids = {}
for node in root.iter('Match_Set'):
    ids[node.findtext('Id')] = node
def name(node):
    if node.get('Type_Node') == '1':
        return (node.findtext('Gel/Image/Path') or '').rsplit('/', 1)[-1]
    return node.get('Name')
def dump(node):
    kids = [k for k in node.findall('Match_Set')]
    if not kids:
        return name(node) + ('*' if node.get('Is_Matched') == '1' else '')
    ref = ids.get(node.findtext('Reference'))
    return '%s%s[%s](%s)' % (name(node), '*' if node.get('Is_Matched') == '1' else '',
                             name(ref) if ref is not None else '-',
                             ','.join(dump(k) for k in kids))
print(dump(root))
def classes(element):
    out = []
    for c in element.findall('Class'):
        gels = [name(ids[g.findtext('Name')]) for g in c.findall('Gels/Gel')]
        out.append('%s{%s}%s' % (c.get('Name'), ','.join(gels), classes(c)))
    return '(' + ';'.join(out) + ')' if out else ''
print(classes(root.find('Classes')) if root.find('Classes') is not None else '')
)";
} // namespace

namespace
{
/// A copied MS-Run file is its source saved as a copy (the files cannot be equal byte for byte:
/// the copy is a new MS-Run). `cmp` finds the image data before the tag store equal; every
/// stored part is the source's as the source reads; the identifiers name a new MS-Run whose
/// history ends with the source.
void ExpectSavedCopyOf(const std::string& source, const std::string& copy)
{
    // The caller checks several files in a loop, so a failure has to name the one it belongs to.
    SCOPED_TRACE(copy);
    TagParts from;
    TagParts to;
    // A failed ASSERT leaves this helper and not the calling test, so the remaining files are
    // still checked.
    ASSERT_TRUE(ReadTagParts(from, PathOf(source)));
    ASSERT_TRUE(ReadTagParts(to, PathOf(copy)));
    // A stored one-pixel box at the origin reads as the whole image, which is what the copy
    // stores: the source as opened writes the same text.
    GelID sourceFile;
    Ptr<Gel> opened;
    ASSERT_TRUE(sourceFile.Register(PathOf(source)) && OpenGel(sourceFile, opened));
    const std::unique_ptr<char[]> box = opened->WriteSelectionBoxText();
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        // The identifiers must differ, so they are left out here and compared by meaning below.
        if (slot == kIdentifiersSlot)
            continue;
        const char* expected = slot == Gel::kSelectionBoxSlot ? box.get() : from.Get(slot);
        // A missing part and an empty one count as equal: null is turned into an empty text on
        // both sides.
        EXPECT_STREQ(expected != nullptr ? expected : "", to.Get(slot) != nullptr ? to.Get(slot) : "")
            << "slot " << slot;
    }
    GlobalID sourceId;
    GlobalID copyId;
    std::int32_t kind = 0;
    GelInfo info;
    GelHistoryArray sourceHistory;
    GelHistoryArray copyHistory;
    // The second call overwrites kind and info. They are needed to make the call and are not
    // compared.
    ASSERT_TRUE(ParseIdentifiers(from.Get(kIdentifiersSlot), sourceId, kind, info, &sourceHistory));
    ASSERT_TRUE(ParseIdentifiers(to.Get(kIdentifiersSlot), copyId, kind, info, &copyHistory));
    EXPECT_FALSE(copyId == sourceId);
    // Copying adds exactly one history entry: a source with two entries gives a copy with three,
    // the third naming the source.
    ASSERT_EQ(copyHistory.GetCount(), sourceHistory.GetCount() + 1);
    EXPECT_TRUE(copyHistory[copyHistory.GetCount() - 1]->identifier == sourceId);
    // The MS image header's little-endian directory offset at byte 12: the store begins there.
    std::ifstream in(source, std::ios::binary);
    unsigned char field[16] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(field), sizeof field));
    // Put together byte by byte, so the result does not depend on the byte order of the machine.
    // The bytes 8, 1, 0, 0 give 8 + 256 = 264.
    const std::uint32_t store = std::uint32_t(field[12]) | std::uint32_t(field[13]) << 8 |
                                std::uint32_t(field[14]) << 16 | std::uint32_t(field[15]) << 24;
    // The compared range must reach past the 16 bytes read here. It then includes the offset field
    // itself, so equal bytes also mean that the copy's tag store starts at the same place.
    ASSERT_GT(store, 16u);
    std::string said;
    // cmp stops after the given number of bytes and exits with 0 when they are equal. The quotes
    // are needed because names such as "Copy (1) of Aa1.ims" contain spaces and parentheses.
    EXPECT_EQ(RunShell("cmp -n " + std::to_string(store) + " '" + source + "' '" + copy + "'", said),
              0)
        << said;
}
} // namespace

TEST_F(DropWorld, AMatchSetCopiedIntoAnotherProjectTakesItsFilesTreeAndClasses)
{
    // Beta uses a file named like Aa1 already: the copy of Aa1 is renamed.
    std::filesystem::copy_file(RawImages(fixture.beta.project) + "Bb1.ims",
                               RawImages(fixture.beta.project) + "Aa1.ims");
    GelID id;
    ASSERT_TRUE(id.Register(PathOf(RawImages(fixture.beta.project) + "Aa1.ims")));
    ASSERT_NE(NPopulation::AddMSRun(fixture.beta.s2, id, Tree<NPopulation>::kLast, false), nullptr);
    const std::string alphaRaw = RawImages(fixture.alpha.project);
    // Read before the drop, because the files are compared afterwards to prove that copying did
    // not touch the sources.
    std::map<std::string, std::string> sources;
    for (const char* name : {"Aa1", "Aa2", "Ab1", "Ab2", "Ad1", "Ad2"})
        sources[name] = Bytes(alphaRaw + name + ".ims");
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(Find({"Beta"}), {{"Alpha", "M"}}, 0, made, message)) << message.GetText();
    ASSERT_EQ(made.GetCount(), 1);
    NPopulation* copy = static_cast<QMatchSetItem*>(made[0])->GetNode();
    // The checks below read the match set's file from disk, so the changes in memory have to be
    // written first.
    ASSERT_TRUE(fixture.beta.project->Save());
    const std::string betaRaw = RawImages(fixture.beta.project);
    for (const auto& [name, bytes] : sources)
    {
        // Only Aa1 meets a file of the same name in Beta; the other five keep theirs.
        const std::string copied =
            betaRaw + (name == "Aa1" ? "Copy (1) of Aa1" : name) + ".ims";
        ASSERT_TRUE(std::filesystem::exists(copied)) << copied;
        EXPECT_EQ(Bytes(alphaRaw + name + ".ims"), bytes) << "the source stays as it was";
        ExpectSavedCopyOf(alphaRaw + name + ".ims", copied);
    }
    NFilePath file;
    copy->GetFilePath(file);
    const std::string mda(file.GetString().GetText());
    // Well-formed and valid XML is checked before the script parses the file, so a damaged file
    // shows up here and not as a Python error.
    EXPECT_EQ(RunXmllint(mda), 0);
    TempFolder::WriteBytes(fixture.temp / "copycheck.py", kCopyCheck);
    std::string said;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + std::string(fixture.temp / "copycheck.py") + "' '" + mda + "'",
                       said),
              0)
        << said;
    // The first line shows each set as name, a star if matched, its reference in brackets and its
    // children in parentheses; the second shows the classes with their runs in braces. Sets and
    // classes carry a new number, only S2_1 is matched as its source was, and references point to
    // the copies. The renamed file has to appear under its new name in all three places: as
    // reference, as child and as class entry.
    EXPECT_EQ(said, Str(copy->GetName()) +
                        "[S1_1](S1_1[Copy (1) of Aa1.ims](Copy (1) of Aa1.ims,Aa2.ims),"
                        "S2_1*[Ab1.ims](Ab1.ims,Ab2.ims),"
                        "Series_1[D_1](D_1[Ad1.ims](Ad1.ims,Ad2.ims)))\n"
                        "({}(G_1{}(C1_1{Copy (1) of Aa1.ims,Aa2.ims};C2_1{Ab1.ims,Ab2.ims})))\n");
}

TEST_F(DropWorld, MergingSelectedSiblingsPutsThemInOneNewSubMatchSetInTheirOrder)
{
    QTreeCtrl* tree = window->GetTree();
    tree->DeselectAll();
    // Alone: refused before anything is made.
    EXPECT_FALSE(MergeMatchSets(Set({"Alpha", "M", "Match", "S1"})));
    ASSERT_FALSE(boxes.Messages().empty());
    EXPECT_EQ(boxes.Messages().back().text, "You have to select at least 2 MatchSets.");
    EXPECT_EQ(boxes.Messages().back().title, "Merge MatchSet");
    EXPECT_TRUE(dialogs.shown.empty());

    // S1 is not selected but passed as the clicked item. S1 of Beta is selected on purpose,
    // although it has another parent and may not join.
    for (const Labels& path : std::vector<Labels>{{"Alpha", "M", "Match", "S2"},
                                                  {"Alpha", "M", "Match", "Series"},
                                                  {"Beta", "M", "Match", "S1"}})
        Find(path)->SetSelected(nullptr, true);
    dialogs.names.push_back({"Mg", "", false, false});
    ASSERT_TRUE(MergeMatchSets(Set({"Alpha", "M", "Match", "S1"})));
    // All three children of M went into the new set, so it is the only one left.
    EXPECT_EQ(Children(fixture.alpha.root), std::vector<std::string>{"Mg"});
    NPopulation* merged = fixture.alpha.root->GetChild(0);
    EXPECT_EQ(Children(merged), (std::vector<std::string>{"S1", "S2", "Series"}));
    // Moved, not copied: the same nodes, and a selected non-sibling stays where it was.
    EXPECT_EQ(merged->GetChild(0), fixture.alpha.s1);
    EXPECT_EQ(Children(fixture.beta.root), (std::vector<std::string>{"S1", "S2", "Series"}));
}

TEST_F(DropWorld, CtrlCThenCtrlVOfASubMatchSetOnItsSiblingCopiesItAndKeepsTheSource)
{
    QTreeCtrl* tree = window->GetTree();
    QTreeItem* s1 = Find({"Alpha", "M", "Match", "S1"});
    QTreeItem* s2 = Find({"Alpha", "M", "Match", "S2"});
    // The keys run the caret item's commands 3 (copy) and 5 (paste) on the selection.
    tree->DeselectAll();
    // The callback acts on the selection, so the old one is cleared before the caret goes to the
    // item meant.
    s1->MoveCaretHere(true);
    ASSERT_TRUE(s1->RunCallback(QMessage(3, true)));
    // Without this S1 could still be selected when the paste runs on S2.
    tree->DeselectAll();
    s2->MoveCaretHere(true);
    ASSERT_TRUE(s2->RunCallback(QMessage(5, true)));
    // The copy lands next to S2, on which it was pasted, and not inside it. It becomes S1_1
    // because S1 is taken under the same parent.
    EXPECT_EQ(Children(fixture.alpha.root),
              (std::vector<std::string>{"S1", "S2", "S1_1", "Series"}));
    EXPECT_EQ(Children(fixture.alpha.root->GetChild(2)), (std::vector<std::string>{"Aa1", "Aa2"}));
    // The first child is still the original node, so the copy command did not take the source
    // away.
    EXPECT_EQ(fixture.alpha.root->GetChild(0), fixture.alpha.s1);
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2"}));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}
