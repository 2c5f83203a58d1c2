/*
 * Checks which workspace tree items UpdateHighlights marks for the current sheet, and how closing
 * projects and the "Display" and "Properties..." commands deal with open sheets. One fixture,
 * under three suite names, joins a workspace, its window and a SheetsManager over fake peers.
 * Highlight tests make a sheet current, call UpdateHighlights and compare the whole set of marked
 * paths, so a stray mark fails as surely as a missing one. Questions that commands would put to
 * the user go to a SelectionPresenter installed for a scope, which puts its predecessor back when
 * it ends.
 */
#include "workspace/NWorkspaceWindow.h"

#include "base/NModificationNotifier.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "project/NClass.h"
#include "project/SelectionPresenter.h"
#include "sheets/ImagePool.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QBaseWindow.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "view/GlobalColorTable.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/ProjectCommands.h"
#include "workspace/WorkspaceMenus.h"
#include "workspace/WorkspaceItems.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MessageRecorder.h"
#include "ScriptedWorkspaceDialogs.h"
#include "PaneWorld.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Bold and coloured items of the workspace tree for the sheet that is current: none, the image
// pool, a match-set sheet of a sub-match set and an analysis-set sheet of two classes.
namespace
{
/// Takes the first reference offered.
class FirstChoice : public SelectionPresenter
{
public:
    // Install hands back the presenter it replaces, and the destructor reinstates it. Instances
    // must therefore end in the reverse order of their creation, as nested scopes do.
    FirstChoice() : m_previous(Install(this)) {}
    FirstChoice(const FirstChoice&) = delete;
    FirstChoice& operator=(const FirstChoice&) = delete;
    ~FirstChoice() override { (void)Install(m_previous); }
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int,
                   int& chosen) override
    {
        // The offered list is not looked at: index 0 is taken and true reports that a choice was
        // made.
        chosen = 0;
        return true;
    }

private:
    SelectionPresenter* m_previous;
};

/// The fixture workspace and its window beside a sheets manager whose sheets show real panes.
class Highlights : public ::testing::Test
{
protected:
    // Collect compares with the text "10,20,30", so a change of this colour has to be made there
    // too.
    static constexpr QColor kNormal{10, 20, 30};

    Highlights()
    {
        // The normal colour is in the table before the window is built, so items never start out
        // with another one.
        GlobalColorTable::Set(1, kNormal);
        GelPane::InstallFactory();
        // Callbacks left from an earlier test are run, and what remains is dropped, before this
        // test's manager and window exist.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        EXPECT_TRUE(fixture.Build());
        // Built last, when the manager and the filled workspace are both in place.
        window = std::make_unique<NWorkspaceWindow>();
    }
    ~Highlights() override
    {
        // The sheets are gathered into a local array, so the loop does not depend on the manager's
        // own list while sheets are being deleted. Three sheets go in the order 2, 1, 0.
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        // Callbacks and notifications raised by deleting the sheets are delivered now, while the
        // window and the manager still exist to receive them.
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        // The window goes before the manager, the reverse of their creation.
        window.reset();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        // Undoes the constructor's change to the global table, which outlives this fixture.
        GlobalColorTable::Set(1, QColor());
    }

    /// "label:bold:colour" of every item that is bold or not in the normal colour, with its
    /// label path; items that look normal are left out.
    std::set<std::string> Marked() const
    {
        std::set<std::string> out;
        // A null parent starts at the top level, so paths begin with a label such as "Alpha" and
        // have no leading slash.
        Collect(nullptr, "", out);
        return out;
    }

