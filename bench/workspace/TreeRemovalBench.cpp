// Removing 100 selected MS-Runs from the workspace tree with one Del: a root match set of two
// sub-match sets of 100 MS-Runs each, every MS-Run also an entry of one of 4 classes, so that
// every MS-Run item is referenced. The questions are answered "Yes" with "Apply to all". The
// baseline removes the same leaves and class entries through the model alone. Both then write
// the project's files once. The tree and the model are made again, untimed, for each run.
#include "FakeTreePeer.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/Tree.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"
#include "workspace/WorkspaceMenus.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRunsPerSubSet = 100;
constexpr int kClasses = 4;

/// Every question: "Yes" with "Apply to all".
class YesToAll : public NTaskDialogPresenter
{
public:
    YesToAll() : m_previous(Install(this)) {}
    YesToAll(const YesToAll&) = delete;
    YesToAll& operator=(const YesToAll&) = delete;
    ~YesToAll() override { Install(m_previous); }
    int RunTaskDialog(const Dialog& /*dialog*/) override { return kFirstButton | kApplyToAll; }

private:
    NTaskDialogPresenter* m_previous;
};

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

/// A new temporary folder, removed with its contents at the end.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/spx-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

/// The project "P" with its match set, in a temporary folder.
struct Fixture
{
    Fixture() : project(std::make_unique<NProject>(NStr("P"), NStr("")))
    {
        const std::string folder = temp / "P";
        project->SetPathInFolder(PathOf(folder));
        (void)project->CreateFolders(false);
        root = NPopulation::NewNode(project.get(), NStr("A"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
        NClassRoot& classes = root->GetRootData()->GetClassRoot();
        for (int c = 0; c < kClasses; ++c)
            classList.push_back(classes.CreateChild(NStr(("C" + std::to_string(c)).c_str()),
                                                    NStr(""), Tree<NClass>::kLast, false));
        int n = 0;
        for (int s = 0; s < 2; ++s)
        {
            NPopulation* sub =
                root->CreateChild(NStr(("S" + std::to_string(s)).c_str()), NPopulation::kNode,
                                  NStr(""), false, Tree<NPopulation>::kLast);
            subs.push_back(sub);
            for (int r = 0; r < kRunsPerSubSet; ++r, ++n)
            {
                GelID image;
                GlobalID id;
                id.Generate();
                image.Bind(id, PathOf(folder + "/Raw Images/run " + std::to_string(n) + ".ims"), 1);
                NFilePath dataPath;
                NPopulation::GetDataFilePathFor(sub, image.GetPath(), dataPath);
                GelID data;
                id.Generate();
                data.Bind(id, dataPath, 1);
                NPopulationLeaf* leaf =
                    NPopulation::AddLeaf(sub, data, image, Tree<NPopulation>::kLast);
                (void)classList[std::size_t(n % kClasses)]->AddGel(leaf, Tree<NClass>::kLast);
            }
        }
    }

    TempFolder temp;
    std::unique_ptr<NProject> project;
    NPopulation* root = nullptr;
    std::vector<NPopulation*> subs;
    std::vector<NClass*> classList;
};

/// The fixture shown in a tree over the fake peer.
struct ShownFixture
{
    ShownFixture()
        : tree(new QTreeCtrl(new FakeTreePeer, &supervisor, 1072)),
          item(new QProjectItem(tree, model.project.get(), nullptr))
    {
    }

    Fixture model;
    QControlsSupervisor supervisor;
    QTreeCtrl* tree; // owned by supervisor
    QProjectItem* item;
};

void RemoveSelectedRuns(benchmark::State& state)
{
    YesToAll answers;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto shown = std::make_unique<ShownFixture>();
        NPopUpDialogManager::Get().ClearAnswers();
        QTreeItem* first = nullptr;
        for (NPopulation* leaf : shown->model.subs[0]->GetChildren())
        {
            QTreeItem* run = TreeItemOf(leaf->GetView());
            run->SetSelected(nullptr, true);
            first = first != nullptr ? first : run;
        }
        state.ResumeTiming();

        benchmark::DoNotOptimize(RemoveSelectedItems(TreeCommand::kRemove, first));
        (void)shown->model.project->Save();

        state.PauseTiming();
        if (!shown->model.subs[0]->GetChildren().empty())
            state.SkipWithError("not every MS-Run was removed");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(RemoveSelectedRuns)->Unit(benchmark::kMillisecond);

void RemoveSelectedRuns_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto model = std::make_unique<Fixture>();
        std::vector<NPopulation*> leaves = model->subs[0]->GetChildren();
        state.ResumeTiming();

        for (NPopulation* leaf : leaves)
        {
            for (NClass* cls : model->classList)
            {
                for (const auto& entry : cls->GetGels())
                {
                    if (entry->GetLeaf() == leaf)
                    {
                        (void)cls->RemoveGel(entry.get(), true);
                        break;
                    }
                }
            }
            leaf->Delete();
        }
        (void)model->project->Save();

        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(RemoveSelectedRuns_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
