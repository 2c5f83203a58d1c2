/*
 * Checks the tree items that show a project: their images, labels, handlers, back pointers,
 * opening, deletion, properties and selection rules. The usual path is to build match sets,
 * MS-Runs and classes in the model, call ShowProject() to make the items, and reach an item from
 * its model object with TreeItemOf(GetView()). Results are read from the tree, often as Dump(),
 * and from the model, so a change that reaches one side alone is noticed. Model changes made after
 * ShowProject() need an explicit call, such as MakeRunItem() or RefreshClassTree(), before the
 * tree is compared. The parameterised suites keep their rules in tables whose rows each run on a
 * newly built tree.
 */
#include "workspace/WorkspaceItems.h"

#include "ItemTreeFixture.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "RecordingOpener.h"
#include "base/NStr.h"
#include "project/NodeProperties.h"
#include "ui/ShowProgress.h"
#include "workspace/NamePredicates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Esc waits in the queue while armed.
class EscInput : public ShowProgress::Input
{
public:
    // InstallInput() hands back the input it replaces, which the destructor puts back. Nested
    // inputs therefore have to end in the reverse order of their making.
    EscInput() : m_previous(ShowProgress::InstallInput(this)) {}
    // A copy's destructor would put the previous input back while the original still counts on
    // being installed.
    EscInput(const EscInput&) = delete;
    EscInput& operator=(const EscInput&) = delete;
    ~EscInput() override { ShowProgress::InstallInput(m_previous); }
    // One press is taken once: the exchange returns the old value and clears it, so the next call
    // answers false until something arms it again.
    bool TakeEscape() override { return std::exchange(armed, false); }
    void DropMouseClicks() override {}

    // Set by OpenRecorder::Open() through its pressEsc pointer, cleared by TakeEscape().
    bool armed = false;

private:
    // Borrowed, not owned; it must still exist when this object is destroyed.
    ShowProgress::Input* m_previous;
};

/// A child whose opening is recorded; it takes a second, may press Esc and answers as told.
class OpenRecorder : public QTreeItem
{
public:
    OpenRecorder(QTreeItem* parent, std::string name, std::vector<std::string>& log)
        : QTreeItem(parent, nullptr, false), m_name(std::move(name)), m_log(log)
    {
        // Reads the member, because the parameter's text has been moved into it by now.
        SetText(NStr(m_name.c_str()));
    }
    // Logs first, so the log holds the order in which children are opened. It does not open its
    // own children: a descendant in the log was opened by the caller's walk, not from here.
    bool Open(bool flag) override
    {
        m_log.push_back(m_name + (flag ? " deep" : ""));
        // Both pointers are optional. With a null clock the opening takes no time, and with a null
        // pressEsc no key is pressed, as in the test of run items.
        if (clock != nullptr)
            clock->Advance(1.0);
        if (pressEsc != nullptr)
            pressEsc->armed = true;
        // Esc is armed before this answer is returned, so the caller receives the answer first and
        // can notice the key only afterwards.
        return answer;
    }

    // What Open() returns; false plays a child that could not be opened.
    bool answer = true;
    ManualClock* clock = nullptr;
    EscInput* pressEsc = nullptr;

private:
    std::string m_name;
    // Only Open() uses the reference, so the vector must live as long as the item may still be
    // opened.
    std::vector<std::string>& m_log;
};

/// A plain top-level item, as the image pool's root is.
class PlainTopItem : public QTreeItem
{
public:
    // Attached to the control itself and not to a parent item, so no project item lies above it.
    // ItemsFindTheirProjectAndClassTree needs that for the null answer.
    explicit PlainTopItem(QTreeCtrl* tree) : QTreeItem(tree, nullptr, false, true) {}
};
} // namespace

TEST_F(ItemTreeTest, ShowsProjectWithMatchSetsClassesAndRuns)
{
    // The dump below shows the sample: root "A" with the sets S (s2, s1) and D (d1, d2) and the
    // runs r1 and r2, then the classes G, holding C1, and C2. The tests that build it count on
    // these names and this order.
    SampleTree t(p);
    (void)t.group->AddGel(t.r1, Tree<NClass>::kLast);
    // Shown after r1 has joined G, so that G has both a sub-class and an entry of its own. A dump
    // line reads depth, label, kind, image, selected image: "1\tA\t34\t12\t12" is the item "A" one
    // level below the project, kind 34, with image 12 in both states.
    QProjectItem* item = ShowProject();

    // The fusion leaf gets no item; a class's own entries follow its sub-classes.
    EXPECT_EQ(Dump(), "0\tP\t58\t7\t7\n"
                      "1\tA\t34\t12\t12\n"
                      "2\tMatch\t50\t19\t19\n"
                      "3\tS\t34\t13\t13\n"
                      "4\ts2\t161\t44\t44\n"
                      "4\ts1\t161\t44\t44\n"
                      "3\tD\t34\t15\t15\n"
                      "4\td1\t225\t8\t8\n"
                      "4\td2\t225\t0\t0\n"
                      "3\tr1\t161\t0\t0\n"
                      "3\tr2\t161\t23\t23\n"
                      "2\tClass\t24\t5\t5\n"
                      "3\tG\t10\t4\t4\n"
                      "4\tC1\t10\t4\t4\n"
                      "5\ts1\t139\t0\t0\n"
                      "5\td1\t139\t20\t20\n"
                      "5\tr2\t139\t23\t23\n"
                      "4\tr1\t139\t0\t0\n"
                      "3\tC2\t10\t4\t4\n"
                      "4\ts2\t139\t0\t0\n");
    // Each model object records its item; a root records its "Match" item.
    EXPECT_EQ(TreeItemOf(p.project->GetView()), item);
    // This is the item labelled "A". It is reached by walking the tree, because the root's view
    // leads to the "Match" item one level further down.
    QTreeItem* rootItem = tree->GetFirstChild(item);
    EXPECT_EQ(TreeItemOf(t.root->GetView()), tree->GetFirstChild(rootItem));
    EXPECT_EQ(Label(TreeItemOf(t.sub->GetView())), "S");
    EXPECT_EQ(Label(TreeItemOf(t.d1->GetView())), "d1");
    EXPECT_EQ(TreeItemOf(t.fusion->GetView()), nullptr);
    EXPECT_EQ(Label(TreeItemOf(t.c2->GetView())), "C2");
    // A class entry has a view of its own, apart from the view of its run. That lets one run, such
    // as s1, be shown below its match set and below a class at the same time.
    EXPECT_EQ(TreeItemOf(t.c2->GetGels()[0]->GetView())->GetType(), QGelClassItem::kType);
    EXPECT_EQ(TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView())->GetType(),
              QClassManagerItem::kType);
    EXPECT_EQ(TreeItemOf(p.project->GetContainer().GetView()), nullptr); // not a tree item
    // The view does have an item, although TreeItemOf() answered null just above. Whether a back
    // pointer was cleared can thus be told only from GetItem(), which the back pointer test uses
    // for that reason.
    EXPECT_NE(p.project->GetContainer().GetView().GetItem(), nullptr);
}