    // Walks the tree depth first. Children are visited even below an unmarked item, whose label
    // still enters their path: "G" is not marked itself but appears in "Alpha/M/Class/G/C1".
    void Collect(QTreeCtrlPeer::Handle parent, const std::string& prefix,
                 std::set<std::string>& out) const
    {
        ColourTreePeer& tree = *peers.tree;
        for (QTreeCtrlPeer::Handle h = tree.GetChildItem(parent); h != nullptr;
             h = tree.GetNextSiblingItem(h))
        {
            auto* node = static_cast<FakeTreePeer::Node*>(h);
            const std::string path = prefix + node->text;
            const std::string colour = tree.ColourOf(h);
            // Both the normal colour and "-" count as unmarked; any other text is added to the
            // entry.
            const bool normal = colour == "10,20,30" || colour == "-";
            // Bold comes before the colour: a bold item in 1,2,3 gives "path bold 1,2,3", one that
            // is only coloured gives "path 1,2,3".
            if (node->bold || !normal)
                out.insert(path + (node->bold ? " bold" : "") + (normal ? "" : " " + colour));
            Collect(h, path + "/", out);
        }
    }

    // Must give the same text as the peer's ColourOf, decimal parts with commas and no spaces, or
    // the expected sets cannot match.
    static std::string Rgb(const QColor& c)
    {
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," +
               std::to_string(c.blue);
    }

    // The helpers and the fixture are declared before the manager and window, so they are
    // destroyed after them.
    TestCommandHost commands;
    FakeRootPanePeerFactory panes;
    IdlePump pump;
    MessageRecorder boxes;
    WorkspaceTreeFixture fixture;
    WorkspaceWindowPeers peers;
    std::unique_ptr<SheetsManager> manager;
    std::unique_ptr<NWorkspaceWindow> window;
};
} // namespace

TEST_F(Highlights, WithoutACurrentSheetEveryItemIsPlain)
{
    window->UpdateHighlights();
    EXPECT_EQ(Marked(), std::set<std::string>{});
}

TEST_F(Highlights, ThePoolSheetMakesThePoolItemBold)
{
    Sheet* pool = GetOrCreateImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    (void)manager->SetCurrentSheet(pool);
    window->UpdateHighlights();
    // The pool item sits at the top level and keeps the normal colour, so its entry has neither a
    // slash nor a colour.
    EXPECT_EQ(Marked(), std::set<std::string>{"Image Pool bold"});
}

TEST_F(Highlights, AMatchSetSheetMarksItsPathAndColoursItsNodes)
{
    // Answers any question about a reference that comes up while the sheet is opened.
    FirstChoice references;
    MatchSetSheet* sheet = OpenMatchSetSheet(fixture.alpha.s2);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(GetCurrentSheet(), sheet);
    window->UpdateHighlights();
    // Expected colours are read from the nodes, so the test does not depend on which colours the
    // fixture happens to give them.
    const std::string s2 = Rgb(fixture.alpha.s2->GetDisplayColour());
    const std::string b1 = Rgb(fixture.alpha.s2->GetChild(0)->GetDisplayColour());
    const std::string b2 = Rgb(fixture.alpha.s2->GetChild(1)->GetDisplayColour());
    // Three kinds of mark: the ancestors are bold only, the shown set is bold and coloured, and
    // its runs are coloured only.
    EXPECT_EQ(Marked(), (std::set<std::string>{
                            "Alpha bold",
                            "Alpha/M bold",
                            "Alpha/M/Match bold",
                            "Alpha/M/Match/S2 bold " + s2,
                            "Alpha/M/Match/S2/Ab1 " + b1,
                            "Alpha/M/Match/S2/Ab2 " + b2,
                        }));
    // Another current sheet takes the marks along.
    (void)manager->SetCurrentSheet(GetOrCreateImagePoolSheet());
    window->UpdateHighlights();
    // Comparing the full set also proves that every mark of the match-set sheet was taken back.
    EXPECT_EQ(Marked(), std::set<std::string>{"Image Pool bold"});
}

