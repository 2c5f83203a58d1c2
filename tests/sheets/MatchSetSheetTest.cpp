/*
 * Opens match-set and analysis-set sheets on a small project written to a folder and checks what
 * they show, share and write to disk. The fixture builds a match set with its sub-sets and a class
 * tree over the same leaves; the tests open sheets on these and read the panes back as "stack/run"
 * text. Sheets of one root share its match table, and a user count in the root's data decides how
 * long that table lives. Sheets must be deleted before the manager and the project, with delayed
 * callbacks run in between. The later tests crop runs into new files and restore sheets from
 * stored stacks or desktop XML.
 */
#include "sheets/MatchSetSheet.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NModificationNotifier.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "project/MatchSet.h"
#include "project/NPopulationLeaf.h"
#include "project/SelectionPresenter.h"
#include "sheets/DesktopState.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "sheets/SheetsTabCtrl.h"
#include "sheets/StackControlPane.h"
#include "sheets/WorkspaceView.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MSImageReference.h"
#include "MSRunFixtures.h"
#include "MessageRecorder.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Match-set and analysis-set sheets: opened from a match-set node or a list of classes, bound to
// the match table of the root while they live, classes in their own stacks and colours, and
// nothing left behind when an opening fails.
namespace
{
/// Records the mouse modes set, on top of the MS-Run tests' host.
class MouseModeHost : public TestCommandHost
{
public:
    // The call is recorded before it is passed on, and a repeat of the current mode is recorded
    // too. A test can therefore see a mode being set again to the value it already had.
    void SetMouseMode(int number, int kind) override
    {
        sets.emplace_back(number, kind);
        TestCommandHost::SetMouseMode(number, kind);
    }
    Gel* GetPaneGel(GelPane& pane) override { return &pane.GetGel(); }

    std::vector<std::pair<int, int>> sets;
};

/// Counts the selection dialogs; each one is cancelled.
class CancellingPresenter : public SelectionPresenter
{
public:
    // Install hands back the presenter that was active, and the destructor puts that one back.
    // Copying is deleted because a second object would restore it a second time. Nested presenters
    // have to end in reverse order of their creation.
    CancellingPresenter() : m_previous(Install(this)) {}
    CancellingPresenter(const CancellingPresenter&) = delete;
    CancellingPresenter& operator=(const CancellingPresenter&) = delete;
    ~CancellingPresenter() override { (void)Install(m_previous); }

    // Returning false is the cancelled answer, and the index passed by reference stays as the
    // caller set it. Tests that expect an opening to ask nothing check that runs is still 0.
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int, int&) override
    {
        ++runs;
        return false;
    }

    int runs = 0;

private:
    SelectionPresenter* m_previous;
};

/// The workspace tree as the sheets see it: each highlight pass records the current sheet.
class RecordingView : public WorkspaceView
{
public:
    RecordingView() : m_previous(Install(this)) {}
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;
    ~RecordingView() override { (void)Install(m_previous); }

    void Rebuild() override {}
    NPopulation* GetNode(QTreeItem&) override { return nullptr; }
    bool IsMatchManagerItem(QTreeItem&) override { return false; }
    QTreeItem* GetCompanionItem(QTreeItem&) override { return nullptr; }
    QTreeItem* MakeLeafItem(QTreeItem&, NPopulationLeaf&) override { return nullptr; }
    // The name is kept as proof that the sheets asked for a tree item for a new node. The null
    // result means that no item exists, so callers have to cope with that.
    QTreeItem* MakeNodeItem(NPopulation& node) override
    {
        madeNodes.push_back(Str(node.GetName()));
        return nullptr;
    }
    // The title is read at the moment of the pass, so the list shows which sheet was current at
    // that time and not just at the end. With no current sheet the entry is "none".
    void UpdateHighlights() override
    {
        Sheet* sheet = GetCurrentSheet();
        seen.push_back(sheet != nullptr ? Str(sheet->GetTitle()) : "none");
    }

    std::vector<std::string> seen;
    std::vector<std::string> madeNodes;

private:
    WorkspaceView* m_previous;
};

/// "stack/run" of each pane of the sheet, in grid order.
std::string Describe(const Sheet& sheet)
{
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    std::string out;
    for (GelPane* pane : panes)
    {
        // A pane may have no grid cell, or a cell without a stack. Such a pane is written as
        // "?/run", so it shows up as a difference in the compared text instead of crashing the
        // test.
        GelGridCell* cell = pane->GetGridCell();
        GelStackPane* stack = cell != nullptr ? cell->GetStackPane() : nullptr;
        NString base;
        pane->GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
        out += (out.empty() ? "" : " ") +
               (stack != nullptr ? Str(stack->GetTitle()) : std::string("?")) + "/" + Str(base);
    }
    return out;
}

/// Every file below folder, with its size, so that a write shows.
std::set<std::string> Files(const std::string& folder)
{
    // An entry is "path:size", so a new, removed or resized file changes the set. Contents and
    // times are not compared. Using a set makes the result independent of the order in which the
    // directory is walked.
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out.insert(entry.path().string() + ":" + std::to_string(entry.file_size()));
    return out;
}