TEST_F(ItemTreeTest, EveryItemGetsAMenuAndHandler)
{
    SampleTree t(p);
    ShowProject();
    QTreeItemArray items;
    tree->GetItems(items, 0, QTreeItem::kRecursive);
    // Without this bound an empty array would let the loop below pass with nothing checked.
    ASSERT_GT(items.GetCount(), 10);
    for (QTreeItem* item : items)
    {
        SCOPED_TRACE(Label(item));
        EXPECT_NE(item->GetMenu(), nullptr);
        EXPECT_NE(item->GetCallback(), nullptr);
    }
}

namespace
{
// The two Class kinds build the same run as Run and DigeRun, but look at the item of its class
// entry instead of the run's own item.
enum class Shown
{
    MatchSet,
    Dige,
    Run,
    DigeRun,
    ClassRun,
    ClassDigeRun,
};
// The file of the run that is deleted before the items are made. Match set rows have no such file
// and use None.
enum class Missing
{
    None,
    Image,
    Data,
};
struct ImageCase
{
    const char* name;
    Shown shown;
    // The series flag of the set "P" that holds the shown object, not of the shown object itself.
    bool seriesParent;
    // Chooses which of two siblings is looked at; no call marks a reference.
    bool reference;
    bool matched;
    // Applied to runs only; the match set branch of the test ignores it.
    bool detected;
    Missing missing;
    // The one image number expected for the normal state, the selected state and the item's own
    // GetImage().
    int expected;
};
class ImageRules : public ItemTreeTest, public ::testing::WithParamInterface<ImageCase>
{
};
} // namespace

// Root "R" holds "P" (series when asked; a DIGE node for DIGE runs), which holds two nodes or
// two MS-Runs of the kind shown: the first is P's reference, the second not.
TEST_P(ImageRules, FollowNodeAndLeafState)
{
    const ImageCase& c = GetParam();
    // Both kinds of DIGE row need "P" to be a DIGE node, also when the item looked at is the class
    // entry.
    const bool digeRuns = c.shown == Shown::DigeRun || c.shown == Shown::ClassDigeRun;
    NPopulation* root = p.AddRoot("R");
    NPopulation* set =
        root->CreateChild(NStr("P"), digeRuns ? NPopulation::kDige : NPopulation::kNode, NStr(""),
                          c.seriesParent, Tree<NPopulation>::kLast);
    NPopulation* shown = nullptr;
    if (c.shown == Shown::MatchSet || c.shown == Shown::Dige)
    {
        const std::uint32_t kind = c.shown == Shown::Dige ? NPopulation::kDige : NPopulation::kNode;
        NPopulation* first =
            set->CreateChild(NStr("X"), kind, NStr(""), false, Tree<NPopulation>::kLast);
        NPopulation* second =
            set->CreateChild(NStr("Y"), kind, NStr(""), false, Tree<NPopulation>::kLast);
        // Both siblings exist in either case, so a row that is not about the reference still has a
        // reference beside the object it looks at.
        shown = c.reference ? first : second;
    }
    else
    {
        NPopulationLeaf* first = p.AddLeaf(set, "a");
        NPopulationLeaf* second = p.AddLeaf(set, "b");
        NPopulationLeaf* leaf = c.reference ? first : second;
        leaf->SetDetected(c.detected);
        // The file goes before ShowProject() makes the item, so the image has to be right from the
        // start. RunImageMissing is matched as well and still expects 1, not the 27 of RunMatched:
        // a missing file outranks the match state.
        if (c.missing == Missing::Image)
            std::filesystem::remove(leaf->GetImageID().GetPath().GetText());
        if (c.missing == Missing::Data)
            std::filesystem::remove(leaf->GetDataID().GetPath().GetText());
        shown = leaf;
    }
    // Done after the branches because match sets and runs share this flag.
    shown->SetHasMatches(c.matched);
    // A pointer, since the class rows exchange it for the view of the class entry below.
    ViewManager* view = &shown->GetView();
    if (c.shown == Shown::ClassRun || c.shown == Shown::ClassDigeRun)
    {
        NClass* cls = root->GetRootData()->GetClassRoot().CreateChild(NStr("C"), NStr(""),
                                                                      Tree<NClass>::kLast, false);
        // The cast holds because the class kinds always take the branch above that makes a leaf.
        // AddGel() returns the new entry, whose view is the one to follow from here on.
        view = &cls->AddGel(static_cast<NPopulationLeaf*>(shown), Tree<NClass>::kLast)->GetView();
    }
    ShowProject();

    // The view is asked only after ShowProject(), which makes the item and enters it there.
    QTreeItem* item = TreeItemOf(*view);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Image(item), c.expected);
    EXPECT_EQ(SelectedImage(item), c.expected);
    EXPECT_EQ(item->GetImage(), c.expected);
}

