// The open-projects list over 500 project files, each with its description and a list of ten
// match sets: filled and grouped by creator and age as the dialog shows it, against parsing the
// same files alone. The files are written once, through the model, into the folder of this
// program, and kept there between runs.
#include "base/NFilePathArray.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectListManager.h"
#include "ui/QBaseWindow.h"
#include "ui/QTableControl.h"

#include "BenchWorkspace.h"
#include "ui/QTableControl.h"

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kProjectFiles = 500;
constexpr int kMatchSets = 10;

std::string DataFolder()
{
    return BenchDataFolder("project_list_bench_data");
}

/// The project files, written on the first run.
std::vector<std::string> ProjectFiles()
{
    const std::string folder = DataFolder();
    std::vector<std::string> files;
    for (int p = 0; p < kProjectFiles; ++p)
    {
        const std::string name = "Project " + std::to_string(p);
        files.push_back(folder + "/Projects/" + name + "/" + name + ".prj");
    }
    const std::string done = folder + "/complete";
    if (std::filesystem::exists(done))
        return files;
    std::filesystem::remove_all(folder);
    ProjectsManager manager;
    NWorkspace workspace(manager, BenchLocations(folder));
    InstallWorkspace(&workspace);
    for (int p = 0; p < kProjectFiles; ++p)
    {
        const std::string name = "Project " + std::to_string(p);
        NProject* project = manager.CreateProject(false, NStr(name.c_str()),
                                                  NStr("a comment"), BenchPath(files[p]));
        for (int m = 0; m < kMatchSets; ++m)
        {
            const std::string setName = "Set " + std::to_string(m);
            NPopulation* root = NPopulation::NewNode(project, NStr(setName.c_str()),
                                                     NPopulation::kNode, NStr(""), false);
            root->CreateRootData();
            project->GetContainer().Append(root);
        }
        (void)project->Save();
    }
    InstallWorkspace(nullptr);
    std::ofstream(done) << "done\n";
    return files;
}

/// A window holding the table placeholder, over the tests' fake native table.
struct ListWindow
{
    ListWindow()
    {
        (void)new QControl(&window, QControl::kCaption, ProjectListManager::kTableId,
                           new FakeControlPeer);
        list = std::make_unique<ProjectListManager>(window, true);
    }
    FakeTableFactory tables;
    QBaseWindow window{nullptr};
    std::unique_ptr<ProjectListManager> list;
};

void BM_ProjectListManager_Fill(benchmark::State& state)
{
    const std::vector<std::string> files = ProjectFiles();
    NFilePathArray paths;
    for (const std::string& file : files)
        (void)paths.Add(BenchPath(file));
    ListWindow shown;
    QTableRowModel& rows = shown.list->GetTable().GetRows();
    for (auto _ : state)
    {
        shown.list->Fill(paths, paths, nullptr);
        rows.ClearSort();
        rows.SortBy(ProjectListManager::kNameItem, true);
        rows.ClearGroupOrder();
        rows.AddToGroupOrder(ProjectListManager::kUserItem);
        rows.AddToGroupOrder(ProjectListManager::kModifiedItem);
        shown.list->GetTable().Populate();
        benchmark::DoNotOptimize(rows.GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * kProjectFiles);
}
BENCHMARK(BM_ProjectListManager_Fill)->Unit(benchmark::kMillisecond);

/// Reading the same files alone.
void BM_ProjectListManager_Fill_Baseline(benchmark::State& state)
{
    const std::vector<std::string> files = ProjectFiles();
    for (auto _ : state)
        for (const std::string& file : files)
        {
            XMLTree tree;
            benchmark::DoNotOptimize(
                tree.ReadFile(BenchPath(file), NTagName(NStr("Project")), false, false));
        }
    state.SetItemsProcessed(state.iterations() * kProjectFiles);
}
BENCHMARK(BM_ProjectListManager_Fill_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