TEST_F(Highlights, AnAnalysisSheetMarksItsClassesInTheirColoursForTheSheet)
{
    NDynamicArray<NClass*> classes;
    (void)classes.Add(fixture.alpha.c1);
    (void)classes.Add(fixture.alpha.c2);
    AnalysisSetSheet* sheet = OpenAnalysisSetSheet(NStr("G"), classes);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(GetCurrentSheet(), sheet);
    window->UpdateHighlights();
    // A class is asked for its colour with the sheet as argument, so the expected values must come
    // from this very sheet.
    const std::string c1 = Rgb(fixture.alpha.c1->GetColour(sheet));
    const std::string c2 = Rgb(fixture.alpha.c2->GetColour(sheet));
    // Were the two colours equal, an exchange of them between C1 and C2 would go unnoticed below.
    EXPECT_NE(c1, c2);
    // "G" between "Class" and the classes stays plain, and so do the runs below the classes.
    EXPECT_EQ(Marked(), (std::set<std::string>{
                            "Alpha bold",
                            "Alpha/M bold",
                            "Alpha/M/Class bold",
                            "Alpha/M/Class/G/C1 bold " + c1,
                            "Alpha/M/Class/G/C2 bold " + c2,
                        }));
}

namespace
{
/// A window of a sheet that refuses to close while told so.
class RefusingWindow : public QBaseWindow
{
public:
    // Keeps a reference, not a copy: the test changes its own bool and the next CanClose answers
    // accordingly. The bool has to stay alive for as long as CanClose may be called.
    explicit RefusingWindow(const bool& refuse) : QBaseWindow(nullptr), m_refuse(refuse) {}
    bool CanClose() override { return !m_refuse; }

private:
    const bool& m_refuse;
};
} // namespace

/// The same world, for closing projects whose sheets may refuse.
using ProjectClosing = Highlights;

TEST_F(ProjectClosing, AProjectWhoseSheetRefusesStaysWithItsItem)
{
    FirstChoice references;
    MatchSetSheet* sheet = OpenMatchSetSheet(fixture.alpha.s2);
    ASSERT_NE(sheet, nullptr);
    bool refuse = true;
    sheet->AttachWindow(*new RefusingWindow(refuse));
    NWorkspaceView& view = window->GetView();
    QProjectItem* alpha = view.FindProjectItem(fixture.alpha.project);
    ASSERT_NE(alpha, nullptr);

    // A refusal must leave everything as it was: the same item, the project still visible and its
    // sheet still current.
    EXPECT_FALSE(view.CloseProjectItem(*alpha));
    EXPECT_EQ(view.FindProjectItem(fixture.alpha.project), alpha);
    EXPECT_TRUE(fixture.workspace.IsVisible(fixture.alpha.project));
    EXPECT_EQ(GetCurrentSheet(), sheet);

    // The attached window reads this bool, so the same sheet now agrees to close without being
    // touched.
    refuse = false;
    EXPECT_TRUE(view.CloseProjectItem(*alpha));
    EXPECT_EQ(view.FindProjectItem(fixture.alpha.project), nullptr);
    EXPECT_FALSE(fixture.workspace.IsVisible(fixture.alpha.project));
    EXPECT_EQ(view.GetProjectItems().size(), 1u);
    // Looks in the tree by label as well, since the view's list alone would not show that the tree
    // item is gone.
    EXPECT_EQ(window->GetTree()->FindItem(nullptr, NStr("Alpha"), 0, 0), nullptr);
}

namespace
{
/// Chooses the rows whose first text is one of names, and keeps what it offered.
class RowsByName : public SelectionPresenter
{
public:
    // The names are stored before Install makes this object reachable, following the order in
    // which the members are declared.
    explicit RowsByName(std::set<std::string> names)
        : m_names(std::move(names)), m_previous(Install(this))
    {
    }
    RowsByName(const RowsByName&) = delete;
    RowsByName& operator=(const RowsByName&) = delete;
    ~RowsByName() override { (void)Install(m_previous); }
    // Declines every single choice. While this presenter is installed it stands in for a
    // FirstChoice of an outer scope, so a reference question would be turned down.
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int,
                   int&) override
    {
        return false;
    }
    bool SelectRows(const NBaseString& title, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>&,
                    bool several, const RowsCheck&, std::vector<int>& chosen) override
    {
        // Kept as "title|message|several" or "title|message|one", which lets a test compare the
        // whole question as one string.
        asked.push_back(std::string(title.GetText()) + "|" + message.GetText() + "|" +
                        (several ? "several" : "one"));
        // Reports row indices, not names: for rows Alpha, Beta and the name "Beta" alone, chosen
        // receives 1. Each row needs at least one text.
        for (int i = 0; i < rows.GetCount(); ++i)
            if (m_names.contains((*rows[i])[0]->GetText()))
                chosen.push_back(i);
        // With no matching row the result is false, as if nothing had been picked.
        return !chosen.empty();
    }