/// Match set "A" of project "P": sub-sets S (s1, s2 and a fusion), T (t1), G (fusions only),
/// H (an empty sub-set first, then h1), the DIGE set DG (d1) and L (a leaf whose files are
/// gone); the class tree
/// C (s1) with D (s2, t1) and F (s1) below it, and E (s1) beside it.
class MatchSetSheets : public ::testing::Test
{
protected:
    MatchSetSheets()
    {
        GelPane::InstallFactory();
        // Callbacks left over from earlier work are run and the rest dropped before the new
        // manager exists, so that none of them can act on this test's sheets.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        // The step is set before a sheet is opened, because an opening takes its display mass step
        // from the root. 0.5 is exact in a float, so the tests can compare it with the double 0.5.
        root->GetRootData()->massStep = 0.5f;
        std::uint32_t seed = 1;
        auto node = [&](NPopulation* parent, const char* name)
        {
            return parent->CreateChild(NStr(name), NPopulation::kNode, NStr(""), false,
                                       Tree<NPopulation>::kLast);
        };
        // The leaf is also filed under its name in leaves, which the class tree and the tests use
        // for lookup. The seed goes up with each image, so the nine runs made here use seeds 1 to
        // 9.
        auto leaf = [&](NPopulation* parent, const char* name)
        {
            NPopulationLeaf* made = NPopulation::AddMSRun(parent, AddImage(files, name, seed++),
                                                          Tree<NPopulation>::kLast, false);
            EXPECT_NE(made, nullptr) << name;
            leaves[name] = made;
            return made;
        };
        nodes["S"] = node(root, "S");
        leaf(nodes["S"], "s1");
        leaf(nodes["S"], "s2");
        leaf(nodes["S"], "sf")->MarkAsFusion();
        nodes["T"] = node(root, "T");
        leaf(nodes["T"], "t1");
        nodes["G"] = node(root, "G");
        leaf(nodes["G"], "g1")->MarkAsFusion();
        leaf(nodes["G"], "g2")->MarkAsFusion();
        nodes["H"] = node(root, "H");
        (void)node(nodes["H"], "H0");
        // h1 is added after the empty H0, so the first child of H is a sub-set without runs. The
        // failing opening of H depends on this order.
        leaf(nodes["H"], "h1");
        nodes["DG"] = root->CreateChild(NStr("DG"), NPopulation::kDige, NStr(""), false,
                                        Tree<NPopulation>::kLast);
        leaf(nodes["DG"], "d1");
        nodes["L"] = node(root, "L");
        leaf(nodes["L"], "lost");
        // Both files are removed only after the leaf was added. The leaf thus stays in the tree
        // while its run can no longer be opened, which makes L, and the root that contains it,
        // fail to open.
        std::filesystem::remove(leaves["lost"]->GetDataID().GetPath().GetText());
        std::filesystem::remove(leaves["lost"]->GetImageID().GetPath().GetText());

        NClass& top = root->GetRootData()->GetClassRoot();
        // Members are looked up by name among the leaves, so the leaves must be made first;
        // operator[] would give a null pointer for an unknown name. One leaf may sit in several
        // classes, as s1 does in C, F and E.
        auto cls = [&](NClass& parent, const char* name, std::vector<const char*> members)
        {
            NClass* made = parent.CreateChild(NStr(name), NStr(""), Tree<NClass>::kLast, false);
            for (const char* member : members)
                (void)made->AddGel(leaves[member], Tree<NClass>::kLast);
            classes[name] = made;
            return made;
        };
        NClass* c = cls(top, "C", {"s1"});
        cls(*c, "D", {"s2", "t1"});
        cls(*c, "F", {"s1"});
        cls(top, "E", {"s1"});
        // A known mode is set and the record then cleared, so a {20003, 3} found later comes from
        // an opening and not from this line.
        commands.SetMouseMode(20003, 3);
        commands.sets.clear();
    }
    ~MatchSetSheets() override
    {
        // The sheets go before the manager and the project, and the relayouts their leaving
        // queued run.
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // The loop walks a separate list of pointers, so a sheet leaving the manager does not
        // shift the entries still to be deleted.
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        // The manager goes while the project and the command host still exist, and callbacks still
        // queued after that are dropped without being run.
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    // The order of the names is kept, and it matters: it sets the order of the stacks and which
    // class gets which colour. The names must be those of the fixture, since operator[] yields
    // null for others.
    NDynamicArray<NClass*> ClassList(const std::vector<const char*>& names)
    {
        NDynamicArray<NClass*> out;
        for (const char* name : names)
            (void)out.Add(classes[name]);
        return out;
    }

    [[nodiscard]] int SheetCount() const
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        return sheets.GetCount();
    }

    [[nodiscard]] NPopulation::RootData& Data() const { return *root->GetRootData(); }

    MouseModeHost commands;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    NoticeRecorder notices;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    // The root pointer and the three maps hold plain pointers into the project's trees and delete
    // nothing. They are good only while the nodes they point to exist.
    NPopulation* root = nullptr;
    std::map<std::string, NPopulation*> nodes;
    std::map<std::string, NPopulationLeaf*> leaves;
    std::map<std::string, NClass*> classes;
};
} // namespace

TEST_F(MatchSetSheets, ASubMatchSetOpensItsRunsBoundToTheRootsMatchTable)
{
    CancellingPresenter questions;
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    EXPECT_EQ(questions.runs, 0);
    EXPECT_EQ(GetCurrentSheet(), sheet);
    EXPECT_EQ(Str(sheet->GetTitle()), "S");
    EXPECT_EQ(sheet->GetKind(), Sheet::kMatchSetSheet);
    // The fusion leaf is left out.
    EXPECT_EQ(Describe(*sheet), "S/s1 S/s2");
    EXPECT_EQ(sheet->GetPopulation(), nodes["S"]);
    ASSERT_NE(sheet->GetMatchSet(), nullptr);
    // This compares addresses, not contents: the sheet on sub-set S works on the very table held
    // by the root's data and has no copy of its own.
    EXPECT_EQ(sheet->GetMatchSet(), Data().GetMatchSet());
    EXPECT_EQ(&sheet->GetMatchSet()->GetRoot(), root);
    EXPECT_EQ(Data().matchUsers, 1);
    // The first pane is the display reference; the root's mass step the display mass step.
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    EXPECT_EQ(sheet->GetReference(), panes[0]);
    EXPECT_DOUBLE_EQ(sheet->GetDisplayMassStep(), 0.5);
    // The mouse mode is set again as it was, for the cursor of the new panes.
    EXPECT_EQ(commands.sets, (std::vector<std::pair<int, int>>{{20003, 3}}));
    EXPECT_FALSE(sheet->IsModified());
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

TEST_F(MatchSetSheets, EveryOpenedPaneIsSelected)
{
    // Each read while it is the current sheet.
    const std::function<Sheet*()> openings[] = {
        [this] { return OpenMatchSetSheet(nodes["S"]); },
        [this] { return OpenAnalysisSetSheet(NStr("Classes"), ClassList({"C", "D"})); }};
    for (const auto& open : openings)
    {
        Sheet* opened = open();
        ASSERT_NE(opened, nullptr) << notices.Describe();
        SCOPED_TRACE(Str(opened->GetTitle()));
        NDynamicArray<GelPane*> all;
        NDynamicArray<GelPane*> selected;
        opened->GetAllPanes(all);
        opened->GetSelectedPanes(selected);
        // S gives two panes and the classes C and D give four. The lower bound keeps the next
        // comparison from passing on an empty sheet or on a single selected pane.
        EXPECT_GE(all.GetCount(), 2);
        EXPECT_EQ(selected.GetCount(), all.GetCount());
    }
}

TEST_F(MatchSetSheets, MatchChangesAndMassStepsFollowTheBoundRoot)
{
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["T"]);
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    ASSERT_FALSE(sheet->IsModified());
    // The change is made in S although the sheet shows T. The sheet still counts as modified,
    // because it follows the pair tables below the bound root and not just those of its own
    // sub-set.
    nodes["S"]->SetPairTableModified(true);
    EXPECT_TRUE(sheet->IsModified());
    nodes["S"]->SetPairTableModified(false);

    // The flags are cleared first so that a modified root can be blamed on the step calls below.
    // Setting 0.5 again returns false and leaves the root unmodified; 0.25 is a change, so it is
    // stored in the root's data and marks it.
    root->ClearModifiedDeep();
    EXPECT_FALSE(sheet->SetDisplayMassStep(0.5, sheet->UsesDisplayMassStep()));
    EXPECT_FALSE(root->GetOwnModified());
    EXPECT_TRUE(sheet->SetDisplayMassStep(0.25, sheet->UsesDisplayMassStep()));
    EXPECT_FLOAT_EQ(Data().massStep, 0.25f);
    EXPECT_TRUE(root->GetOwnModified());
}

