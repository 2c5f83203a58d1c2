// The workspace window's tree over a fake native tree: a workspace of 50 projects, each with a
// root match set of two sub-match sets of 100 MS-Runs, a DIGE set of 4 and two classes of 50
// MS-Runs (about 16,000 items), rebuilt, highlighted for a match-set sheet of a sub-match set,
// its project states refreshed and reloaded. The baseline inserts as many items with the same
// labels straight into the fake tree. The workspace is built once, through the model, beside
// this program, and kept there between runs; the MS-Run files need not exist. With a display,
// the same rebuild also runs into a real tree, frozen as the view does it and not frozen.
#include "ui/QTableControl.h"

#include "BenchWorkspace.h"
#include "FakeTablePeer.h"
#include "FakeTreePeer.h"
#include "FakeWindowPeer.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/Tree.h"
#include "ui/QTreeCtrl.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"

#ifdef SPX_BENCH_NATIVE_TREE
#include "native/XApplication.h"
#include "native/XTreeCtrl.h"

#include <wx/frame.h>
#include <wx/init.h>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kProjects = 50;
constexpr int kRunsPerSubSet = 100;
constexpr int kDigeRuns = 4;
constexpr int kRunsPerClass = 50;

std::string DataFolder()
{
    return BenchDataFolder("workspace_tree_bench_data");
}

WorkspaceLocations Locations()
{
    return BenchLocations(DataFolder());
}

std::string WorkspacePath()
{
    return BenchWorkspacePath(DataFolder());
}

/// Each root also holds a DIGE set and a class tree of two classes of the sub-match sets' runs.
void EnsureWorkspace()
{
    EnsureBenchWorkspace(
        DataFolder(), kProjects, kRunsPerSubSet, true,
        [](NPopulation* root, const std::string& folder,
           const std::vector<NPopulationLeaf*>& leaves)
        {
            NPopulation* dige = root->CreateChild(NStr("DIGE"), NPopulation::kDige, NStr(""),
                                                  false, Tree<NPopulation>::kLast);
            for (int r = 0; r < kDigeRuns; ++r)
                (void)AddBenchRun(dige, folder, "dige " + std::to_string(r));
            NClassRoot& classes = root->GetRootData()->GetClassRoot();
            for (int c = 0; c < 2; ++c)
            {
                const std::string className = "Class " + std::to_string(c);
                NClass* cls = classes.CreateChild(NStr(className.c_str()), NStr(""),
                                                  Tree<NClass>::kLast, false);
                for (int r = 0; r < kRunsPerClass; ++r)
                    (void)cls->AddGel(leaves[std::size_t(c * kRunsPerSubSet + r)],
                                      Tree<NClass>::kLast);
            }
        });
}

#ifdef SPX_BENCH_NATIVE_TREE
/// A real tree that ignores freezing: what the tree costs without it.
class UnfrozenTree : public XTreeCtrl
{
public:
    using XTreeCtrl::XTreeCtrl;
    void Freeze() override {}
    void Thaw() override {}
};
#endif

/// Window peers whose workspace window gets a fake tree, or a real one in nativeParent.
class BenchPeers : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = FakePeerFactory::Create(window, resource, parent);
        if (resource.GetIdentifier() != NWorkspaceWindow::kResourceId)
            return peer;
#ifdef SPX_BENCH_NATIVE_TREE
        if (nativeParent != nullptr)
        {
            const wxRect rect(wxPoint(0, 0), nativeParent->GetClientSize());
            XTreeCtrl* tree = frozen ? new XTreeCtrl(nativeParent, rect, false)
                                     : new UnfrozenTree(nativeParent, rect, false);
            (void)new QTreeCtrl(tree, &window, NWorkspaceWindow::kTreeId);
            tree->InitDefaults();
            return peer;
        }
#endif
        (void)new QTreeCtrl(new FakeTreePeer, &window, NWorkspaceWindow::kTreeId);
        return peer;
    }
    FakeTableFactory tables;
#ifdef SPX_BENCH_NATIVE_TREE
    wxWindow* nativeParent = nullptr; // not owned
    bool frozen = true;
#endif
};

/// A match-set sheet that shows a node without panes: what the highlights read of a sheet.
class NodeSheet : public MatchSetSheet
{
public:
    NodeSheet(SheetsManager* manager, NPopulation* node)
        : MatchSetSheet(manager, NStr("Sub 0"), kMatchSetSheet), m_node(node)
    {
    }
    NPopulation* GetPopulation() override { return m_node; }

private:
    NPopulation* m_node;
};

/// The workspace opened with every project read, and the window over it; made once. A sheet
/// of the first sub-match set of the middle project can be made current.
struct OpenWindow
{
    OpenWindow() : workspace(projects, Locations())
    {
        EnsureWorkspace();
        InstallWorkspace(&workspace);
        (void)workspace.Open(BenchPath(WorkspacePath()));
        (void)projects.EnsureReadAll();
        window = std::make_unique<NWorkspaceWindow>();
        NPopulation* root = projects.GetAt(kProjects / 2)->GetContainer().GetAt(0);
        sheet = new NodeSheet(sheets.get(), root->GetChild(0));
        sheets->AddSheet(sheet);
    }