    std::vector<std::string> asked;

private:
    std::set<std::string> m_names;
    SelectionPresenter* m_previous;
};
} // namespace

TEST_F(ProjectClosing, RemoveProjectKeepsTheItemOfAProjectWhoseSheetRefuses)
{
    FirstChoice references;
    MatchSetSheet* sheet = OpenMatchSetSheet(fixture.alpha.s2);
    ASSERT_NE(sheet, nullptr);
    bool refuse = true;
    sheet->AttachWindow(*new RefusingWindow(refuse));
    {
        // The inner scope ends before the checks on the view, which puts the outer FirstChoice
        // back in place.
        RowsByName choice({"Alpha", "Beta"});
        // The command reports true even though one of the two chosen projects refuses to close.
        EXPECT_TRUE(RunRemoveProjectCommand());
        EXPECT_EQ(choice.asked,
                  (std::vector<std::string>{"Close Project|Choose projects to close.|several"}));
    }
    NWorkspaceView& view = window->GetView();
    // Each project is handled on its own: Alpha's refusal keeps Alpha and does not hold back Beta.
    EXPECT_NE(view.FindProjectItem(fixture.alpha.project), nullptr);
    EXPECT_TRUE(fixture.workspace.IsVisible(fixture.alpha.project));
    EXPECT_EQ(view.FindProjectItem(fixture.beta.project), nullptr);
    EXPECT_FALSE(fixture.workspace.IsVisible(fixture.beta.project));
    // The project stays known: only its place in the workspace window went.
    EXPECT_EQ(fixture.projects.FindByPath(PathOf(fixture.ProjectFile("Beta"))),
              fixture.beta.project);
}

namespace
{
/// The match-set nodes of the sheets that are match-set sheets (analysis sheets left out).
std::set<NPopulation*> MatchSetsOfSheets(SheetsManager& manager)
{
    std::set<NPopulation*> out;
    NDynamicArray<Sheet*> sheets;
    manager.GetSheets(sheets);
    // An analysis sheet can pass the cast to MatchSetSheet too, so it has to be ruled out by a
    // second cast.
    for (Sheet* sheet : sheets)
        if (auto* set = dynamic_cast<MatchSetSheet*>(sheet);
            set != nullptr && dynamic_cast<AnalysisSetSheet*>(sheet) == nullptr)
            out.insert(set->GetPopulation());
    return out;
}
} // namespace

/// The same world, for "Display" and "Properties..." from the items' menus.
using ItemDisplay = Highlights;

// "Display" on selected MS-Runs of two match sets opens one sheet for each match set, once.
TEST_F(ItemDisplay, SelectedRunsOpenTheSheetsOfTheirMatchSets)
{
    FirstChoice references;
    QTreeItem* a1 = TreeItemOf(fixture.alpha.s1->GetChild(0)->GetView());
    QTreeItem* a2 = TreeItemOf(fixture.alpha.s1->GetChild(1)->GetView());
    QTreeItem* b2 = TreeItemOf(fixture.alpha.s2->GetChild(1)->GetView());
    ASSERT_NE(a1, nullptr);
    for (QTreeItem* item : {a1, a2, b2})
        item->SetSelected(nullptr, true);
    // The handler gets only a1 but works on the whole selection: a1 and a2 lead to s1, b2 leads to
    // s2, so three runs give two sheets.
    MatchSetRunMenuHandler(nullptr, a1, TreeCommand::kDisplay);
    EXPECT_EQ(MatchSetsOfSheets(*manager),
              (std::set<NPopulation*>{fixture.alpha.s1, fixture.alpha.s2}));
    auto* current = dynamic_cast<MatchSetSheet*>(GetCurrentSheet());
    ASSERT_NE(current, nullptr);
    NDynamicArray<GelPane*> panes;
    current->GetAllPanes(panes);
    EXPECT_EQ(panes.GetCount(), 2);
}