// Compare neighbouring rows to see which state wins. For match sets a series parent beats the
// reference (42, not 13), and the reference beats matched (13 either way). For plain runs matched
// beats detected (27 with or without it), while a reference run shows 24 for either. DIGE runs
// ignore matched alone (0). Class entries ignore reference and matched: ClassRunDetected sets all
// three flags and expects the 23 of RunDetected.
INSTANTIATE_TEST_SUITE_P(
    States, ImageRules,
    ::testing::Values(
        ImageCase{"MatchSetPlain", Shown::MatchSet, false, false, false, false, Missing::None, 12},
        ImageCase{"MatchSetMatched", Shown::MatchSet, false, false, true, false, Missing::None, 29},
        ImageCase{"MatchSetReference", Shown::MatchSet, false, true, false, false, Missing::None,
                  13},
        ImageCase{"MatchSetReferenceMatched", Shown::MatchSet, false, true, true, false,
                  Missing::None, 13},
        ImageCase{"SeriesMatchSet", Shown::MatchSet, true, false, false, false, Missing::None, 42},
        ImageCase{"SeriesMatchSetMatched", Shown::MatchSet, true, false, true, false, Missing::None,
                  45},
        ImageCase{"SeriesReferenceIsSeries", Shown::MatchSet, true, true, false, false,
                  Missing::None, 42},
        ImageCase{"SeriesReferenceMatched", Shown::MatchSet, true, true, true, false, Missing::None,
                  45},
        ImageCase{"DigePlain", Shown::Dige, false, false, false, false, Missing::None, 15},
        ImageCase{"DigeMatched", Shown::Dige, false, false, true, false, Missing::None, 49},
        ImageCase{"DigeReference", Shown::Dige, false, true, false, false, Missing::None, 16},
        ImageCase{"SeriesDige", Shown::Dige, true, false, false, false, Missing::None, 43},
        ImageCase{"SeriesDigeMatched", Shown::Dige, true, false, true, false, Missing::None, 46},
        ImageCase{"RunPlain", Shown::Run, false, false, false, false, Missing::None, 0},
        ImageCase{"RunDetected", Shown::Run, false, false, false, true, Missing::None, 23},
        ImageCase{"RunMatched", Shown::Run, false, false, true, false, Missing::None, 27},
        ImageCase{"RunMatchedAndDetected", Shown::Run, false, false, true, true, Missing::None, 27},
        ImageCase{"ReferenceRun", Shown::Run, false, true, false, false, Missing::None, 8},
        ImageCase{"ReferenceRunDetected", Shown::Run, false, true, false, true, Missing::None, 24},
        ImageCase{"ReferenceRunMatched", Shown::Run, false, true, true, false, Missing::None, 24},
        ImageCase{"SeriesRun", Shown::Run, true, false, false, false, Missing::None, 44},
        ImageCase{"SeriesRunDetected", Shown::Run, true, false, false, true, Missing::None, 47},
        ImageCase{"SeriesRunMatched", Shown::Run, true, false, true, true, Missing::None, 48},
        ImageCase{"SeriesReferenceRun", Shown::Run, true, true, false, false, Missing::None, 44},
        ImageCase{"RunImageMissing", Shown::Run, false, false, true, false, Missing::Image, 1},
        ImageCase{"RunDataMissing", Shown::Run, false, true, false, false, Missing::Data, 1},
        ImageCase{"DigeRunPlain", Shown::DigeRun, false, false, false, false, Missing::None, 0},
        ImageCase{"DigeRunDetected", Shown::DigeRun, false, false, false, true, Missing::None, 23},
        ImageCase{"DigeRunMatchedOnly", Shown::DigeRun, false, false, true, false, Missing::None,
                  0},
        ImageCase{"DigeReferenceRun", Shown::DigeRun, false, true, false, false, Missing::None, 8},
        ImageCase{"DigeReferenceRunDetected", Shown::DigeRun, false, true, false, true,
                  Missing::None, 24},
        ImageCase{"DigeRunMissing", Shown::DigeRun, false, false, false, false, Missing::Image, 22},
        ImageCase{"ClassRunPlain", Shown::ClassRun, false, false, false, false, Missing::None, 0},
        ImageCase{"ClassRunDetected", Shown::ClassRun, false, true, true, true, Missing::None, 23},
        ImageCase{"ClassRunOfDige", Shown::ClassDigeRun, false, false, false, false, Missing::None,
                  20},
        ImageCase{"ClassRunOfDigeDetected", Shown::ClassDigeRun, false, true, false, true,
                  Missing::None, 25},
        ImageCase{"ClassRunMissing", Shown::ClassRun, false, false, false, true, Missing::Data, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, ProjectImageFollowsItsFile)
{
    const std::string file = p.project->GetFileIdentity().GetPath().GetText();
    // The project is already in memory, so the few bytes written here only have to make the file
    // exist.
    TempFolder::WriteBytes(file, "<Project/>");
    QProjectItem* item = ShowProject();
    EXPECT_EQ(Image(item), 6);

    // The file is removed by running rm and not through the model, so the refresh has to look at
    // the disk again to get from 6 to 7.
    ASSERT_EQ(Spawn({"rm", file}), 0);
    item->RefreshImage();
    EXPECT_EQ(Image(item), 7);

    // The way back is checked too: a file that reappears must bring back image 6.
    TempFolder::WriteBytes(file, "<Project/>");
    item->RefreshImage();
    EXPECT_EQ(Image(item), 6);
}

namespace
{
struct RenameCase
{
    const char* name;
    const char* newName;
    // Expected both as the item's label and as the set's name in the model. A refused name leaves
    // the original "S" in both places.
    const char* label;
};
class RenameMatchSet : public ItemTreeTest, public ::testing::WithParamInterface<RenameCase>
{
};
} // namespace

TEST_P(RenameMatchSet, LabelFollowsOnlyAnAcceptedName)
{
    NPopulation* root = p.AddRoot("A");
    NPopulation* sub =
        root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    ShowProject();
    QTreeItem* item = TreeItemOf(sub->GetView());
    // Renaming goes through the item, which has to change the model and its own label together.
    // For "a/b" and for the empty text neither may change.
    item->SetName(NStr(GetParam().newName));
    EXPECT_EQ(Label(item), GetParam().label);
    EXPECT_EQ(Str(sub->GetName()), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Names, RenameMatchSet,
                         ::testing::Values(RenameCase{"Accepted", "T", "T"},
                                           RenameCase{"SlashRefused", "a/b", "S"},
                                           RenameCase{"EmptyRefused", "", "S"},
                                           RenameCase{"SameName", "S", "S"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, RenamingThroughMatchItemKeepsItsLabel)
{
    NPopulation* root = p.AddRoot("A");
    // A root match set has a file in a folder of its own, so folder and file are made before the
    // rename to let it act on a set that exists on disk.
    std::filesystem::create_directories(p.MatchSetFolder() + "/A");
    ASSERT_TRUE(root->WriteFile());
    QProjectItem* project = ShowProject();
    QTreeItem* rootItem = tree->GetFirstChild(project);
    QTreeItem* matchItem = TreeItemOf(root->GetView());
    // Two items show one root here. The new name given to the inner item goes to the root and
    // appears on the outer item, while the inner one keeps its fixed label.
    matchItem->SetName(NStr("B"));
    EXPECT_EQ(Str(root->GetName()), "B");
    EXPECT_EQ(Label(rootItem), "B");
    EXPECT_EQ(Label(matchItem), "Match");
}

TEST_F(ItemTreeTest, ClassWithSelectedParentGoesWithIt)
{
    SampleTree t(p);
    ShowProject();
    QTreeItem* group = TreeItemOf(t.group->GetView());
    QTreeItem* c1 = TreeItemOf(t.c1->GetView());
    // Delete() takes the selection into account, so the parent and the child must both be selected
    // before either is asked.
    group->SetSelected(nullptr, true);
    c1->SetSelected(nullptr, true);

    // Asked alone, the child answers at once and stays, in the model and in the tree.
    EXPECT_TRUE(c1->Delete(true, true));
    // Only C1 was asked so far, so G must still hold it.
    EXPECT_EQ(t.group->GetChildCount(), 1);
    EXPECT_EQ(TreeItemOf(t.c1->GetView()), c1);

    // Taken before the group goes, because G and C1 each give up their name in the project's list.
    // C2 keeps its own, hence the difference of 2.
    const int namesBefore = p.project->GetClassNames().GetCount();
    // The second argument decides whether the user is asked first, as RemoveClass shows; false
    // removes the group without a question.
    EXPECT_TRUE(group->Delete(true, false));
    EXPECT_EQ(p.project->GetContainer().GetAt(0)->GetRootData()->GetClassRoot().GetChildCount(), 1);
    EXPECT_EQ(p.project->GetClassNames().GetCount(), namesBefore - 2);
    // Dump() of an item leaves out that item and starts with its children at depth 1, so the
    // "Class" item is not listed.
    EXPECT_EQ(Dump(TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView())),
              "1\tC2\t10\t4\t4\n"
              "2\ts2\t139\t0\t0\n");
}

namespace
{
// One child is made for each entry of answers, named "m1", "m2" and so on in order.
struct OpenCase
{
    const char* name;
    bool deep;
    // What each child's Open() returns; the length also sets the number of children, and at least
    // one is needed.
    std::vector<bool> answers;
    int escAfter; // the opening after which Esc is pressed; -1 for none
    std::vector<std::string> opened;
    // What the container answers: false as soon as one child that was actually opened answered
    // false.
    bool result;
};
class ContainerOpen : public ItemTreeTest, public ::testing::WithParamInterface<OpenCase>
{
};
} // namespace

TEST_P(ContainerOpen, OpensChildrenUntilEsc)
{
    const OpenCase& c = GetParam();
    ManualClock clock;
    EscInput input;
    QProjectItem* project = ShowProject();
    std::vector<std::string> log;
    std::vector<OpenRecorder*> children;
    for (std::size_t i = 0; i < c.answers.size(); ++i)
    {
        auto* child = new OpenRecorder(project, "m" + std::to_string(i + 1), log);
        child->answer = c.answers[i];
        child->clock = &clock;
        // Only the child at escAfter gets the input. With -1 no index matches and Esc is never
        // armed.
        child->pressEsc = int(i) == c.escAfter ? &input : nullptr;
        // Kept because the first child gets a child "below" of its own after the loop. That one
        // may appear in the log only when the opening is deep.
        children.push_back(child);
    }
    (void)new OpenRecorder(children[0], "below", log);

    EXPECT_EQ(project->Open(c.deep), c.result);
    EXPECT_EQ(log, c.opened);
}

// EscAfterFirst: m1 answers true and arms Esc, so m2 and m3 stay closed, their false answers do
// not count, and the result is true. EscAfterSecond: m2 has answered false before Esc is noticed,
// so the result is false and m3 stays closed. Without Esc a refusal does not stop the walk: true,
// false, true logs all three and answers false. The deep row expects "below deep" between m1 and
// m2, so descendants come before the next sibling.
INSTANTIATE_TEST_SUITE_P(
    Children, ContainerOpen,
    ::testing::Values(OpenCase{"AllOpen", false, {true, true, true}, -1, {"m1", "m2", "m3"}, true},
                      OpenCase{"OneRefusesTheRestStillOpen",
                               false,
                               {true, false, true},
                               -1,
                               {"m1", "m2", "m3"},
                               false},
                      OpenCase{"EscAfterFirst", false, {true, false, false}, 0, {"m1"}, true},
                      OpenCase{
                          "EscAfterSecond", false, {true, false, true}, 1, {"m1", "m2"}, false},
                      OpenCase{"DeepOpensDescendants",
                               true,
                               {true, true},
                               -1,
                               {"m1 deep", "below deep", "m2 deep"},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, RunItemsOpenTheirParentNeverTheirFile)
{
    // Made before any item is opened, so that a file passed on for opening would be recorded in
    // targets.
    RecordingOpener opener;
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* leaf = p.AddLeaf(root, "a");
    NClass* cls = root->GetRootData()->GetClassRoot().CreateChild(NStr("C"), NStr(""),
                                                                  Tree<NClass>::kLast, false);
    NClass::ClassGel* entry = cls->AddGel(leaf, Tree<NClass>::kLast);
    QProjectItem* project = ShowProject();
    std::vector<std::string> log;
    auto* parent = new OpenRecorder(project, "parent", log);
    // The three kinds of run item are placed by hand below a recorder, which then shows whether
    // the request went up to the parent.
    QTreeItem* runs[] = {new QGelMatchSetItem(parent, leaf, QGelMatchSetItem::kType, nullptr),
                         new QDigeGelMatchSetItem(parent, leaf, nullptr),
                         new QGelClassItem(parent, nullptr, entry, nullptr)};
    for (QTreeItem* run : runs)
    {
        SCOPED_TRACE(run->GetType());
        // Cleared for each kind, so that one entry "parent" proves this very item passed the
        // request on, exactly once.
        log.clear();
        EXPECT_TRUE(run->Open(false));
        EXPECT_EQ(log, std::vector<std::string>{"parent"});
    }
    // Checked once at the end, which covers all three kinds.
    EXPECT_TRUE(opener.targets.empty());
}

/// Hands each item below it a callback telling whether that item had children when asked.
class ChildCountHandlers : public QTreeItem
{
public:
    explicit ChildCountHandlers(QTreeItem* parent) : QTreeItem(parent, nullptr, false) {}
    // The two callbacks do nothing; only their addresses matter, as marks that a test can compare.
    static void WithChildren(QControlsSupervisor*, QTreeItem*, int) {}
    static void Childless(QControlsSupervisor*, QTreeItem*, int) {}
    // The answer depends on the moment of asking. An item that fetched its handler before its runs
    // were added keeps Childless, and the comparison with a new fetch shows it.
    void GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback) override
    {
        QTreeItemArray children;
        // Direct children only, since kRecursive is not passed.
        item->GetChildren(children, 0, 0);
        menu = nullptr;
        callback = children.GetCount() > 0 ? &WithChildren : &Childless;
    }
};

/// Every item's handler is the one it would fetch now.
void ExpectHandlersCurrent(QTreeItem& top)
{
    QTreeItemArray items;
    // Collects every level below top; top itself is not compared.
    top.GetChildren(items, 0, QTreeItem::kRecursive);
    for (QTreeItem* item : items)
    {
        NString text;
        item->GetText(text);
        SCOPED_TRACE(text.GetText());
        Menu* menu = nullptr;
        TreeItemCallback callback = nullptr;
        // The item is asked about itself, and the request climbs to the ChildCountHandlers above
        // it. This gives the callback that is right now, to be compared with the one stored
        // earlier.
        item->GetHandlerFor(item, menu, callback);
        EXPECT_EQ(item->GetCallback(), callback);
    }
}

TEST_F(ItemTreeTest, RunParentsFetchHandlersAfterTheirRuns)
{
    NPopulation* root = p.AddRoot("A");
    (void)p.AddLeaf(root, "a");
    NPopulation* sub =
        root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    (void)p.AddLeaf(sub, "s1");
    (void)p.AddLeaf(sub, "s2");
    // D lies inside S, so sets that hold runs occur at three depths, while E below holds none.
    NPopulation* dige =
        sub->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false, Tree<NPopulation>::kLast);
    (void)p.AddLeaf(dige, "d1");
    NPopulation* empty =
        root->CreateChild(NStr("E"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    QProjectItem* project = ShowProject();
    // Its place under the project item lets a second set of items for the same root be made below
    // it, all of which get their handlers from here.
    auto* handlers = new ChildCountHandlers(project);
    (void)QMatchSetItem::MakeMatchSetItem(handlers, root, Tree<NPopulation>::kLast);
    ExpectHandlersCurrent(*handlers);

    // A run added later to a set shown without runs.
    auto* emptyItem = dynamic_cast<QMatchSetItem*>(TreeItemOf(empty->GetView()));
    // The view of E leads to the item made last, which is the one below handlers; its callback
    // therefore comes from ChildCountHandlers.
    ASSERT_NE(emptyItem, nullptr);
    EXPECT_EQ(emptyItem->GetCallback(), &ChildCountHandlers::Childless);
    (void)QMatchSetItem::MakeRunItem(emptyItem, p.AddLeaf(empty, "e1"));
    // The count went from 0 to 1 with the new run item, so the parent must have fetched its
    // handler again after the run was attached. Fetching before that would leave Childless.
    EXPECT_EQ(emptyItem->GetCallback(), &ChildCountHandlers::WithChildren);
    ExpectHandlersCurrent(*handlers);
}

TEST_F(ItemTreeTest, BackPointerClearedOnlyWhileItDesignatesTheItem)
{
    NPopulation* root = p.AddRoot("A");
    NPopulation* sub =
        root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    NPopulationLeaf* leaf = p.AddLeaf(sub, "a");
    QProjectItem* project = ShowProject();
    QTreeItem* older = TreeItemOf(sub->GetView());
    QTreeItem* oldRun = TreeItemOf(leaf->GetView());
    // A second item for the same set, with its own items for the runs. The views of the set and of
    // its run now lead to these newer ones.
    QMatchSetItem* newer = QMatchSetItem::MakeMatchSetItem(project, sub, Tree<NPopulation>::kLast);
    QTreeItem* newRun = TreeItemOf(leaf->GetView());
    ASSERT_NE(newRun, oldRun);

    // The qualified call skips the override and removes just the item. The set stays in the model,
    // and its view is read again below.
    EXPECT_TRUE(older->QTreeItem::Delete(true, false));
    // Removing an item that the view no longer designates must not clear the pointer to the newer
    // one, neither for the set nor for the run below it.
    EXPECT_EQ(TreeItemOf(sub->GetView()), newer);
    EXPECT_EQ(TreeItemOf(leaf->GetView()), newRun);
    EXPECT_TRUE(newer->QTreeItem::Delete(true, false));
    // This time the removed items were the designated ones, so both pointers have to become null.
    EXPECT_EQ(sub->GetView().GetItem(), nullptr);
    EXPECT_EQ(leaf->GetView().GetItem(), nullptr);

    // Removing everything must clear the views that still had items, including that of the
    // container, which is not a tree item.
    tree->DeleteAllItems();
    EXPECT_EQ(p.project->GetView().GetItem(), nullptr);
    EXPECT_EQ(root->GetView().GetItem(), nullptr);
    EXPECT_EQ(root->GetRootData()->GetClassRoot().GetView().GetItem(), nullptr);
    EXPECT_EQ(p.project->GetContainer().GetView().GetItem(), nullptr);
}

namespace
{
struct PlaceCase
{
    const char* name;
    bool underRoot; // the container is the root's item, else the sub-match set's
    int position;
    // The labels below the holder joined in tree order, so "YXZ" means that Y comes first.
    const char* children;
};
class MatchSetPlace : public ItemTreeTest, public ::testing::WithParamInterface<PlaceCase>
{
};
} // namespace

// Sub-match sets X, Y and Z; the item of Y is remade at the position.
TEST_P(MatchSetPlace, FollowsPosition)
{
    NPopulation* root = p.AddRoot("A");
    NPopulation* parent = root;
    if (!GetParam().underRoot)
        parent = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                   Tree<NPopulation>::kLast);
    NPopulation* y = nullptr;
    for (const char* name : {"X", "Y", "Z"})
    {
        NPopulation* node = parent->CreateChild(NStr(name), NPopulation::kNode, NStr(""), false,
                                                Tree<NPopulation>::kLast);
        // Y is the middle one of three, so a wrong place shows on either side.
        if (std::string(name) == "Y")
            y = node;
    }
    QProjectItem* project = ShowProject();
    QTreeItem* rootItem = tree->GetFirstChild(project);
    (void)TreeItemOf(y->GetView())->QTreeItem::Delete(true, false);
    // For the root the outer item is passed on purpose: the new item has to end up below its
    // "Match" child, which holder names.
    QTreeItem* container = GetParam().underRoot ? rootItem : TreeItemOf(parent->GetView());

    // Only X and Z have items at this point. Position 0 or -3 puts Y before X, 1 puts it between
    // them, and 3 lies past the end and puts it last. The model order stays X, Y, Z throughout, so
    // the outcome comes from the position and not from the model.
    QMatchSetItem* item = QMatchSetItem::MakeMatchSetItem(container, y, GetParam().position);
    QTreeItem* holder = GetParam().underRoot ? TreeItemOf(root->GetView()) : container;
    EXPECT_EQ(item->GetParentItem(), holder);
    std::string children;
    for (QTreeItem* child = tree->GetFirstChild(holder); child != nullptr;
         child = tree->GetNextSibling(child))
        children += Label(child);
    EXPECT_EQ(children, GetParam().children);
}

INSTANTIATE_TEST_SUITE_P(Positions, MatchSetPlace,
                         ::testing::Values(PlaceCase{"FirstUnderMatchItem", true, 0, "YXZ"},
                                           PlaceCase{"NegativeIsFirst", false, -3, "YXZ"},
                                           PlaceCase{"Last", false, Tree<NPopulation>::kLast,
                                                     "XZY"},
                                           PlaceCase{"AfterSibling", true, 1, "XYZ"},
                                           PlaceCase{"AfterThird", false, 3, "XZY"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, NewRunItemFollowsItsPreviousSibling)
{
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* a = p.AddLeaf(root, "a");
    (void)p.AddLeaf(root, "c");
    QProjectItem* project = ShowProject();
    // The project's first child is the root's outer item; GetMatchItem() leads to the inner one
    // that holds the runs.
    auto* rootItem = static_cast<QMatchSetItem*>(tree->GetFirstChild(project));
    // New runs are appended in the model and then moved, all without tree items, so the tree still
    // shows just a and c.
    NPopulationLeaf* b = p.AddLeaf(root, "b");
    (void)b->MoveAfter(root, a);
    NPopulationLeaf* first = p.AddLeaf(root, "first");
    (void)first->MoveAfter(root, nullptr);

    (void)QMatchSetItem::MakeRunItem(rootItem, b);
    (void)QMatchSetItem::MakeRunItem(rootItem, first);
    // Run "b" follows its previous sibling a, and "first", which has none, goes to the top. It
    // also becomes the reference: it shows 8, and a, now second, shows 0.
    EXPECT_EQ(Dump(rootItem->GetMatchItem()), "1\tfirst\t161\t8\t8\n"
                                              "1\ta\t161\t0\t0\n"
                                              "1\tb\t161\t0\t0\n"
                                              "1\tc\t161\t0\t0\n");
}

TEST_F(ItemTreeTest, ProjectNotReadIsReadWhenShown)
{
    NPopulation* root = p.AddRoot("A");
    (void)p.AddLeaf(root, "a");
    ASSERT_TRUE(p.project->Save());
    // A second project object for the same file. Opening it with false leaves its contents unread,
    // which the assertion on IsRead() makes sure of.
    NProject listed(NStr("L"), NStr(""));
    ASSERT_TRUE(listed.Open(p.project->GetFileIdentity().GetPath(), false));
    ASSERT_FALSE(listed.IsRead());

    // Making the item is what reads the project; nothing else is called between the two IsRead()
    // checks.
    auto* item = new QProjectItem(tree, &listed, nullptr);
    EXPECT_TRUE(listed.IsRead());
    EXPECT_EQ(Dump(item), "1\tA\t34\t12\t12\n"
                          "2\tMatch\t50\t19\t19\n"
                          "3\ta\t161\t8\t8\n"
                          "2\tClass\t24\t5\t5\n");
    // The local project dies at the end of this body, before the fixture's tree does, so the items
    // that refer to it have to go first.
    tree->DeleteAllItems();
}

namespace
{
struct PropertiesCase
{
    const char* name;
    const char* item; // label path below the project item
    // When false, no record is expected and the remaining columns are not compared.
    bool filled;
    const char* recordName;
    const char* type;
    const char* file; // relative to the project folder; "" for none
    const char* matchSet;
    const char* className;
};
class NodePropertiesOfItems : public ItemTreeTest,
                              public ::testing::WithParamInterface<PropertiesCase>
{
};
} // namespace

TEST_P(NodePropertiesOfItems, FillByKind)
{
    const PropertiesCase& c = GetParam();
    SampleTree t(p);
    t.root->SetComment(NStr("root note"));
    QProjectItem* project = ShowProject();
    QTreeItem* item = project;
    // Walks the label path one part at a time. "A/Match/S" gives "A", then "Match", then "S"; an
    // empty path skips the loop and stays at the project item.
    std::string rest = c.item;
    while (!rest.empty())
    {
        const std::size_t slash = rest.find('/');
        const std::string label = rest.substr(0, slash);
        // The last part needs its own case: npos + 1 wraps round to 0, so substr would return the
        // same text again and the loop would never end.
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        item = item->FindChild(NStr(label.c_str()), 0, 0);
        ASSERT_NE(item, nullptr) << label;
    }

    NodeProperties record;
    // The return value tells whether this kind of item has a record at all. It is compared before
    // the fields, which are meaningful only for a filled record.
    ASSERT_EQ(FillNodeProperties(*item, record), c.filled);
    if (!c.filled)
        return;
    EXPECT_EQ(Str(record.nameAndComment.GetName()), c.recordName);
    EXPECT_EQ(Str(record.type), c.type);
    EXPECT_EQ(record.file.GetPath().GetText(),
              std::string(*c.file != '\0' ? p.Folder() + "/" + c.file : ""));
    EXPECT_EQ(record.matchSetName.GetText(), std::string(c.matchSet));
    EXPECT_EQ(record.className.GetText(), std::string(c.className));
}

// A sub-match set names the file of its root, as S does with A.mda. A match set's row carries its
// own path ("P/A/Match/S"), whereas a class's row carries the path of its parent ("P/A/Class" for
// C2). A class entry fills both columns: the match set its run belongs to and the class it is
// listed in.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NodePropertiesOfItems,
    ::testing::Values(PropertiesCase{"Project", "", true, "P", "Project", "P.prj", "", ""},
                      PropertiesCase{"RootMatchSet", "A", true, "A", "MatchSet", "MatchSet/A/A.mda",
                                     "P/A", ""},
                      PropertiesCase{"SubMatchSet", "A/Match/S", true, "S", "MatchSet",
                                     "MatchSet/A/A.mda", "P/A/Match/S", ""},
                      PropertiesCase{"MatchItem", "A/Match", false, "", "", "", "", ""},
                      PropertiesCase{"ClassTree", "A/Class", false, "", "", "", "", ""},
                      PropertiesCase{"Run", "A/Match/S/s1", true, "s1", "MS-Run",
                                     "Raw Images/s1.ims", "P/A/Match/S", ""},
                      PropertiesCase{"DigeRun", "A/Match/D/d2", true, "d2", "DIGE MS-Runs",
                                     "Raw Images/d2.ims", "P/A/Match/D", ""},
                      PropertiesCase{"Class", "A/Class/C2", true, "C2", "Class", "MatchSet/A/A.mda",
                                     "", "P/A/Class"},
                      PropertiesCase{"ClassRun", "A/Class/G/C1/d1", true, "d1", "MS-Runs",
                                     "Raw Images/d1.ims", "P/A/Match/D", "P/A/Class/G/C1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, RunPropertiesCountTheDataFile)
{
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* leaf = p.AddLeaf(root, "a");
    // Overwritten with exactly 1000 bytes, so the image's share of the total is known.
    TempFolder::WriteBytes(leaf->GetImageID().GetPath().GetText(), std::string(1000, 'x'));
    const auto dataSize =
        std::int64_t(std::filesystem::file_size(leaf->GetDataID().GetPath().GetText()));
    ShowProject();

    QTreeItemArray items;
    (void)items.Add(TreeItemOf(root->GetView())); // the "Match" item: no record
    (void)items.Add(TreeItemOf(leaf->GetView()));
    std::vector<std::unique_ptr<NodeProperties>> records;
    CollectNodeProperties(items, records);
    // Two items went in and one record comes out, because an item without a record is left out and
    // adds no empty entry.
    ASSERT_EQ(records.size(), 1u);
    // The size counts both files of the run, 1000 bytes of image plus whatever the data file takes
    // on disk.
    EXPECT_EQ(records[0]->file.GetSize(), 1000 + dataSize);
}

TEST(NamePredicates, CompareAndSetNames)
{
    NameAndComment named;
    named.SetName(NStr("Gel 1"));
    named.SetComment(NStr("old"));
    // Names are compared without regard to case.
    EXPECT_TRUE(HasName(named, NStr("gEL 1")));
    EXPECT_FALSE(HasName(named, NStr("Gel 2")));

    // The folder and the last extension are dropped, so "Sample.A.ims" gives "Sample.A" with its
    // inner dot kept. The old comment is cleared as well, which is why one was set above.
    SetNameFromPath(named, PathOf("/data/Raw Images/Sample.A.ims"));
    EXPECT_EQ(Str(named.GetName()), "Sample.A");
    EXPECT_TRUE(named.GetComment().IsEmpty());
}

TEST_F(ItemTreeTest, EntryIndexAndFileIdentity)
{
    SampleTree t(p);
    const auto& gels = t.c1->GetGels();
    // C1 holds s1, d1 and r2 in that order, giving the indexes 0 to 2. An entry of another class
    // is answered with -1.
    EXPECT_EQ(t.c1->IndexOfGel(gels[2].get()), 2);
    EXPECT_EQ(t.c1->IndexOfGel(gels[0].get()), 0);
    EXPECT_EQ(t.c1->IndexOfGel(t.c2->GetGels()[0].get()), -1);

    EXPECT_TRUE(FileIDHasGlobalID(t.s1->GetDataID(), t.s1->GetDataID().GetIdentifier()));
    EXPECT_FALSE(FileIDHasGlobalID(t.s1->GetDataID(), t.s2->GetDataID().GetIdentifier()));
}

namespace
{
struct RemoveClassCase
{
    const char* name;
    // 0 is "Yes" and 1 is "No", counted from the first button.
    int answer; // the button chosen; -1 when nothing is asked
    bool removed;
};
class RemoveClass : public ItemTreeTest, public ::testing::WithParamInterface<RemoveClassCase>
{
};
} // namespace

TEST_P(RemoveClass, AsksWhenToldAndDeletesTheClass)
{
    // Made before Delete() is called, since the question is asked and answered inside that call.
    MessageRecorder messages;
    SampleTree t(p);
    ShowProject();
    // A negative answer means that Delete() is told not to ask, so no reply is prepared either.
    const bool ask = GetParam().answer >= 0;
    if (ask)
        messages.Answer(NTaskDialogPresenter::kFirstButton + GetParam().answer);

    // The return value has to agree with what happened: "No" answers false and leaves the class.
    EXPECT_EQ(TreeItemOf(t.c2->GetView())->Delete(true, ask), GetParam().removed);
    NClassRoot& classes = t.root->GetRootData()->GetClassRoot();
    // The sample has two top-level classes, G and C2, so one is left after a removal.
    EXPECT_EQ(classes.GetChildCount(), GetParam().removed ? 1 : 2);
    // True on both sides when the label is gone and false on both when it is still shown, so one
    // line serves every row.
    EXPECT_EQ(Dump(TreeItemOf(classes.GetView())).find("C2") == std::string::npos,
              GetParam().removed);
    // Also catches a question that was asked without being told to. It is an assertion because the
    // checks below read the first message.
    ASSERT_EQ(messages.Messages().size(), ask ? 1u : 0u);
    if (ask)
    {
        EXPECT_EQ(messages.Messages()[0].title, "Remove");
        EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to remove Class 'C2'?");
        EXPECT_EQ(messages.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RemoveClass,
                         ::testing::Values(RemoveClassCase{"NotAsked", -1, true},
                                           RemoveClassCase{"Yes", 0, true},
                                           RemoveClassCase{"No", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, ClassSheetsTakeTheirClassesAndTitle)
{
    SampleTree t(p);
    ShowProject();
    struct Case
    {
        QTreeItem* item;
        const char* title;
        std::vector<NClass*> classes;
    };
    // The class tree gives its top-level classes and joins their names in the title. A group gives
    // its sub-classes first and itself last, under its own name alone. A class without sub-classes
    // gives just itself.
    const Case cases[] = {
        {TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView()), "G - C2", {t.group, t.c2}},
        {TreeItemOf(t.group->GetView()), "G", {t.c1, t.group}},
        {TreeItemOf(t.c2->GetView()), "C2", {t.c2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        NString title;
        NDynamicArray<NClass*> classes;
        // The class tree and a class each have a CollectSheetClasses() of their own, so the cast
        // picks the one to call. The local name hides the fixture's tree inside this statement.
        if (auto* tree = dynamic_cast<QClassManagerItem*>(c.item))
            tree->CollectSheetClasses(title, classes);
        else
            dynamic_cast<QClassItem*>(c.item)->CollectSheetClasses(title, classes);
        EXPECT_EQ(Str(title), c.title);
        // Compared as a sequence, so the order of the classes matters too.
        EXPECT_EQ(std::vector<NClass*>(classes.begin(), classes.end()), c.classes);
    }
}

namespace
{
enum class Ask
{
    TopSelectedClass,
    SelectedBelow,
    SelectedApart,
};
struct SelectionCase
{
    const char* name;
    std::vector<const char*> selected; // labels along the sample tree, see below
    Ask ask;
    const char* item;
    // For TopSelectedClass this is the class that must be reached, and expected stays empty; for
    // the other two it is the ancestor that bounds the climb.
    const char* target;
    const char* expected; // the class reached, or "true"/"false"
};
class SelectionRules : public ItemTreeTest, public ::testing::WithParamInterface<SelectionCase>
{
};
} // namespace

// Items by name: "A", "Match", "S", "s1" (in S), "Class", "G", "C1", "C1/s1".
TEST_P(SelectionRules, ClimbTheTree)
{
    SampleTree t(p);
    ShowProject();
    const auto find = [&](const std::string& name) -> QTreeItem*
    {
        // The root's view leads to its "Match" item, so the outer item "A" is that item's parent.
        if (name == "A")
            return TreeItemOf(t.root->GetView())->GetParentItem();
        if (name == "Match")
            return TreeItemOf(t.root->GetView());
        if (name == "S")
            return TreeItemOf(t.sub->GetView());
        if (name == "s1")
            return TreeItemOf(t.s1->GetView());
        if (name == "Class")
            return TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView());
        if (name == "G")
            return TreeItemOf(t.group->GetView());
        if (name == "C1")
            return TreeItemOf(t.c1->GetView());
        // Reached by any name not listed above; the rows use "C1/s1" for the first entry of C1.
        return TreeItemOf(t.c1->GetGels()[0]->GetView());
    };
    for (const char* name : GetParam().selected)
        find(name)->SetSelected(nullptr, true);
    QTreeItem* item = find(GetParam().item);
    QTreeItem* target = find(GetParam().target);
    switch (GetParam().ask)
    {
    case Ask::TopSelectedClass:
        // Compares items, not labels. The cast needs a class item, so rows of this kind name only
        // classes.
        EXPECT_EQ(TopSelectedClass(dynamic_cast<QClassItem*>(item)), target);
        break;
    case Ask::SelectedBelow:
        EXPECT_EQ(HasSelectedAncestorBelow(item, target) ? "true" : "false",
                  std::string(GetParam().expected));
        break;
    case Ask::SelectedApart:
        EXPECT_EQ(HasSelectedAncestorApart(item, target) ? "true" : "false",
                  std::string(GetParam().expected));
        break;
    }
}

// The two ancestor rules differ at the target. SelectedBelow does not count a selected target,
// unless it is the direct parent: from s1 a selected "Match" gives false, a selected S gives true.
// SelectedApart counts the target but answers false at once when it is the direct parent, whatever
// is selected. Both count a selected item in between and ignore one above the target.
// TopSelectedClass climbs while the parent is a selected class and stops below the class tree,
// even when that is selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRules,
    ::testing::Values(
        SelectionCase{
            "TopClassClimbsSelectedParents", {"G", "C1"}, Ask::TopSelectedClass, "C1", "G", ""},
        SelectionCase{
            "TopClassStopsAtUnselectedParent", {"C1"}, Ask::TopSelectedClass, "C1", "C1", ""},
        SelectionCase{
            "TopClassStopsBelowClassTree", {"Class", "G"}, Ask::TopSelectedClass, "G", "G", ""},
        SelectionCase{"BelowSelectedParentIsTarget", {"S"}, Ask::SelectedBelow, "s1", "S", "true"},
        SelectionCase{
            "BelowUnselectedParentIsTarget", {"A"}, Ask::SelectedBelow, "s1", "S", "false"},
        SelectionCase{"BelowSelectedBetween", {"S"}, Ask::SelectedBelow, "s1", "A", "true"},
        SelectionCase{
            "BelowTargetItselfNotCounted", {"Match"}, Ask::SelectedBelow, "s1", "Match", "false"},
        SelectionCase{
            "BelowAboveTargetNotCounted", {"A"}, Ask::SelectedBelow, "s1", "Match", "false"},
        SelectionCase{
            "ApartFalseForParent", {"S", "Match"}, Ask::SelectedApart, "s1", "S", "false"},
        SelectionCase{"ApartSelectedTarget", {"Match"}, Ask::SelectedApart, "s1", "Match", "true"},
        SelectionCase{"ApartSelectedBetween", {"S"}, Ask::SelectedApart, "s1", "A", "true"},
        SelectionCase{
            "ApartSelectedBeyondTarget", {"A"}, Ask::SelectedApart, "C1/s1", "G", "false"},
        SelectionCase{"ApartNothingSelected", {}, Ask::SelectedApart, "C1/s1", "Class", "false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, ItemsFindTheirProjectAndClassTree)
{
    SampleTree t(p);
    QProjectItem* project = ShowProject();
    // An entry of C1, several levels below the project item, so the climb has to pass C1, G, the
    // class tree and the root.
    auto* entry = TreeItemOf(t.c1->GetGels()[0]->GetView());
    EXPECT_EQ(ProjectOfItem(entry), p.project.get());
    EXPECT_EQ(ProjectOfItem(project), p.project.get());
    EXPECT_TRUE(IsRunKind(*entry));
    EXPECT_FALSE(IsRunKind(*project));
    auto* c1 = dynamic_cast<QClassItem*>(TreeItemOf(t.c1->GetView()));
    // C1 lies inside G, so the search must go on past a parent that is itself a class.
    EXPECT_EQ(c1->GetClassManager(), TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView()));

    auto* outside = new PlainTopItem(tree);
    EXPECT_EQ(ProjectOfItem(outside), nullptr);
}

TEST_F(ItemTreeTest, ClassTreeRepopulatedFromAnyMatchSetBelow)
{
    SampleTree t(p);
    ShowProject();
    // The model is changed after the items were made: C3 and the entry of d2 in C2 have no items
    // until the class tree is filled again.
    NClassRoot& classes = t.root->GetRootData()->GetClassRoot();
    (void)classes.CreateChild(NStr("C3"), NStr(""), Tree<NClass>::kLast, false);
    (void)t.c2->AddGel(t.d2, Tree<NClass>::kLast);
    // Removed before the refresh, so the new entry of d2 must show image 1 and not the 20 that d1
    // has.
    std::filesystem::remove(t.d2->GetDataID().GetPath().GetText());

    // Called on the item of S, not on the root's, and still has to reach the class tree of the
    // root above it.
    dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()))->RefreshClassTree();
    EXPECT_EQ(Dump(TreeItemOf(classes.GetView())), "1\tG\t10\t4\t4\n"
                                                   "2\tC1\t10\t4\t4\n"
                                                   "3\ts1\t139\t0\t0\n"
                                                   "3\td1\t139\t20\t20\n"
                                                   "3\tr2\t139\t23\t23\n"
                                                   "1\tC2\t10\t4\t4\n"
                                                   "2\ts2\t139\t0\t0\n"
                                                   "2\td2\t139\t1\t1\n"
                                                   "1\tC3\t10\t4\t4\n");
}

TEST_F(ItemTreeTest, GroupNamesJoinDistinctGroupsInOrder)
{
    SampleTree t(p);
    // Now differs from "C1" by case alone, which the second check below relies on.
    t.c2->SetName(NStr("c1"));
    ShowProject();
    const auto names = [](std::initializer_list<QTreeItem*> items)
    {
        QTreeItemArray list;
        for (QTreeItem* item : items)
            (void)list.Add(item);
        NString out;
        JoinGroupNames(list, out);
        return Str(out);
    };
    QTreeItem* c1 = TreeItemOf(t.c1->GetView());
    // MS-Runs name their nearest group: their match set or class.
    EXPECT_EQ(names({TreeItemOf(t.s1->GetView()), TreeItemOf(t.d1->GetView()),
                     TreeItemOf(t.s2->GetView())}),
              "S - D");
    // The entry of C1 and C1 itself both give "C1". The entry of the renamed class gives "c1",
    // which counts as the same name, so the first spelling stands alone.
    EXPECT_EQ(names({TreeItemOf(t.c1->GetGels()[1]->GetView()), c1,
                     TreeItemOf(t.c2->GetGels()[0]->GetView())}),
              "C1");
    // A run directly in the root belongs to the "Match" item, so both items give the same name,
    // and it appears once.
    EXPECT_EQ(names({TreeItemOf(t.root->GetView()), TreeItemOf(t.r1->GetView())}), "Match");
    // An empty list gives an empty text, with no separator.
    EXPECT_EQ(names({}), "");
}