TEST_F(MatchSetSheets, EachSheetGivesBackOnlyTheMatchesItLoaded)
{
    MatchSetSheet* first = OpenMatchSetSheet(nodes["S"]);
    MatchSetSheet* second = OpenMatchSetSheet(nodes["T"]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The count goes up by one for each sheet bound to the root. It runs through 2, stays 2 after
    // the failed opening of L, then 1 and 0 as the sheets are deleted, and the table exists until
    // the count reaches 0.
    EXPECT_EQ(Data().matchUsers, 2);
    MatchSet* table = Data().GetMatchSet();
    EXPECT_EQ(first->GetMatchSet(), table);
    EXPECT_EQ(second->GetMatchSet(), table);

    // An opening that fails after it bound the node must not give back the others' load.
    EXPECT_EQ(OpenMatchSetSheet(nodes["L"]), nullptr);
    EXPECT_EQ(Data().matchUsers, 2);

    delete first;
    EXPECT_EQ(Data().matchUsers, 1);
    EXPECT_EQ(Data().GetMatchSet(), table);
    EXPECT_EQ(second->GetMatchSet(), table);
    delete second;
    EXPECT_EQ(Data().matchUsers, 0);
    EXPECT_EQ(Data().GetMatchSet(), nullptr);
}

TEST_F(MatchSetSheets, OpeningsThatFailLeaveNoSheet)
{
    // One sheet stays open through all the cases. A failed opening must leave it as the sole
    // sheet, the current one and the one user of the matches, which is what the expected counts of
    // 1 below stand for.
    MatchSetSheet* shown = OpenMatchSetSheet(nodes["T"]);
    ASSERT_NE(shown, nullptr);
    const struct
    {
        const char* name;
        const char* node;                 // opened as a match set, or
        std::vector<const char*> classes; // as an analysis set
    } cases[] = {
        {"every leaf a fusion", "G", {}},
        {"a reference chain ending in an empty sub-set", "H", {}},
        {"a leaf whose files are gone", "L", {}},
        {"an empty class list", nullptr, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CancellingPresenter questions;
        if (c.node != nullptr)
            EXPECT_EQ(OpenMatchSetSheet(nodes[c.node]), nullptr);
        else
            EXPECT_EQ(OpenAnalysisSetSheet(NStr("Classes"), ClassList(c.classes)), nullptr);
        // Work that a failed opening queued is run before the checks, so that the state seen is
        // the settled one.
        RunDelayedCallbacks();
        EXPECT_EQ(SheetCount(), 1);
        EXPECT_EQ(GetCurrentSheet(), shown);
        EXPECT_EQ(Data().matchUsers, 1);
        EXPECT_EQ(questions.runs, 0);
    }
}

TEST_F(MatchSetSheets, SavingWritesTheProjectOnlyForASheetShowingRuns)
{
    NDynamicArray<Gel*> none;
    const std::set<std::string> before = Files(files.Folder());
    {
        // Unbound and empty: nothing to save, and nothing is written.
        std::unique_ptr<Sheet> empty(NewSheetOfKind(nullptr, NStr("A"), Sheet::kMatchSetSheet));
        // Saving with nothing shown succeeds, and the file list taken beforehand shows that it
        // touched no file. Once a pane is added to the same sheet, Save returns false because the
        // sheet has no node to save through.
        EXPECT_TRUE(empty->Save(none));
        EXPECT_EQ(Files(files.Folder()), before);
        // Showing an MS-Run without a node to save it with fails.
        Ptr<Gel> gel;
        ASSERT_TRUE(NPopulationLeaf::OpenGel(*leaves["s1"], gel));
        ASSERT_NE(empty->AddPane(*gel, NStr("S"), 0), nullptr);
        NDynamicArray<Gel*> shown;
        empty->GetAllGels(shown);
        EXPECT_FALSE(empty->Save(shown));
        EXPECT_EQ(Files(files.Folder()), before);
    }
    // A sheet opened from a node has a project behind it, so the same call now writes the
    // match-set file and clears the project's modified state.
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(sheet, nullptr);
    NDynamicArray<Gel*> shown;
    sheet->GetAllGels(shown);
    EXPECT_TRUE(sheet->Save(shown)) << notices.Describe();
    EXPECT_TRUE(std::filesystem::exists(files.MatchSetFolder() + "/A/A.mda"));
    EXPECT_FALSE(files.project->IsModified());
}

TEST_F(MatchSetSheets, OverlappingClassesLoadEachEntryOnceIntoTheNearestShownClass)
{
    // An entry goes to the nearest listed class at or above its own. With C and D listed, s2 and
    // t1 stay with D, while F is not listed and its s1 moves up to C, giving "C/s1 C/s1 D/s2
    // D/t1". With C alone, all four entries land in C's stack in tree order: C, D, then F.
    const struct
    {
        std::vector<const char*> classes;
        const char* panes;
    } cases[] = {
        // F's s1 gets a pane of its own in C's stack, beside C's own s1.
        {{"C", "D"}, "C/s1 C/s1 D/s2 D/t1"},
        {{"D", "C"}, "D/s2 D/t1 C/s1 C/s1"},
        {{"C"}, "C/s1 C/s2 C/t1 C/s1"},
        // The same MS-Run in two listed classes is shown in both.
        {{"C", "E"}, "C/s1 C/s2 C/t1 C/s1 E/s1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.panes);
        AnalysisSetSheet* sheet = OpenAnalysisSetSheet(NStr("Classes"), ClassList(c.classes));
        ASSERT_NE(sheet, nullptr) << notices.Describe();
        EXPECT_EQ(sheet->GetKind(), Sheet::kAnalysisSetSheet);
        EXPECT_EQ(Describe(*sheet), c.panes);
        EXPECT_EQ(sheet->GetPopulation(), root);
        EXPECT_EQ(sheet->GetMatchSet(), Data().GetMatchSet());
        // The sheet is deleted inside the loop so that no class is still marked as shown when the
        // next case opens. The final user count of 0 also depends on this.
        delete sheet;
        for (const auto& [name, cls] : classes)
            EXPECT_FALSE(cls->IsShownIn(nullptr)) << name;
    }
    EXPECT_EQ(Data().matchUsers, 0);
}

TEST_F(MatchSetSheets, EveryAnalysisSheetStartsTheColourCycleAgain)
{
    AnalysisSetSheet* first = OpenAnalysisSetSheet(NStr("One"), ClassList({"C", "E"}));
    AnalysisSetSheet* second = OpenAnalysisSetSheet(NStr("Two"), ClassList({"E", "C"}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    // Colours go by position in the opened list: the first class is blue and the second red. With
    // lists {C, E} and {E, C}, C is blue in one sheet and red in the other, so a colour belongs to
    // a pair of class and sheet.
    EXPECT_EQ(classes["C"]->GetColour(first), blue);
    EXPECT_EQ(classes["E"]->GetColour(first), red);
    EXPECT_EQ(classes["E"]->GetColour(second), blue);
    EXPECT_EQ(classes["C"]->GetColour(second), red);
    // Each stack is drawn in its class's colour for its sheet.
    EXPECT_EQ(second->FindStackByName(NStr("E"))->GetColour(), blue.ToRGB());
    // C is shown in both sheets. Deleting one must take away that sheet's mark and leave the
    // other's in place.
    delete first;
    EXPECT_FALSE(classes["C"]->IsShownIn(first));
    EXPECT_TRUE(classes["C"]->IsShownIn(second));
}

TEST_F(MatchSetSheets, TheTreeHighlightsAfterTheCurrentSheetChangesOrASheetCloses)
{
    MatchSetSheet* s = OpenMatchSetSheet(nodes["S"]);
    MatchSetSheet* t = OpenMatchSetSheet(nodes["T"]);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(t, nullptr);
    // Passes queued by the two openings are delivered before the recording view is installed. The
    // one entry expected below then comes from the switch to S.
    RunDelayedCallbacks();
    NModificationNotifier::DeliverPending();
    ASSERT_EQ(GetCurrentSheet(), t);

    RecordingView view;
    ASSERT_TRUE(manager->SetCurrentSheet(s));
    NModificationNotifier::DeliverPending();
    EXPECT_EQ(view.seen, (std::vector<std::string>{"S"}));

    view.seen.clear();
    // The list is read before delayed callbacks run. A first entry of "T" shows that the current
    // sheet had already changed when the tree was highlighted, so the closing sheet was not
    // highlighted once more.
    ASSERT_TRUE(s->Close());
    ASSERT_FALSE(view.seen.empty());
    EXPECT_EQ(view.seen[0], "T");
    RunDelayedCallbacks();
    NModificationNotifier::DeliverPending();
    for (const std::string& current : view.seen)
        EXPECT_EQ(current, "T");
}

TEST_F(MatchSetSheets, TheShownClassIsTheNearestListedAncestor)
{
    // The sheet has no manager, and the result of opening the classes is ignored: what is tested
    // is the search up the class tree. With D alone listed, F finds nothing, since its parent C is
    // not listed and D is beside it, not above it.
    AnalysisSetSheet sheet(nullptr, NStr("Classes"));
    const struct
    {
        std::vector<const char*> shown;
        std::map<const char*, const char*> nearest; // class -> shown class, or none
    } cases[] = {
        {{"C", "D"}, {{"C", "C"}, {"D", "D"}, {"F", "C"}, {"E", nullptr}}},
        {{"D"}, {{"C", nullptr}, {"D", "D"}, {"F", nullptr}, {"E", nullptr}}},
        {{"E", "C"}, {{"C", "C"}, {"D", "C"}, {"F", "C"}, {"E", "E"}}},
        {{}, {{"C", nullptr}}},
    };
    for (const auto& c : cases)
    {
        // Each opening shows its classes anew; only the list matters here.
        (void)sheet.OpenClasses(ClassList(c.shown));
        for (const auto& [cls, shown] : c.nearest)
            EXPECT_EQ(sheet.FindShownClass(classes[cls]),
                      shown != nullptr ? classes[shown] : nullptr)
                << cls << " among " << c.shown.size();
    }
    EXPECT_EQ(sheet.FindShownClass(&Data().GetClassRoot()), nullptr);
}

TEST_F(MatchSetSheets, CommandsReadTheClassesAndTheDigeSetOfTheSheet)
{
    struct Host : SheetsCommandHost
    {
        int GetApplicationMode() override { return 2; }
    } host;
    RawDataSheet raw(nullptr, NStr("Runs"));
    MatchSetSheet* sub = OpenMatchSetSheet(nodes["S"]);
    MatchSetSheet* dige = OpenMatchSetSheet(nodes["DG"]);
    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), ClassList({"C", "E"}));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(dige, nullptr);
    ASSERT_NE(analysis, nullptr);
    const struct
    {
        Sheet* sheet;
        int classes;
        // The count for the analysis sheet is that of the listed classes: C and E give 2, although
        // D and F below C are shown as well. The DIGE flag is true just for the sheet opened on
        // the DIGE set.
        bool dige;
    } cases[] = {{&raw, 0, false}, {sub, 0, false}, {dige, 0, true}, {analysis, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Str(c.sheet->GetTitle()));
        EXPECT_EQ(host.GetClassCount(*c.sheet), c.classes);
        EXPECT_EQ(host.ShowsDigeMatchSet(*c.sheet), c.dige);
    }
}

TEST_F(MatchSetSheets, HoverTextsNameTheMatchSetOrTheClassOfARun)
{
    // Fixed metrics, so that a stack's name has a text rectangle in its strip.
    class FixedMetrics : public QTextMetrics
    {
    public:
        // The width depends on the length alone, so the layout needs no real font: a name of one
        // character is 7 wide in any font record.
        int GetTextExtent(const QFontRecord&, const char*, int length) override
        {
            return 7 * length;
        }
        int GetLineHeight(const QFontRecord&) override { return 10; }
    } metrics;
    QTextMetrics* previous = QFont::GetTextMetrics();
    QFont::SetTextMetrics(&metrics);
    CancellingPresenter questions;
    MatchSetSheet* matchSet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(matchSet, nullptr) << notices.Describe();
    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), ClassList({"C", "E"}));
    ASSERT_NE(analysis, nullptr) << notices.Describe();

    const auto paneOf = [](Sheet& sheet, const char* stack, int index)
    {
        GelStackPane* found = sheet.FindStackByName(NStr(stack));
        return found != nullptr ? found->GetPaneAt(index) : nullptr;
    };
    const auto labelText = [](GelPane* pane)
    { return Str(pane->GetGridCell()->GetLabel().GetHoverText()); };
    // The strip gets a size and a layout first, because the name rectangles come from LayoutNames.
    // The point asked for is the middle of the first name, at height 5 of a line that is 10 high,
    // so it hits the text.
    const auto stripText = [](GelPane* pane)
    {
        StackControlPane& strip = pane->GetGridCell()->GetStackPane()->GetNameStrip();
        strip.SetSize(QPoint(200, 12));
        strip.LayoutNames();
        const QRect own = strip.GetNames().front().rect;
        return Str(strip.GetHoverText(QPoint((own.left + own.right) / 2, 5)));
    };
    GelPane* s1 = paneOf(*matchSet, "S", 0);
    GelPane* s2 = paneOf(*matchSet, "S", 1);
    GelPane* c1 = paneOf(*analysis, "C", 0);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    ASSERT_NE(c1, nullptr);
    const std::string s1Name = Str(s1->GetName());
    const std::string s2Name = Str(s2->GetName());

    // s1 is the first pane and so the display reference, which adds a second line to its text; s2
    // has none. A run shown through a class gets its class line first and then the line of the
    // match set that holds its leaf.
    EXPECT_EQ(labelText(s1), "A\\S\\" + s1Name + " (MatchSet)\nSheet display reference");
    EXPECT_EQ(labelText(s2), "A\\S\\" + s2Name + " (MatchSet)");
    EXPECT_EQ(labelText(c1),
              "A\\C\\" + Str(c1->GetName()) + " (Class)\nA\\S\\" + Str(c1->GetName()) +
                  " (MatchSet)" +
                  (analysis->GetReference() == c1 ? "\nSheet display reference" : ""));
    EXPECT_EQ(stripText(s1), "A\\S (matchSet)");
    EXPECT_EQ(stripText(c1), "A\\C (class)");

    SheetsTabCtrl& bar = *manager->GetTabBar();
    EXPECT_EQ(Str(bar.GetToolTipText(bar.FindTab(matchSet))), "A\\S (matchSet)");
    // The tab of an analysis sheet joins the root's name and the sheet's title, as the sheet
    // covers several classes and has no single one to name.
    EXPECT_EQ(Str(bar.GetToolTipText(bar.FindTab(analysis))), "A\\Classes (class)");
    // The metrics object is local to this test while QFont keeps a pointer to it, so the earlier
    // one is put back before the object goes.
    QFont::SetTextMetrics(previous);
}

TEST_F(MatchSetSheets, EditingAShownClassAsksAndClosesItsAnalysisSheets)
{
    SheetPaneHost::Ensure();
    // F is not listed, but its runs are shown in the stack of its parent C, so editing it asks as
    // well. The first button means yes: the edit is allowed and the sheet closes. The second
    // refuses the edit and keeps the sheet. For E nothing is asked, so the prepared answer stays
    // unused.
    const struct
    {
        const char* name;
        const char* edited;
        int answer; // button of the question, when one is asked
        bool asked;
        bool allowed;
        bool open; // the analysis sheet afterwards
    } cases[] = {
        {"a shown sub-class, yes", "F", NTaskDialogPresenter::kFirstButton, true, true, false},
        {"a shown class, no", "C", NTaskDialogPresenter::kFirstButton + 1, true, false, true},
        {"a class not shown", "E", NTaskDialogPresenter::kFirstButton, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MatchSetSheet* other = OpenMatchSetSheet(nodes["T"]);
        AnalysisSetSheet* sheet = OpenAnalysisSetSheet(NStr("Classes"), ClassList({"C"}));
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(other, nullptr);
        MessageRecorder boxes;
        boxes.Answer(c.answer);
        NString message;
        EXPECT_EQ(NClass::CanModify(classes[c.edited], NStr("Rename Class"), message, true),
                  c.allowed);
        EXPECT_EQ(boxes.Messages().size(), c.asked ? 1u : 0u);
        // The callbacks run before the manager's list is taken. A sheet closed by the answer is
        // then no longer in the list, and the deletion loop below meets live sheets.
        RunDelayedCallbacks();
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        EXPECT_EQ(manager->IndexOfSheet(sheet) >= 0, c.open);
        // Only analysis sheets showing the class are closed.
        EXPECT_GE(manager->IndexOfSheet(other), 0);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
    }
}

namespace
{
/// The pixels of the MS-Run file at path.
msimage_test::Image PixelsOf(const std::string& path)
{
    // The region covers the full image with inclusive corners, and the output has the same size,
    // so pixels are read one to one without scaling. The checks are EXPECT, since a googletest
    // ASSERT cannot be used in a function that returns a value.
    MSDataAccess access;
    EXPECT_TRUE(access.Open(msimage_test::PathOf(path)));
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    return msimage_test::ToImage(image);
}

/// The image file names of node's leaves, in order.
std::string LeafImages(NPopulation* node)
{
    // Fusion leaves are listed too, unlike in the panes of a sheet: S gives "sf.ims" here although
    // no pane shows it.
    std::vector<NPopulationLeaf*> leaves;
    node->CollectAllLeaves(leaves, false);
    std::string out;
    for (NPopulationLeaf* leaf : leaves)
    {
        NString name;
        NString extension;
        leaf->GetImageID().GetPath().GetBaseNameAndExtension(name, &extension);
        out += (out.empty() ? "" : " ") + Str(name) + "." + Str(extension);
    }
    return out;
}

// The result is null when the stack does not exist, so the callers assert on it before they use
// the pane.
GelPane* PaneOf(Sheet& sheet, const char* stack, int index)
{
    GelStackPane* found = sheet.FindStackByName(NStr(stack));
    return found != nullptr ? found->GetPaneAt(index) : nullptr;
}
} // namespace

TEST_F(MatchSetSheets, CropsMakeNumberedRunsInTheMatchSetAndLeaveOtherFilesAlone)
{
    MessageRecorder boxes;
    const std::string raw = files.RawImages();
    // A file of that name that no leaf uses: someone else's.
    const std::string foreign = raw + "/s1(2).ims";
    msimage_test::WriteBytes(foreign, "someone else's file");
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    GelPane* s1 = PaneOf(*sheet, "S", 0);
    GelPane* s2 = PaneOf(*sheet, "S", 1);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    const QRect box(3, 2, 12, 9);
    // Each call passes a single pane, so every crop is a separate request and takes its own file
    // number.
    const auto crop = [&](GelPane* pane, const QRect& rect)
    {
        pane->SetSelectionBox(rect, QPoint(rect.left, rect.top));
        NDynamicArray<GelPane*> panes;
        (void)panes.Add(pane);
        sheet->CropMSRuns(panes);
    };
    crop(s1, box);
    crop(s1, box);
    // A single point is no box; neither is an empty one.
    crop(s2, QRect(4, 4, 4, 4));
    crop(s2, QRect(6, 4, 5, 4));

    // The first crop takes number 1. The second finds 2 taken by the foreign file on disk and goes
    // on to 3. New leaves are added at the end, after the fusion leaf, and the two rejected boxes
    // on s2 add nothing.
    EXPECT_EQ(LeafImages(nodes["S"]), "s1.ims s2.ims sf.ims s1(1).ims s1(3).ims");
    EXPECT_EQ(msimage_test::ReadBytes(foreign), "someone else's file");
    EXPECT_FALSE(std::filesystem::exists(raw + "/s2(1).ims"));
    // Both copies are compared with the same region of s1: the second crop is again cut from the
    // source run and not from the first copy.
    const msimage_test::Image source =
        PixelsOf(Str(leaves["s1"]->GetImageID().GetPath().GetString()));
    const msimage_test::Image region =
        msimage_test::Crop(source, box.left, box.top, box.right, box.bottom);
    for (const char* made : {"/s1(1).ims", "/s1(3).ims"})
    {
        SCOPED_TRACE(made);
        EXPECT_EQ(PixelsOf(raw + made), region);
    }
    // The new runs are shown in the sheet, and the saved match set lists them.
    EXPECT_EQ(Describe(*sheet), "S/s1 S/s2 S/s1(1) S/s1(3)");
    // The test does not call Save. Finding s1(3) in the file shows that the crop itself saved the
    // match set after adding the leaf.
    std::ifstream saved(files.MatchSetFolder() + "/A/A.mda");
    const std::string text((std::istreambuf_iterator<char>(saved)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("s1(3).ims"), std::string::npos);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(MatchSetSheets, ADigeSetWithTwoBoxesIsRefusedWhileOtherRunsAreCropped)
{
    // The fixture's DIGE set has one run, and two different boxes need two. Seed 77 lies outside
    // the range the fixture uses.
    ASSERT_NE(NPopulation::AddMSRun(nodes["DG"], AddImage(files, "d2", 77),
                                    Tree<NPopulation>::kLast, false),
              nullptr);
    MatchSetSheet* dige = OpenMatchSetSheet(nodes["DG"]);
    MatchSetSheet* sub = OpenMatchSetSheet(nodes["T"]);
    ASSERT_NE(dige, nullptr) << notices.Describe();
    ASSERT_NE(sub, nullptr) << notices.Describe();
    GelPane* d1 = PaneOf(*dige, "DG", 0);
    GelPane* d2 = PaneOf(*dige, "DG", 1);
    GelPane* t1 = PaneOf(*sub, "T", 0);
    ASSERT_NE(d1, nullptr);
    ASSERT_NE(d2, nullptr);
    ASSERT_NE(t1, nullptr);
    d1->SetSelectionBox(QRect(1, 1, 8, 8), QPoint(1, 1));
    d2->SetSelectionBox(QRect(2, 1, 8, 8), QPoint(2, 1));
    t1->SetSelectionBox(QRect(0, 0, 9, 9), QPoint(0, 0));
    // d2 is not in the list, yet its box, which starts at 2 instead of 1, is enough to refuse the
    // set: the boxes of the whole DIGE set are compared, not just those of the panes passed. t1
    // belongs to another sheet and is still cropped.
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(d1);
    (void)panes.Add(t1);
    MessageRecorder boxes;
    dige->CropMSRuns(panes);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Crop MS-Runs");
    EXPECT_EQ(boxes.Messages()[0].text,
              "Various crop boxes are defined on 'DG' images. Crop can not be performed.");
    EXPECT_EQ(LeafImages(nodes["DG"]), "d1.ims d2.ims");
    EXPECT_EQ(LeafImages(nodes["T"]), "t1.ims t1(1).ims");
}

TEST_F(MatchSetSheets, ADigeSetIsCroppedIntoANewSetOfCroppedCopiesBesideIt)
{
    ASSERT_NE(NPopulation::AddMSRun(nodes["DG"], AddImage(files, "d2", 77),
                                    Tree<NPopulation>::kLast, false),
              nullptr);
    const std::string raw = files.RawImages();
    const std::string foreign = raw + "/d2(1).ims";
    msimage_test::WriteBytes(foreign, "someone else's file");
    RecordingView view;
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["DG"]);
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    GelPane* d1 = PaneOf(*sheet, "DG", 0);
    GelPane* d2 = PaneOf(*sheet, "DG", 1);
    ASSERT_NE(d1, nullptr);
    ASSERT_NE(d2, nullptr);
    const QRect box(2, 3, 11, 10);
    // One pane with the box and one without: the set takes the box.
    d1->SetSelectionBox(box, QPoint(box.left, box.top));
    // The pixels are read before the crop, so they can serve twice: as the source of the expected
    // regions and as proof that the original files did not change.
    const msimage_test::Image sources[] = {PixelsOf(raw + "/d1.ims"),
                                           PixelsOf(raw + "/d2.ims")};
    MessageRecorder boxes;
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(d1);
    (void)panes.Add(d2);
    sheet->CropMSRuns(panes);

    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(LeafImages(nodes["DG"]), "d1.ims d2.ims") << "the source set stays";
    // The new set is expected as the last child of the root, a sibling of DG. The name "DG_1"
    // follows because "DG" is taken.
    NPopulation* made = root->GetChild(root->GetChildCount() - 1);
    EXPECT_EQ(Str(made->GetName()), "DG_1") << "beside the source, under a free name";
    EXPECT_TRUE(made->IsDige());
    // The numbers are chosen file by file: d1(1) is free, while d2(1) exists on disk, so d2 gets
    // number 2. Copies of one set may thus carry different numbers.
    EXPECT_EQ(LeafImages(made), "d1(1).ims d2(2).ims");
    EXPECT_EQ(msimage_test::ReadBytes(foreign), "someone else's file");
    const char* copies[] = {"/d1(1).ims", "/d2(2).ims"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(copies[i]);
        EXPECT_EQ(PixelsOf(raw + copies[i]),
                  msimage_test::Crop(sources[i], box.left, box.top, box.right, box.bottom));
    }
    EXPECT_EQ(PixelsOf(raw + "/d1.ims"), sources[0]) << "the source files are not cropped";
    EXPECT_EQ(view.madeNodes, (std::vector<std::string>{"DG_1"}));
    EXPECT_EQ(Describe(*sheet), "DG/d1 DG/d2 DG_1/d1(1) DG_1/d2(2)");
}

TEST_F(MatchSetSheets, AFailedDigeCopyDeletesOnlyTheCopiesThisCropMade)
{
    ASSERT_NE(NPopulation::AddMSRun(nodes["DG"], AddImage(files, "d2", 77),
                                    Tree<NPopulation>::kLast, false),
              nullptr);
    const std::string raw = files.RawImages();
    const std::string foreign = raw + "/d2(1).ims";
    msimage_test::WriteBytes(foreign, "someone else's file");
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["DG"]);
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    GelPane* d1 = PaneOf(*sheet, "DG", 0);
    ASSERT_NE(d1, nullptr);
    d1->SetSelectionBox(QRect(2, 3, 11, 10), QPoint(2, 3));
    // The second run's image is gone: its copy fails after the first was made.
    std::filesystem::remove(raw + "/d2.ims");
    // The count is taken before the crop so that a half-made set left behind would show. Passing
    // d1 alone is enough to reach d2, since a DIGE set is copied as a whole.
    const int children = root->GetChildCount();
    MessageRecorder boxes;
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(d1);
    sheet->CropMSRuns(panes);

    EXPECT_EQ(root->GetChildCount(), children) << "no new set";
    EXPECT_FALSE(std::filesystem::exists(raw + "/d1(1).ims")) << "the first copy went again";
    EXPECT_FALSE(std::filesystem::exists(raw + "/d2(2).ims"));
    EXPECT_EQ(msimage_test::ReadBytes(foreign), "someone else's file");
}

TEST_F(MatchSetSheets, StoredStacksReopenTheNearestMatchSetOrTheNamedClasses)
{
    WorkspaceFixture w;
    // Restoring finds the project by its identifier among those of the workspace, so it has to be
    // added first. It is taken out again at the end because the fixture, not the workspace, holds
    // it.
    w.projects.AddProject(files.project.get());
    const GlobalID project = files.project->GetFileIdentity().GetIdentifier();
    const GlobalID unknown;
    struct Run
    {
        const char* leaf;
        bool known; // its project is in the workspace
    };
    struct StackCase
    {
        const char* name;
        std::vector<Run> runs;
    };
    // Stored runs serve to find what to open; what is shown then is the whole set or class. The
    // stacks "d" (s2) and "C" (s1) open C and D in full, in reverse order of storage. A run must
    // be a direct member of its class: t1 is in D below C, so the stack "C" with t1 fails.
    const struct
    {
        const char* name;
        int kind;
        std::vector<StackCase> stacks;
        const char* panes; // null: no sheet
    } cases[] = {
        {"runs of one sub-set",
         Sheet::kMatchSetSheet,
         {{"S", {{"s1", true}, {"s2", true}}}},
         "S/s1 S/s2"},
        {"a lone leaf opens its parent", Sheet::kMatchSetSheet, {{"T", {{"t1", true}}}}, "T/t1"},
        {"runs of two sub-sets open the root, whose lost run fails",
         Sheet::kMatchSetSheet,
         {{"S", {{"s2", true}}}, {"DG", {{"d1", true}}}},
         nullptr},
        {"an unknown project", Sheet::kMatchSetSheet, {{"S", {{"s1", false}}}}, nullptr},
        {"classes by name ignoring case, the last stack first",
         Sheet::kAnalysisSetSheet,
         {{"d", {{"s2", true}}}, {"C", {{"s1", true}}}},
         "C/s1 C/s1 D/s2 D/t1"},
        {"a class that does not hold the run itself",
         Sheet::kAnalysisSetSheet,
         {{"C", {{"t1", true}}}},
         nullptr},
        {"an empty stack", Sheet::kAnalysisSetSheet, {{"C", {}}}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stack list holds bare pointers, so this vector keeps the stack data alive until the
        // restore has returned.
        std::vector<std::unique_ptr<Sheet::StackData>> owned;
        NDynamicArray<Sheet::StackData*> stacks;
        for (const StackCase& stack : c.stacks)
        {
            owned.push_back(std::make_unique<Sheet::StackData>(NStr(stack.name), unknown));
            for (const Run& run : stack.runs)
            {
                const GelID& id = leaves[run.leaf]->GetDataID();
                owned.back()->AddGel(id, id.GetIdentifier(), run.known ? project : unknown);
            }
            (void)stacks.Add(owned.back().get());
        }
        Sheet* sheet = c.kind == Sheet::kMatchSetSheet
                           ? static_cast<Sheet*>(RestoreMatchSetSheet(NStr("Stored"), stacks))
                           : RestoreAnalysisSetSheet(NStr("Stored"), stacks);
        if (c.panes == nullptr)
        {
            EXPECT_EQ(sheet, nullptr);
            continue;
        }
        ASSERT_NE(sheet, nullptr) << notices.Describe();
        EXPECT_EQ(sheet->GetKind(), c.kind);
        EXPECT_EQ(Describe(*sheet), c.panes);
        delete sheet;
        RunDelayedCallbacks();
    }
    EXPECT_EQ(SheetCount(), 0);
    (void)w.projects.Remove(files.project.get());
}

// The desktop state brings both kinds back through the match-set restore that the sheets'
// desktop installs: the match set under its own name, the classes under the stored one, and
// the "only enabled peaks" state of each.
TEST_F(MatchSetSheets, TheDesktopStateBringsMatchSetAndAnalysisSheetsBack)
{
    WorkspaceFixture w;
    w.projects.AddProject(files.project.get());
    // The object is not used by name again, but it must stay alive until the state has been read
    // back, because the restore goes through what it installed.
    const SheetsDesktop desktop;
    MatchSetSheet* matchSet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(matchSet, nullptr) << notices.Describe();
    // The flag is set on one of the two sheets, so that a value written or read for the wrong
    // sheet would show.
    matchSet->SetShowOnlyEnabledPeaks(true);
    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), ClassList({"C", "E"}));
    ASSERT_NE(analysis, nullptr);
    ASSERT_EQ(Describe(*analysis), "C/s1 C/s2 C/t1 C/s1 E/s1");
    // The analysis sheet was opened last and is current. Switching back to the first sheet makes
    // the final check meaningful: a restore that just left the last opened sheet current would
    // fail it.
    ASSERT_TRUE(manager->SetCurrentSheet(matchSet));
    NOutputXML writer{NTagName(NStr("Workspace"))};
    WriteDesktopState(manager.get(), writer);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));
    // Every pane names the project it was opened through.
    const std::string project = files.project->GetFileIdentity().GetIdentifier().GetText().GetText();
    EXPECT_NE(std::string(text.GetText()).find("<Id>" + project + "</Id>"), std::string::npos) << project;

    NDynamicArray<Sheet*> sheets;
    manager->GetSheets(sheets);
    for (int i = sheets.GetCount() - 1; i >= 0; --i)
        delete sheets[i];
    RunDelayedCallbacks();
    ASSERT_EQ(SheetCount(), 0);
    NInputXML reader;
    reader.IgnoreCase(true);
    ASSERT_TRUE(reader.OpenText(NStr(text.GetText()), NTagName(NStr("Workspace")), NStr("test"),
                                false));
    ASSERT_TRUE(ReadDesktopState(reader, manager.get()));

    // The array still holds the pointers of the deleted sheets. GetSheets replaces them, as the
    // count of 2 right after shows.
    manager->GetSheets(sheets);
    ASSERT_EQ(sheets.GetCount(), 2) << text.GetText();
    const struct
    {
        const char* title;
        int kind;
        const char* panes;
        bool onlyEnabled;
    } expected[] = {
        {"S", Sheet::kMatchSetSheet, "S/s1 S/s2", true},
        {"Classes", Sheet::kAnalysisSetSheet, "C/s1 C/s2 C/t1 C/s1 E/s1", false},
    };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(expected[i].title);
        // The cast gives null for a sheet that is not of this class. The analysis sheet passes it
        // as well, so the match-set accessors below work for both kinds.
        auto* restored =
            static_cast<MatchSetSheet*>(sheets[i]->RuntimeCast(MatchSetSheet::s_runtimeInfo));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(Str(restored->GetTitle()), expected[i].title);
        EXPECT_EQ(restored->GetKind(), expected[i].kind);
        EXPECT_EQ(Describe(*restored), expected[i].panes);
        EXPECT_EQ(restored->ShowsOnlyEnabledPeaks(), expected[i].onlyEnabled);
        EXPECT_NE(restored->GetMatchSet(), nullptr);
    }
    EXPECT_EQ(manager->GetCurrentSheet(), sheets[0]);
    (void)w.projects.Remove(files.project.get());
}