    TestCommandHost commands;
    FakeRootPanePeerFactory panes;
    std::unique_ptr<SheetsManager> sheets = std::make_unique<SheetsManager>();
    ProjectsManager projects;
    NWorkspace workspace;
    BenchPeers peers;
    std::unique_ptr<NWorkspaceWindow> window;
    NodeSheet* sheet = nullptr; // the sheets manager's
};

OpenWindow& Window()
{
    static OpenWindow open;
    return open;
}

int CountItems(QTreeCtrl& tree)
{
    QTreeItemArray items;
    tree.GetItems(items, 0, QTreeItem::kRecursive);
    return items.GetCount();
}

void BM_NWorkspaceView_Rebuild(benchmark::State& state)
{
    OpenWindow& open = Window();
    for (auto _ : state)
        open.window->GetView().Rebuild();
    state.counters["items"] = CountItems(*open.window->GetTree());
}

/// The same labels inserted straight into a fake tree, as plain items.
void BM_NWorkspaceView_Rebuild_Baseline(benchmark::State& state)
{
    OpenWindow& open = Window();
    std::vector<std::pair<int, std::string>> rows; // depth, label
    struct Collect
    {
        QTreeCtrl& tree;
        std::vector<std::pair<int, std::string>>& rows;
        void Walk(const QTreeItem* parent, int depth)
        {
            QTreeItemArray items;
            tree.CollectItems(parent, items, 0, 0);
            for (QTreeItem* item : items)
            {
                NString label;
                item->GetText(label);
                rows.emplace_back(depth, label.GetText());
                Walk(item, depth + 1);
            }
        }
    } collect{*open.window->GetTree(), rows};
    collect.Walk(nullptr, 0);
    FakePeerFactory windows;
    for (auto _ : state)
    {
        auto* peer = new FakeTreePeer;
        QBaseWindow owner(nullptr);
        auto* tree = new QTreeCtrl(peer, &owner, 1);
        std::vector<QTreeItem*> parents;
        for (const auto& [depth, label] : rows)
        {
            parents.resize(std::size_t(depth));
            QTreeItem* item = depth == 0 ? new QTreeItem(tree, nullptr, false, true)
                                         : new QTreeItem(parents.back(), nullptr, false);
            item->SetText(NStr(label.c_str()));
            parents.push_back(item);
        }
        benchmark::DoNotOptimize(tree);
    }
    state.counters["items"] = double(rows.size());
}

void BM_NWorkspaceWindow_UpdateHighlights(benchmark::State& state)
{
    OpenWindow& open = Window();
    (void)open.sheets->SetCurrentSheet(open.sheet);
    if (GetCurrentSheet() != open.sheet)
        state.SkipWithError("the match-set sheet is not current");
    for (auto _ : state)
        open.window->UpdateHighlights();
    (void)open.sheets->SetCurrentSheet(nullptr);
}

void BM_NWorkspaceView_RefreshProjectStates(benchmark::State& state)
{
    OpenWindow& open = Window();
    for (auto _ : state)
        open.window->GetView().RefreshProjectStates();
}

void BM_NWorkspaceWindow_Reload(benchmark::State& state)
{
    OpenWindow& open = Window();
    for (auto _ : state)
        open.window->Reload();
}
#ifdef SPX_BENCH_NATIVE_TREE
/// Starts the toolkit once; false when it cannot start.
bool StartToolkit()
{
    static const bool started = []
    {
        static char name[] = "workspace_bench";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new XApplication);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}

/// Rebuild into a real tree in a shown frame, the tree frozen as the view freezes it or not;
/// each pass ends with what the display does next (idle layout and paint).
void RebuildNative(benchmark::State& state, bool frozen)
{
    if (!StartToolkit())
    {
        state.SkipWithError("the toolkit did not start");
        return;
    }
    OpenWindow& open = Window();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Workspace", wxPoint(0, 0), wxSize(320, 720));
    frame->Show();
    open.window.reset();
    open.peers.nativeParent = frame;
    open.peers.frozen = frozen;
    auto window = std::make_unique<NWorkspaceWindow>();
    open.peers.nativeParent = nullptr;
    for (auto _ : state)
    {
        window->GetView().Rebuild();
        (void)wxTheApp->ProcessIdle();
        frame->Update();
    }
    state.counters["items"] = CountItems(*window->GetTree());
    window.reset();
    delete frame;
    open.window = std::make_unique<NWorkspaceWindow>();
}

#endif
} // namespace

BENCHMARK(BM_NWorkspaceView_Rebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NWorkspaceView_Rebuild_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NWorkspaceWindow_UpdateHighlights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NWorkspaceView_RefreshProjectStates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NWorkspaceWindow_Reload)->Unit(benchmark::kMillisecond);

#ifdef SPX_BENCH_NATIVE_TREE
namespace
{
// The real-tree cases exist only with a display; registered after the cases above, which
// therefore run first.
[[maybe_unused]] const bool g_nativeCases = []
{
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    benchmark::RegisterBenchmark("BM_NWorkspaceView_Rebuild_wxTreeCtrl",
                                 [](benchmark::State& state) { RebuildNative(state, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_NWorkspaceView_Rebuild_wxTreeCtrlUnfrozen",
                                 [](benchmark::State& state) { RebuildNative(state, false); })
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
#endif