// "Display" on a class MS-Run opens the analysis sheet of the selected classes, each once,
// whether chosen by its own item or by one of its MS-Runs.
TEST_F(ItemDisplay, ClassesAndTheirRunsOpenOneAnalysisSheet)
{
    FirstChoice references;
    QTreeItem* c1 = TreeItemOf(fixture.alpha.c1->GetView());
    ASSERT_NE(c1, nullptr);
    QTreeItem* c2run = TreeItemOf(fixture.alpha.c2->GetGels()[0]->GetView());
    ASSERT_NE(c2run, nullptr);
    QTreeItem* c1run = TreeItemOf(fixture.alpha.c1->GetGels()[0]->GetView());
    // C1 is selected twice over, by its own item and by a run, while C2 is selected only through a
    // run.
    for (QTreeItem* item : {c1, c2run, c1run})
        item->SetSelected(nullptr, true);
    ClassRunMenuHandler(nullptr, c2run, TreeCommand::kDisplay);
    auto* sheet = dynamic_cast<AnalysisSetSheet*>(GetCurrentSheet());
    ASSERT_NE(sheet, nullptr);
    const NDynamicArray<NClass*>& classes = sheet->GetClasses();
    EXPECT_EQ(std::set<NClass*>(classes.begin(), classes.end()),
              (std::set<NClass*>{fixture.alpha.c1, fixture.alpha.c2}));
    // The set comparison above would hide a class listed twice; the count rules that out.
    EXPECT_EQ(classes.GetCount(), 2);
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    // The panes follow the classes, not the selection: only one run of each class was selected,
    // yet four panes appear.
    EXPECT_EQ(panes.GetCount(), 4);
}

// An MS-Run shown in a pane keeps its name: "Properties..." from its match set or from a class
// shows the dialog locked with the reason; once the sheet is closed the rename goes through.
TEST_F(ItemDisplay, NoRenameWhileAPaneShowsTheRun)
{
    FirstChoice references;
    ScriptedWorkspaceDialogs dialogs;
    MatchSetSheet* sheet = OpenMatchSetSheet(fixture.alpha.s2);
    ASSERT_NE(sheet, nullptr);
    auto* b1 = static_cast<NPopulationLeaf*>(fixture.alpha.s2->GetChild(0));
    QTreeItem* runItem = TreeItemOf(b1->GetView());
    // Reads the tree item's text anew on every call, so the same helper serves before and after
    // the rename.
    const auto label = [runItem]
    {
        NString text;
        runItem->GetText(text);
        return Str(text);
    };
    const std::string before = label();
    QTreeItem* classEntry = TreeItemOf(fixture.alpha.c2->GetGels()[0]->GetView());
    // Both items must stand for the same run, or the class menu would be tested on a run that no
    // pane shows.
    ASSERT_EQ(fixture.alpha.c2->GetGels()[0]->GetLeaf(), b1);
    // One answer for each of the two dialogs. Both must still be queued after the locked dialogs,
    // which shows that no name was taken.
    dialogs.names = {{"renamed", "", false, false}, {"renamed", "", false, false}};

    MatchSetRunMenuHandler(nullptr, runItem, TreeCommand::kProperties);
    ClassRunMenuHandler(nullptr, classEntry, TreeCommand::kProperties);
    const std::string locked = "run properties locked: Name can not be edited while file is open.";
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{locked, locked}));
    EXPECT_EQ(label(), before);
    EXPECT_EQ(dialogs.names.size(), 2u);

    // Closing the sheet removes the pane that locks the name; the delayed callbacks then finish
    // the work this leaves before the menu is used again.
    delete sheet;
    RunDelayedCallbacks();
    MatchSetRunMenuHandler(nullptr, runItem, TreeCommand::kProperties);
    // The text without the "locked" part shows that the dialog was now open for editing, and it
    // takes the first queued name.
    EXPECT_EQ(dialogs.shown.back(), "run properties");
    EXPECT_EQ(label(), "renamed");
}