TEST_F(MatchSetSheets, APaneNamesItsLeafAndTheCurrentSheetItsSelectedPanes)
{
    NDynamicArray<GelPane*> selected;
    GetSelectedPanesOfCurrentSheet(selected);
    EXPECT_EQ(selected.GetCount(), 0);
    MatchSetSheet* sheet = OpenMatchSetSheet(nodes["S"]);
    ASSERT_NE(sheet, nullptr);
    GelPane* s2 = PaneOf(*sheet, "S", 1);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->GetPopulation(), leaves["s2"]);
    EXPECT_EQ(s2->GetFileEntry(), leaves["s2"]->GetDataID().GetEntry());
    Ptr<Gel> loose;
    // This run is made from the image path of t1 and not opened through the leaf. Its pane
    // therefore names no population, although a leaf for that file exists.
    CreateGelForNewFile(leaves["t1"]->GetImageID().GetPath(), loose);
    GelPane* pane = sheet->AddPane(*loose, NStr("Loose"), 0);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetPopulation(), nullptr);
    // An opening selects its panes, so the selection is cleared before s2 is selected by itself.
    sheet->SelectAllPanes(false);
    s2->ChangeState(NVisualObject::kSetBoth);
    GetSelectedPanesOfCurrentSheet(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected[0], s2);
}
