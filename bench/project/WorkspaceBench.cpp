// A workspace of 50 projects, each with a match set of 200 MS-Runs in two sub-match sets: opened
// as at start-up, saved with nothing modified and saved with everything modified, against
// parsing and writing the same files alone. The workspace is built once, through the model,
// into the folder of this program, and kept there between runs.
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/Tree.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kProjects = 50;
constexpr int kRunsPerSubSet = 100;

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

std::string DataFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string() +
           "/workspace_bench_data";
}

WorkspaceLocations Locations()
{
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(DataFolder()), NStr("Projects"));
    locations.defaultWorkspace = PathOf(DataFolder() + "/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(DataFolder()), NStr("Imported"));
    return locations;
}

std::string WorkspacePath()
{
    return DataFolder() + "/Projects/Bench.mws";
}

/// Builds the workspace once; later runs find it in place.
void EnsureWorkspace()
{
    const std::string done = DataFolder() + "/complete";
    if (std::filesystem::exists(done))
        return;
    std::filesystem::remove_all(DataFolder());
    ProjectsManager projects;
    NWorkspace workspace(projects, Locations());
    InstallWorkspace(&workspace);
    (void)workspace.CreateNew(PathOf(WorkspacePath()), NStr("Bench"));
    for (int p = 0; p < kProjects; ++p)
    {
        const std::string name = "Project " + std::to_string(p);
        const std::string folder = DataFolder() + "/Projects/" + name;
        NProject* project = projects.CreateProject(false, NStr(name.c_str()), NStr(""),
                                                   PathOf(folder + "/" + name + ".prj"));
        NPopulation* root =
            NPopulation::NewNode(project, NStr("Match"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
        for (int s = 0; s < 2; ++s)
        {
            const std::string subName = "Sub " + std::to_string(s);
            NPopulation* sub = root->CreateChild(NStr(subName.c_str()), NPopulation::kNode,
                                                 NStr(""), false, Tree<NPopulation>::kLast);
            for (int r = 0; r < kRunsPerSubSet; ++r)
            {
                const std::string run = "run " + std::to_string(s * kRunsPerSubSet + r);
                GelID image;
                GlobalID identifier;
                identifier.Generate();
                image.Bind(identifier, PathOf(folder + "/Raw Images/" + run + ".ims"), 1);
                NFilePath dataPath;
                NPopulation::GetDataFilePathFor(sub, image.GetPath(), dataPath);
                GelID data;
                identifier.Generate();
                data.Bind(identifier, dataPath, 1);
                (void)NPopulation::AddLeaf(sub, data, image, Tree<NPopulation>::kLast);
            }
        }
        workspace.AddVisibleProject(project, nullptr);
    }
    (void)workspace.Save();
    InstallWorkspace(nullptr);
    std::ofstream(done) << "built\n";
}

/// The project and match-set files of the workspace, with the workspace file.
std::vector<std::string> WorkspaceFiles()
{
    std::vector<std::string> files{WorkspacePath()};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
    {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".prj" || extension == ".mda"))
            files.push_back(entry.path().string());
    }
    return files;
}

/// An opened workspace with every project read, all together (their files parsed ahead on
/// worker threads) or one after the other.
struct OpenWorkspace
{
    explicit OpenWorkspace(bool together = true) : workspace(projects, Locations())
    {
        InstallWorkspace(&workspace);
        (void)workspace.Open(PathOf(WorkspacePath()));
        if (together)
            (void)projects.EnsureReadAll();
        else
            for (int i = 0; i < projects.GetCount(); ++i)
                (void)projects.GetAt(i)->EnsureRead();
    }
    ~OpenWorkspace() { InstallWorkspace(nullptr); }

    ProjectsManager projects;
    NWorkspace workspace;
};

void BM_Workspace_OpenAndReadAll(benchmark::State& state)
{
    EnsureWorkspace();
    for (auto _ : state)
    {
        auto* open = new OpenWorkspace(state.range(0) != 0);
        benchmark::DoNotOptimize(open->projects.GetCount());
        // Destroying the projects is not part of opening.
        state.PauseTiming();
        delete open;
        state.ResumeTiming();
    }
}

/// Opening reduced to parsing the same files.
void BM_Workspace_OpenAndReadAll_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    const std::vector<std::string> files = WorkspaceFiles();
    for (auto _ : state)
        for (const std::string& file : files)
        {
            XMLTree tree;
            const bool workspace = file == WorkspacePath();
            const bool project = file.ends_with(".prj");
            benchmark::DoNotOptimize(tree.ReadFile(PathOf(file),
                                                   NTagName(NStr(workspace ? "Workspace"
                                                                 : project ? "Project"
                                                                           : "Match Set")),
                                                   false, false));
        }
}

void BM_Workspace_SaveUnmodified(benchmark::State& state)
{
    EnsureWorkspace();
    OpenWorkspace open;
    for (auto _ : state)
        benchmark::DoNotOptimize(open.workspace.Save());
}

/// The one file that save writes, written alone.
void BM_Workspace_SaveUnmodified_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    NBigString text;
    (void)NFile::ReadAll(PathOf(WorkspacePath()), text);
    const std::string copy = DataFolder() + "/copy/Bench.mws";
    for (auto _ : state)
        benchmark::DoNotOptimize(NFile::WriteAll(PathOf(copy), text, NStr(""), NStr("")));
}

void BM_Workspace_SaveAllModified(benchmark::State& state)
{
    EnsureWorkspace();
    OpenWorkspace open;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < open.projects.GetCount(); ++i)
        {
            NProject* project = open.projects.GetAt(i);
            project->SetModified(true);
            for (int m = 0; m < project->GetContainer().GetCount(); ++m)
                project->GetContainer().GetAt(m)->SetModified(true);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(open.workspace.Save());
    }
}

/// The same bytes written through the atomic save alone.
void BM_Workspace_SaveAllModified_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    std::vector<std::pair<std::string, NBigString>> files;
    for (const std::string& file : WorkspaceFiles())
    {
        NBigString text;
        (void)NFile::ReadAll(PathOf(file), text);
        files.emplace_back(DataFolder() + "/copy/" + std::to_string(files.size()) + ".xml",
                           std::move(text));
    }
    for (auto _ : state)
        for (const auto& [path, text] : files)
            benchmark::DoNotOptimize(NFile::WriteAll(PathOf(path), text, NStr(""), NStr("")));
}

/// The same bytes written without the flush to disk: what the atomic save's fsync costs is
/// the difference to the baseline above.
void BM_Workspace_WriteAllWithoutSync(benchmark::State& state)
{
    EnsureWorkspace();
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& file : WorkspaceFiles())
    {
        std::ifstream in(file, std::ios::binary);
        files.emplace_back(DataFolder() + "/copy/" + std::to_string(files.size()) + ".nosync",
                           std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (auto _ : state)
        for (const auto& [path, text] : files)
        {
            std::ofstream(path + ".tmp", std::ios::binary) << text;
            std::filesystem::rename(path + ".tmp", path);
        }
}
} // namespace

// 1: EnsureReadAll; 0: EnsureRead of each project in turn.
BENCHMARK(BM_Workspace_OpenAndReadAll)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Workspace_OpenAndReadAll_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveUnmodified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveUnmodified_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveAllModified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveAllModified_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_WriteAllWithoutSync)->Unit(benchmark::kMillisecond)->UseRealTime();
